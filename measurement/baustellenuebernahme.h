#pragma once
// The transfer of site-capture rows (ERFASS) into office measurement: per row
// its sheet (BLATT) found or made, per room value its room (RAUM) found or
// made, a measurement position (AUFPOS) of the row's bill position and one
// measurement line (BERECH) with the value, rounded by the unit, and the
// position's measured quantity.
//
// Each site row is one transaction: sheet, rooms, positions, lines, measured
// quantities and (for the marked commands) the row's flag `uebergeben` are
// written together or not at all. The flag is claimed first, in the database,
// so a row that another workstation or an earlier run already took is skipped.
// A row with values whose bill position is not one of the project's is left
// untouched and named in one message when the command ends.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class TDatenModul;
extern TDatenModul* DatenModul;

namespace data {
class Connection;
}

class TBaustellenUebernahme {
public:
    enum class Ergebnis { Uebernommen, BereitsUebergeben, NichtZugeordnet, PositionFehlt };

    explicit TBaustellenUebernahme(TDatenModul* dm = DatenModul);

    // "Einzeln (ohne Kz.)": the current row of TabErfass, whatever its flag.
    void EinzelnOhneKz();
    // "Einzeln (mit Kz.)": the current row unless it is flagged; then flagged.
    void EinzelnMitKz();
    // "Alle (mit Kz.)": every row of TabErfass in its order, as EinzelnMitKz.
    void Alle();

    // The supplement dialog (assignment into the current site row); true when
    // it was closed with "Zuordnen". Without one a supplement row is skipped.
    std::function<bool()> NachtragZuordnen;
    // Runs after the records of each room value were written, inside the row's
    // transaction (slot k from 1); a throw there undoes the whole row.
    std::function<void(int k)> NachRaum;

    // The message naming rows whose bill position was not found ("" when none).
    static QString FehlendeMeldung(const QStringList& zeilen);
    static bool IstNachtrag(int lfdposnr, const QString& posnr);

private:
    struct Zeile {
        int lfdnr = 0;
        QString blattnr, blattbez1, blattbez2, monteur;
        QVariant datum;
        int lfdposnr = 0;
        QString posnr, einheit, matbez;
        std::array<QString, 10> raum, raumbez;
        std::array<std::optional<double>, 10> wert;
        bool uebergeben = false;
    };

    Zeile aktuelleZeile() const;
    // One marked step for the current row (supplement dialog included).
    Ergebnis markiert();
    Ergebnis schritt(const Zeile& z, bool markieren);
    int blattFinden(const Zeile& z);
    int raumFinden(const QString& raumnr, const QString& raumbez);
    int einfuegen(const QString& tabelle, const QString& sql, const QVariantList& werte);
    // One command over the rows `zeilen` visits: after a failure the data
    // sets are reloaded (and, when earlier rows stay transferred, the missing
    // positions named); after success the new records are shown.
    void befehl(const std::function<void()>& zeilen, bool teilweise);
    void nachFehler();
    void abschliessen();

    TDatenModul* dm;
    QString m_kommnr;
    QStringList m_fehlend;
};
