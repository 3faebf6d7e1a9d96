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

// Takes the current record of the position file over: the POSITION row and
// its offer quantity ("ANG", 0, slot 0) with the link kept in flight, in one
// transaction; after the commit the link goes into the ERP record (+0x414 :=
// 1, +0x412 := the new running number) and the link in flight is cleared.
// kommnr is the project's number, erpKommnr the ERP key, ordnung the record's
// place among the project's bill positions. A running number that does not
// fit the record or an engine error is shown and nothing stays; a failing
// update is shown and leaves the link in flight for the next matching. False
// on any failure. *lfdnr gets the new number. The table of links in flight
// exists already (PositionenAbgleichen makes it before its first record).
bool PositionUebernehmen(TDatenModul& dm, ErpDateien& erp, const QString& kommnr, const QString& erpKommnr,
                         int ordnung, qint64* lfdnr = nullptr);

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
    // and closed here. Everything is checked first (key width, existing
    // project, ERP project, running numbers up to 32,767); then the header,
    // Lose, titles, positions and quantities go in one transaction, and the
    // ERP records get their links afterwards (links in flight are kept until
    // then, see PositionenAbgleichen).
    Ausgang Importieren(const QString& kommnr);

    int Lose = 0;
    int Titel = 0;
    int Positionen = 0;

private:
    void kopfUebernehmen(const QString& kommnr);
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

// The ERP key of a project as the import used it: its number as stored when
// the project file knows it so, else filled with blanks to 10 characters;
// empty for a number longer than the key (SchluesselFehlerText says why).
// Opens the project file when needed; shows no status.
QString ErpSchluessel(ErpDateien& erp, const QString& kommnr);
QString SchluesselFehlerText(const QString& kommnr);

// The bill-position records of the project (kommnr: the ERP key). Opens both
// files and shows no status: files that cannot be read give an empty list.
// With the data module, links still in flight count as taken over.
AbgleichListe AbgleichAuflisten(ErpDateien& erp, const QString& kommnr, TDatenModul* dm = nullptr);
// "Es wurden keine neuen Positionen gefunden." or "n von m Positionen übernommen."
QString AbgleichStatusText(const AbgleichListe& liste);

// Completes the project from the ERP: first the links in flight go into
// their records, then the Lose and titles the project lacks are added and
// every bill-position record without running number is taken over. kommnr
// is the ERP key (see ErpSchluessel); the new rows get the current project's
// own number. Records whose position was deleted on purpose keep their link
// and are not taken over again. Shows the first failure and answers false;
// true when all went through.
bool PositionenAbgleichen(TDatenModul& dm, ErpDateien& erp, const QString& kommnr, int* neu = nullptr);

// Closes what the windows opened and ends the session: the first failing
// status is shown, the rest skipped. Files that are not open are not closed.
void ErpSchliessen(ErpDateien& erp);

}  // namespace erp
