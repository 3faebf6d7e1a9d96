#pragma once
// The rules of the site-capture rows (ERFASS through TabErfass): a new row
// takes the sheet header and room slots of the capture window, a sheet holds at
// most 16 rows, a new row is stored only with a bill position or as a
// supplement (left untouched, it is given up), a changed row is stamped with
// today's date, moving through the rows reloads the window's header, choosing
// a sheet in QErfass filters the rows to it, and every row shows the total of
// its ten values.
//
// The capture window lives in another library; it registers itself with the
// data module through the small interface below, so these rules read its state
// and call its operations without knowing the window.
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <array>

class TDatenModul;

namespace data {
class DataSet;
class TableDataSet;
}  // namespace data

// The capture window's state: the sheet being captured and the position chosen last.
struct TErfassZustand {
    static constexpr int kRaeume = 10;

    QString AktKommnr;     // 10
    QString AktBlattnr;    // 15
    QString AktBlattbez1;  // 50
    QString AktBlattbez2;  // 50
    QDateTime AktDatum;
    QString AktMonteur;    // 30
    std::array<QString, kRaeume> AktRaum;     // 15 each, slot k at index k-1
    std::array<QString, kRaeume> AktRaumbez;  // 50 each
    int AktLfdposnr = 0;
    QString AktPosnr;    // 10
    QString AktPosbez1;  // 40
    QString AktPosbez2;  // 40
    QString AktEinheit;  // 5

    // Cuts every text to its length (a longer value is stored cut).
    void Kuerzen();
    void RaeumeLeeren();
};

// What the rules need of the capture window.
class ErfassungsFenster {
public:
    virtual ~ErfassungsFenster() = default;
    // From the start of showing the window until it closes.
    virtual bool Aktiv() const = 0;
    // While the sheet dialog is open: no new-row rule, no header reload.
    virtual bool BlattDialogSichtbar() const = 0;
    virtual TErfassZustand& Zustand() = 0;
    virtual void BlattkopfLaden() = 0;
    virtual void KopfAnzeigen() = 0;
    virtual void BtnPosNeuClick() = 0;
};

// A sheet or room number in a filter: an empty number matches NULL and "" alike.
struct NummerBedingung {
    QString sql;         // "(blattnr = ?)" or "(blattnr IS NULL OR blattnr = '')"
    QVariantList werte;  // the bound value, none for an empty number
};
NummerBedingung NummerGleich(const QString& spalte, const QString& nummer);

class TErfassRegeln {
public:
    static constexpr int kMaxZeilen = 16;
    static inline const QString kBlattVoll =
        QStringLiteral("Ravezuzblatt ist voll (16 Zeilen). Bitte neues Ravezuzblatt anlegen.");
    // A new row is stored only as a position row or as a supplement: the
    // office transfer can take no other.
    static inline const QString kOhnePosition = QStringLiteral(
        "Die Zeile hat keine Position und wurde nicht gespeichert. Bitte mit „Position (F6)“ eine Position wählen "
        "oder die Zeile mit „Nachtrag (F8)“ als Nachtrag kennzeichnen; mit Strg+Entf wird sie verworfen.");

    explicit TErfassRegeln(TDatenModul& dm);

    // Hangs the rules on TabErfass and QErfass (after the module's own hooks).
    void Anbinden();
    void FensterSetzen(ErfassungsFenster* fenster) { m_fenster = fenster; }
    ErfassungsFenster* Fenster() const { return m_fenster; }

    // Stored rows of a sheet of a project.
    int ZeilenImBlatt(const QString& kommnr, const QString& blattnr);
    // Filters TabErfass to one sheet number and switches the filter on.
    static void BlattFiltern(data::TableDataSet& tabErfass, const QString& blattnr);
    // wert01 + ... + wert10, an empty value counting 0.
    static double Gesamt(const data::DataSet& zeile);
    // The row names a bill position (lfdposnr) or is marked as a supplement.
    static bool PositionOderNachtrag(const data::DataSet& zeile);

private:
    bool aktiv() const { return m_fenster && m_fenster->Aktiv(); }
    bool ohneDialog() const { return aktiv() && !m_fenster->BlattDialogSichtbar(); }
    void neueZeilePruefen();
    void neueZeileFuellen(data::DataSet& ds);
    void positionWaehlenSpaeter();

    TDatenModul& m_dm;
    ErfassungsFenster* m_fenster = nullptr;
    bool m_pruefungGelaufen = false;  // the count ran for the row being begun
};
