#pragma once
// Transfer of measured quantities back into the ERP's position file with the
// protocol "protokoll.txt". No screen: the wizard window shows the SQL text,
// the progress and the messages that this class hands out.
#include "erp/erpfiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class TDatenModul;

namespace erp {

// What the user chose on the wizard's first page.
struct RueckAuswahl {
    bool angebot = false;  // "Angebotsaufmaß" (else "Teilrechnungsaufmaß")
    QString von;
    QString bis;
    bool einzeln = false;
};

// "von" and "bis" as far as the statement uses them must be whole numbers.
// False with the German message otherwise.
bool AuswahlPruefen(const RueckAuswahl& a, QString* fehler);

// The selection statement, four lines (the numbers as checked above).
QStringList AuswahlSql(const RueckAuswahl& a);
// One bill position's quantities: the first three lines of the selection,
// the line of its running number and the order of the partial invoices.
QStringList PositionsSql(const RueckAuswahl& a, qint64 lfdposnr);

// One protocol line without its line end: "OK! Komm.Nr: " ... "Menge: " M, or
// with "FEHLER! Komm.Nr: "; project and position number as stored (DOS bytes).
QByteArray ProtokollZeile(bool ok, const QByteArray& kommnr, const QByteArray& posnr, qint64 lfdQuorbex,
                          qint64 lfdposnr, qint64 mengenr, double menge);

inline const QString kProtokollDatei = QStringLiteral("protokoll.txt");

class TRueckUebergabe {
public:
    TRueckUebergabe(TDatenModul& dm, ErpDateien& erp) : m_dm(dm), m_erp(erp) {}

    // Overwrite quantities the ERP holds already (ControlTRueberschreiben).
    bool Ueberschreiben = true;

    struct Anzeige {
        QByteArray kommnr;
        QByteArray posnr;
        qint64 lfdQuorbex = 0;
        qint64 lfdposnr = 0;
        qint64 mengenr = 0;
        double menge = 0.0;
    };
    // The SQL text last built (the query page's memo).
    std::function<void(const QStringList&)> SqlAnzeigen;
    // Each quantity handed over or kept: the values of the start page.
    std::function<void(const Anzeige&)> Fortschritt;
    // The selection was opened with this many rows.
    std::function<void(int)> AuswahlGeoeffnet;
    // One step of the progress bar (a quantity written).
    std::function<void()> Schritt;

    // Builds and opens the selection in QPosRueck; answers its row count.
    // Throws data::DbError.
    int AuswahlAusfuehren(const RueckAuswahl& a);

    // Whether a quantity summary run now would give the bill positions of the
    // selection other quantities than POSMENGE holds: a sum changed, or one
    // the summary would add. Reads only, in one statement. Throws data::DbError.
    bool MengenVeraltet(const RueckAuswahl& a);

    enum class Ausgang {
        Ungueltig,   // "von"/"bis" refused, message shown
        KeineDaten,  // the selection is empty: nothing done, no message
        Abgelehnt,   // the user said "Nein" (stale quantities or the transfer): the old protocol stays
        Fertig,      // transfer done ("FERTIG !!!")
        Fehler,      // stopped with a message; the protocol holds the lines so far
    };

    // The transfer of the current project (TabProjekt) into the position file;
    // the protocol is written to protokollPfad.
    Ausgang Uebertragen(const RueckAuswahl& a, const QString& protokollPfad);

    int Geschrieben = 0;  // quantities written into the ERP
    int Zeilen = 0;       // protocol lines

private:
    TDatenModul& m_dm;
    ErpDateien& m_erp;
};

}  // namespace erp
