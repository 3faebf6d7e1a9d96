#pragma once
// Taking ERP projects and positions over into the measurement database: the
// project list of the search window, the import of a whole project and the
// matching of new positions into an imported one. No screen: messages go
// through the dialogs service, progress through a callback.
#include "erp/erpfiles.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDatenModul;

namespace erp {

// The ERP settings of the configuration record.
ErpEinstellungen ErpEinstellungenAusIni();

// ---- Project list -----------------------------------------------------------

struct ProjektZeile {
    QString kommnr;     // converted project number (+0x010)
    QString kunde;      // customer name (+0x044)
    QString baustelle;  // building site (+0x4E2)
};

struct ProjektListe {
    QList<ProjektZeile> zeilen;
    bool dateiende = false;  // the listing reached the end of the file
};

// Lists the project file by key (5 name, 6 number, 7 site). A failing status
// (9 of the first read included) is shown and ends the listing with the rows
// read so far. The project file must be open.
ProjektListe ProjekteAuflisten(ErpDateien& erp, int key);

// ---- One position -----------------------------------------------------------

// Takes the current record of the position file over: the POSITION row, its
// offer quantity ("ANG", 0, slot 0) and the link in the ERP record (+0x414 := 1,
// +0x412 := the new running number), as one database transaction committed
// only after the ERP record was updated. A running number that does not fit
// the record, a failing update or an engine error is shown; nothing of the
// position stays then and false is returned. *lfdnr gets the new number.
bool PositionUebernehmen(TDatenModul& dm, ErpDateien& erp, const QString& kommnr, qint64* lfdnr = nullptr);

// ---- Import of a project ----------------------------------------------------

class TQuorbexImport {
public:
    TQuorbexImport(TDatenModul& dm, ErpDateien& erp) : m_dm(dm), m_erp(erp) {}

    enum class Ausgang {
        Nichts,      // no project number given
        Vorhanden,   // the project exists already; nothing imported
        Importiert,  // header, Lose, titles, positions and quantities taken over
        Fehler,      // stopped with a message; what was taken over before stays
    };

    // After each bill position: its number (unconverted) and converted text 1.
    std::function<void(const QString& posnr, const QString& text)> Fortschritt;

    // Imports the ERP project into the current (blank) project row of
    // TabProjekt. The project file must be open; the position file is opened
    // and closed here.
    Ausgang Importieren(const QString& kommnr);

    int Lose = 0;
    int Titel = 0;
    int Positionen = 0;

private:
    bool kopfUebernehmen(const QString& kommnr);
    TDatenModul& m_dm;
    ErpDateien& m_erp;
};

// ---- Position matching ------------------------------------------------------

// Captions of the matching list's header row.
QStringList AbgleichKoepfe();
// Widths of its columns.
QList<int> AbgleichBreiten();

struct AbgleichListe {
    QList<QStringList> zeilen;  // one per bill-position record, nine columns
    int uebernommen = 0;        // records with a running number
};

// The bill-position records of the project (kommnr already filled to 10
// characters). Opens both files and shows no status: files that cannot be
// read give an empty list.
AbgleichListe AbgleichAuflisten(ErpDateien& erp, const QString& kommnr);
// "Es wurden keine neuen Positionen gefunden." or "n von m Positionen übernommen."
QString AbgleichStatusText(const AbgleichListe& liste);

// Takes over every bill-position record of the project without running
// number; kommnr is the ERP key (filled to 10 characters), the new rows get
// the current project's own number so that they belong to it. Shows the first
// failure and answers false; true when all went through.
bool PositionenAbgleichen(TDatenModul& dm, ErpDateien& erp, const QString& kommnr, int* neu = nullptr);

// Closes what the windows opened and ends the session: the first failing
// status is shown, the rest skipped. Files that are not open are not closed.
void ErpSchliessen(ErpDateien& erp);

}  // namespace erp
