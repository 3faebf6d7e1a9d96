#include "erp/erpuebernahme.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "core/tools.h"
#include "platform/data/connection.h"
#include "platform/dialogs/dialogs.h"

#include <QSqlQuery>

namespace erp {
namespace {

// Texts taken over unconverted: every byte stands for the character of its code.
QString roh(const QByteArray& b) { return QString::fromLatin1(b); }

void zeigen(ErpDateien& erp, int status) {
    erp.BtrieveStatus = status;
    erp.BtrieveFehlerAnzeigen();
}

// Closes the position file on every way out of an operation that opened it.
class LtpWaechter {
public:
    explicit LtpWaechter(ErpDateien& erp) : m_erp(erp) {}
    ~LtpWaechter() {
        if (m_erp.LtpOffen()) m_erp.LtpSchliessen();
    }

private:
    ErpDateien& m_erp;
};

// Holds the display of a data set while rows are added.
class AnzeigeHalten {
public:
    explicit AnzeigeHalten(data::DataSet* ds) : m_ds(ds) { m_ds->disableControls(); }
    ~AnzeigeHalten() { m_ds->enableControls(); }

private:
    data::DataSet* m_ds;
};

bool projektNummerGleich(const TLtpRecord& r, const QString& kommnr) {
    return OemNachAnsi(r.text(TLtpRecord::Kommnr)) == kommnr;
}

// ---- Links in flight ----------------------------------------------------------
// A bill position and its link are written in two stores that cannot share a
// transaction: the database and the ERP file. The link of each new position
// is first kept durably in the table ERPVERKNUEPFUNG, in the position's own
// transaction; the ERP record gets it only after the commit, and the row is
// cleared once the record holds it. A kill in between leaves the row, which
// the next matching replays. So an ERP record never holds a number that was
// rolled back (and handed out again). A record is found again by the ERP key
// of its project, its place among the project's bill positions and its
// position number.

struct Verknuepfung {
    int ordnung;
    QString posnr;
    qint64 lfdnr;
};

void journalAnlegen(data::Connection& c) {
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS erpverknuepfung (erpkommnr VARCHAR(10) NOT NULL, "
                          "ordnung INTEGER NOT NULL, posnr VARCHAR(10), lfdnr INTEGER NOT NULL)"));
}

void journalSchreiben(data::Connection& c, const QString& erpKommnr, int ordnung, const QString& posnr, qint64 lfdnr) {
    c.execCached(QStringLiteral("INSERT INTO erpverknuepfung (erpkommnr, ordnung, posnr, lfdnr) VALUES (?, ?, ?, ?)"),
                 {erpKommnr, ordnung, posnr, lfdnr})
        .finish();
}

void journalLoeschen(data::Connection& c, const QString& erpKommnr) {
    c.exec(QStringLiteral("DELETE FROM erpverknuepfung WHERE erpkommnr = ?"), {erpKommnr});
}

QList<Verknuepfung> journalLesen(data::Connection& c, const QString& erpKommnr) {
    journalAnlegen(c);
    QList<Verknuepfung> out;
    QSqlQuery q = c.exec(QStringLiteral("SELECT ordnung, posnr, lfdnr FROM erpverknuepfung WHERE erpkommnr = ? "
                                        "ORDER BY ordnung"),
                         {erpKommnr});
    while (q.next()) out << Verknuepfung{q.value(0).toInt(), q.value(1).toString(), q.value(2).toLongLong()};
    return out;
}

const Verknuepfung* imJournal(const QList<Verknuepfung>& journal, int ordnung, const QString& posnr) {
    for (const Verknuepfung& v : journal)
        if (v.ordnung == ordnung && v.posnr == posnr) return &v;
    return nullptr;
}

// The next running number the position table hands out (never one used before).
qint64 naechsteLfdnr(data::Connection& c) {
    qint64 hoechste = 0;
    QSqlQuery q = c.exec(QStringLiteral("SELECT max(lfdnr) FROM position"));
    if (q.next()) hoechste = q.value(0).toLongLong();
    if (c.engine() == data::Engine::SQLite) {
        QSqlQuery s = c.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'"));
        if (s.next() && s.value(0).toInt() > 0) {
            QSqlQuery n = c.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE lower(name) = 'position'"));
            if (n.next()) hoechste = qMax(hoechste, n.value(0).toLongLong());
        }
    } else {
        QSqlQuery n = c.exec(QStringLiteral("SELECT pg_sequence_last_value(pg_get_serial_sequence('position', 'lfdnr')::regclass)"));
        if (n.next() && !n.value(0).isNull()) hoechste = qMax(hoechste, n.value(0).toLongLong());
    }
    return hoechste + 1;
}

QString grenzeText(qint64 letzte) {
    return QStringLiteral("Die Positionen erhielten laufende Nummern bis %1. Das Verknüpfungsfeld der Quorbex-Positionen "
                          "nimmt nur Nummern bis 32.767 auf. Es wurde nichts übernommen.")
        .arg(letzte);
}

QString breiteText(const QString& kommnr) {
    return QStringLiteral("Die Projektnummer \"%1\" hat mehr als 10 Zeichen und passt nicht in den Schlüssel der "
                          "Quorbex-Dateien. Es wurde nichts übernommen.")
        .arg(kommnr);
}

void losAnlegen(TDatenModul& dm, const TLtpRecord& r, const QString& kommnr) {
    data::StoredProc* s = dm.stpAddLos;
    s->clearParams();
    s->setParam(QStringLiteral("kommnr"), kommnr);
    s->setParam(QStringLiteral("losnr"), roh(r.text(TLtpRecord::Losnr)));
    s->setParam(QStringLiteral("losbez1"), OemNachAnsi(r.text(TLtpRecord::LosText1)));
    s->setParam(QStringLiteral("losbez2"), OemNachAnsi(r.text(TLtpRecord::LosText2)));
    s->execProc();
}

void titelAnlegen(TDatenModul& dm, const TLtpRecord& r, const QString& kommnr) {
    data::StoredProc* s = dm.stpAddTitel;
    s->clearParams();
    s->setParam(QStringLiteral("kommnr"), kommnr);
    s->setParam(QStringLiteral("lfdlosnr"), 0);
    s->setParam(QStringLiteral("losnr"), roh(r.text(TLtpRecord::Losnr)));
    s->setParam(QStringLiteral("titelnr"), roh(r.text(TLtpRecord::Titelnr)));
    s->setParam(QStringLiteral("titelbez1"), OemNachAnsi(r.text(TLtpRecord::TitelText1)));
    s->setParam(QStringLiteral("titelbez2"), OemNachAnsi(r.text(TLtpRecord::TitelText2)));
    s->execProc();
}

// Adds the bill position of the record with its offer quantity (inside the
// caller's transaction); the new running number.
qint64 positionAnlegen(TDatenModul& dm, const TLtpRecord& r, const QString& kommnr) {
    const double angebot = r.menge(0);
    data::StoredProc* p = dm.stpAddPosition;
    p->clearParams();
    p->setParam(QStringLiteral("kommnr"), kommnr);
    p->setParam(QStringLiteral("lfdtitelnr"), 0);
    p->setParam(QStringLiteral("losnr"), roh(r.text(TLtpRecord::Losnr)));
    p->setParam(QStringLiteral("titelnr"), roh(r.text(TLtpRecord::Titelnr)));
    p->setParam(QStringLiteral("posnr"), roh(r.text(TLtpRecord::Posnr)));
    p->setParam(QStringLiteral("posnr_oz"), QString());
    // A zero byte is no character (and no engine stores it in a text).
    p->setParam(QStringLiteral("kennung"), r.kennung() ? QString(QChar(uchar(r.kennung()))) : QStringLiteral(""));
    p->setParam(QStringLiteral("posbez1"), OemNachAnsi(r.text(TLtpRecord::PosText1)));
    p->setParam(QStringLiteral("posbez2"), OemNachAnsi(r.text(TLtpRecord::PosText2)));
    p->setParam(QStringLiteral("einheit"), OemNachAnsi(r.text(TLtpRecord::Einheit)));
    p->setParam(QStringLiteral("preis"), r.real6(TLtpRecord::Preis));
    p->setParam(QStringLiteral("mengeges"), angebot);
    for (int i = 0; i < 3; ++i) p->setParam(QStringLiteral("zeit%1").arg(i + 1), r.real6(TLtpRecord::Zeit[i]));
    static const char* const kosten[] = {"lohnnetto", "matnetto", "fremdnetto", "gernetto", "sonstnetto"};
    for (int j = 0; j < TLtpRecord::KostenAnzahl; ++j)
        p->setParam(QStringLiteral("%1%2").arg(QLatin1String(kosten[j / 3])).arg(j % 3 + 1),
                    r.real6(TLtpRecord::Kosten + 6 * j));
    p->execProc();
    const qint64 nr = p->param(QStringLiteral("lfdnr")).toLongLong();

    data::StoredProc* m = dm.stpAddPosmenge;
    m->clearParams();
    m->setParam(QStringLiteral("kommnr"), kommnr);
    m->setParam(QStringLiteral("lfdposnr"), nr);
    m->setParam(QStringLiteral("kennzeichen"), QStringLiteral("ANG"));
    m->setParam(QStringLiteral("mengenr"), 0);
    m->setParam(QStringLiteral("menge"), angebot);
    m->execProc();
    return nr;
}

// Writes the link into the current record of the position file; false with
// the status shown.
bool verknuepfen(ErpDateien& erp, qint64 nr) {
    TLtpRecord& r = erp.LtpRecord;
    const QByteArray gelesen = r.daten();
    QString fehler;
    if (!r.Uebernehmen(nr, &fehler)) {
        dialogs::error(fehler);
        return false;
    }
    erp.BtrieveStatus = erp.LtpAendern();
    if (erp.BtrieveStatus > 0) {
        r.daten() = gelesen;
        erp.BtrieveFehlerAnzeigen();
        return false;
    }
    return true;
}

}  // namespace

ErpEinstellungen ErpEinstellungenAusIni() {
    ErpEinstellungen e;
    e.MasterVerzeichnis = IniDaten.MasterVerzeichnis;
    e.MasterDatei = IniDaten.MasterDatei;
    return e;
}

ProjektListe ProjekteAuflisten(ErpDateien& erp, int key) {
    ProjektListe liste;
    erp.BtrieveStatus = erp.FktErster(key);
    if (erp.BtrieveStatus > 0) {
        erp.BtrieveFehlerAnzeigen();
        liste.dateiende = erp.BtrieveStatus == records::EndOfFile;
        return liste;
    }
    while (erp.BtrieveStatus != records::EndOfFile) {
        const TFktRecord& r = erp.FktRecord;
        liste.zeilen << ProjektZeile{OemNachAnsi(r.text(TFktRecord::Kommnr)), OemNachAnsi(r.text(TFktRecord::Bezeichn)),
                                     OemNachAnsi(r.text(TFktRecord::Baustelle))};
        if (!erp.Ok(erp.FktNaechster(), true)) return liste;
    }
    liste.dateiende = true;
    return liste;
}

bool PositionUebernehmen(TDatenModul& dm, ErpDateien& erp, const QString& kommnr, const QString& erpKommnr,
                         int ordnung, qint64* lfdnr) {
    TLtpRecord& r = erp.LtpRecord;
    const QString posnr = roh(r.text(TLtpRecord::Posnr));
    data::Connection& c = dm.Verbindung();
    qint64 nr = 0;
    try {
        data::Transaction t(c);
        nr = positionAnlegen(dm, r, kommnr);
        // The link must fit the record before anything of the position stays.
        if (!TLtpRecord::LfdnrPasst(nr)) {
            dialogs::error(TLtpRecord::LfdnrFehlerText(nr));
            return false;  // rolled back
        }
        journalSchreiben(c, erpKommnr, ordnung, posnr, nr);
        t.commit();
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
        return false;
    }
    // Committed: from here on the link is kept until the record holds it.
    if (!verknuepfen(erp, nr)) return false;
    try {
        c.exec(QStringLiteral("DELETE FROM erpverknuepfung WHERE erpkommnr = ? AND ordnung = ?"), {erpKommnr, ordnung});
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
    }
    if (lfdnr) *lfdnr = nr;
    return true;
}

// ---------------------------------------------------------------------------

void TQuorbexImport::kopfUebernehmen(const QString& kommnr) {
    data::TableDataSet* p = m_dm.TabProjekt;
    p->edit();
    p->fieldByName(QStringLiteral("kommnr")).setValue(kommnr);
    const TFktRecord& r = m_erp.FktRecord;
    auto setzen = [p](const char* feld, const QString& wert) { p->fieldByName(QLatin1String(feld)).setValue(wert); };
    setzen("kdnr", roh(r.text(TFktRecord::Kdnr)));
    setzen("Bezeichn", OemNachAnsi(r.text(TFktRecord::Bezeichn)));
    setzen("Datum", roh(r.text(TFktRecord::Datum)));
    setzen("Anrede", OemNachAnsi(r.text(TFktRecord::Anrede)));
    setzen("Branche", OemNachAnsi(r.text(TFktRecord::Branche)));
    setzen("Postfach", roh(r.text(TFktRecord::Postfach)));
    setzen("Strasse", OemNachAnsi(r.text(TFktRecord::Strasse)));
    setzen("Ort", OemNachAnsi(r.text(TFktRecord::Ort)));
    setzen("U_Zchn", OemNachAnsi(r.text(TFktRecord::UZchn)));
    setzen("I_Zchn", OemNachAnsi(r.text(TFktRecord::IZchn)));
    for (int i = 0; i < 5; ++i)
        p->fieldByName(QStringLiteral("Betr_%1").arg(i + 1)).setValue(OemNachAnsi(r.text(TFktRecord::Betr[i])));
    setzen("Baustelle", OemNachAnsi(r.text(TFktRecord::Baustelle)));
    setzen("gaeb_oz", OemNachAnsi(r.text(TFktRecord::GaebOz)));
    p->post();
}

TQuorbexImport::Ausgang TQuorbexImport::Importieren(const QString& kommnr) {
    Lose = Titel = Positionen = 0;
    if (kommnr.isEmpty()) return Ausgang::Nichts;
    QuorbexKommnr = kommnr;

    data::TableDataSet* projekt = m_dm.TabProjekt;
    if (!projekt->isActive() || projekt->recNo() < 0) {
        dialogs::information(QStringLiteral("Bitte zuerst ein neues Projekt anlegen."));
        return Ausgang::Fehler;
    }
    // Everything is checked before anything is written. The number is the
    // key of both ERP files and the project's number: it must fit both.
    const int breite = projekt->fieldByName(QStringLiteral("kommnr")).size();
    if (kommnr.size() > TLtpRecord::Kommnr.breite || (breite > 0 && kommnr.size() > breite)) {
        dialogs::error(breiteText(kommnr));
        return Ausgang::Fehler;
    }
    data::Connection& c = m_dm.Verbindung();
    try {
        // "4711" and "4711" filled with blanks are one project.
        if (m_dm.AnzahlDatensaetze(QStringLiteral("SELECT kommnr FROM projekt WHERE rtrim(kommnr) = rtrim(:kommnr)"),
                                   {kommnr}) > 0) {
            dialogs::information(QStringLiteral("Projekt schon vorhanden! Bitte den Positionsabgleich benutzen."));
            return Ausgang::Vorhanden;
        }
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
        return Ausgang::Fehler;
    }
    if (!m_erp.Ok(m_erp.FktSuchen(kommnr))) return Ausgang::Fehler;

    AnzeigeHalten halten(m_dm.TabPosition);
    LtpWaechter waechter(m_erp);
    if (!m_erp.Ok(m_erp.LtpOeffnen())) return Ausgang::Fehler;

    // Pass 1: the project's records, read only. A project without records
    // and none after it ends the file (9): its header is still taken over
    // and the 9 shown afterwards; the matching brings positions later.
    QList<QByteArray> saetze;
    int positionen = 0;
    if (!m_erp.Ok(m_erp.LtpAbSuchen(kommnr), true)) return Ausgang::Fehler;
    const bool dateiende = m_erp.BtrieveStatus == records::EndOfFile;
    TLtpRecord& r = m_erp.LtpRecord;
    while (m_erp.BtrieveStatus == 0 && projektNummerGleich(r, kommnr)) {
        if (r.art() == 'L' || r.art() == 'T' || r.art() == 'P') saetze << r.daten();
        if (r.art() == 'P') ++positionen;
        if (!m_erp.Ok(m_erp.LtpNaechster(), true)) return Ausgang::Fehler;
    }
    QList<qint64> nummern;
    QStringList posnummern;
    try {
        // Running numbers are never handed out twice: the ones this import
        // would get must all fit the ERP record's 16-bit link.
        const qint64 letzte = naechsteLfdnr(c) + positionen - 1;
        if (positionen > 0 && !TLtpRecord::LfdnrPasst(letzte)) {
            dialogs::error(grenzeText(letzte));
            return Ausgang::Fehler;
        }

        // The header, Lose, titles, positions, quantities and the links in
        // flight in one transaction: a failure or a kill leaves the blank
        // project as it was and the ERP file untouched.
        journalAnlegen(c);
        journalLoeschen(c, kommnr);
        data::Transaction t(c);
        kopfUebernehmen(kommnr);
        TLtpRecord satz;
        for (const QByteArray& d : std::as_const(saetze)) {
            satz.daten() = d;
            if (satz.art() == 'L') {
                losAnlegen(m_dm, satz, kommnr);
                ++Lose;
            } else if (satz.art() == 'T') {
                titelAnlegen(m_dm, satz, kommnr);
                ++Titel;
            } else {
                const qint64 nr = positionAnlegen(m_dm, satz, kommnr);
                if (!TLtpRecord::LfdnrPasst(nr)) throw data::DbError(grenzeText(nr));
                nummern << nr;
                posnummern << roh(satz.text(TLtpRecord::Posnr));
            }
        }
        // The links in flight in one statement: the project is new, so its
        // positions are exactly this import's, in the records' order.
        c.exec(QStringLiteral("INSERT INTO erpverknuepfung (erpkommnr, ordnung, posnr, lfdnr) "
                              "SELECT ?, ROW_NUMBER() OVER (ORDER BY lfdnr) - 1, posnr, lfdnr FROM position WHERE kommnr = ?"),
               {kommnr, kommnr});
        t.commit();
    } catch (const data::DbError& e) {
        Lose = Titel = 0;
        if (projekt->isEditing()) projekt->cancel();
        try {
            projekt->refresh();
        } catch (const data::DbError&) {
        }
        dialogs::error(e.message());
        return Ausgang::Fehler;
    }

    if (dateiende) {
        zeigen(m_erp, records::EndOfFile);
        return Ausgang::Fehler;
    }

    // Pass 2: the links into the records. A stop here leaves the rest of the
    // links in flight; the position matching completes them.
    if (!m_erp.Ok(m_erp.LtpAbSuchen(kommnr))) return Ausgang::Fehler;
    int ordnung = 0;
    while (m_erp.BtrieveStatus == 0 && projektNummerGleich(r, kommnr) && ordnung < nummern.size()) {
        if (r.art() == 'P') {
            if (roh(r.text(TLtpRecord::Posnr)) != posnummern.at(ordnung)) {
                // Changed in the ERP meanwhile: the links stay in flight.
                dialogs::error(QStringLiteral("Die Quorbex-Positionen des Projekts haben sich während der Übernahme "
                                              "geändert. Bitte den Positionsabgleich benutzen."));
                return Ausgang::Fehler;
            }
            if (!verknuepfen(m_erp, nummern.at(ordnung))) return Ausgang::Fehler;
            ++ordnung;
            ++Positionen;
            if (Fortschritt) Fortschritt(roh(r.text(TLtpRecord::Posnr)), OemNachAnsi(r.text(TLtpRecord::PosText1)));
        }
        if (!m_erp.Ok(m_erp.LtpNaechster(), true)) return Ausgang::Fehler;
    }
    try {
        journalLoeschen(c, kommnr);
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
    }
    if (!m_erp.Ok(m_erp.LtpSchliessen())) return Ausgang::Fehler;
    // The main window shows the new positions.
    try {
        if (m_dm.TabPosition->isActive()) m_dm.TabPosition->refresh();
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
    }
    return Ausgang::Importiert;
}

// ---------------------------------------------------------------------------

QStringList AbgleichKoepfe() {
    return {QStringLiteral("lfdnr"),    QStringLiteral("Üb."),       QStringLiteral("KZ"),
            QStringLiteral("Proj.Nr."), QStringLiteral("Los-Nr."),   QStringLiteral("Titel-Nr."),
            QStringLiteral("Pos.-Nr."), QStringLiteral("Bezeichn.1"), QStringLiteral("Bezeichn.2")};
}

QList<int> AbgleichBreiten() { return {30, 30, 12, 60, 30, 50, 60, 200, 200}; }

QString ErpSchluessel(ErpDateien& erp, const QString& kommnr) {
    if (kommnr.size() > TLtpRecord::Kommnr.breite) return QString();
    if (!erp.FktOffen()) erp.FktOeffnen();
    // As imported: the number as the ERP stores it, which the project keeps;
    // a number typed by hand is filled with blanks to the key's width.
    if (!kommnr.isEmpty() && erp.FktSuchen(kommnr) == 0) return kommnr;
    return RechtsAuffuellen(kommnr, TLtpRecord::Kommnr.breite, QLatin1Char(' '));
}

QString SchluesselFehlerText(const QString& kommnr) { return breiteText(kommnr); }

AbgleichListe AbgleichAuflisten(ErpDateien& erp, const QString& kommnr, TDatenModul* dm) {
    AbgleichListe liste;
    // Links in flight count as taken over: the matching completes them
    // instead of adding their positions again.
    QList<Verknuepfung> journal;
    if (dm) {
        try {
            journal = journalLesen(dm->Verbindung(), kommnr);
        } catch (const data::DbError&) {
        }
    }
    if (!erp.FktOffen()) erp.FktOeffnen();
    erp.FktSuchen(kommnr);
    if (!erp.LtpOffen()) erp.LtpOeffnen();
    erp.BtrieveStatus = erp.LtpAbSuchen(kommnr);
    const TLtpRecord& r = erp.LtpRecord;
    int ordnung = 0;
    // A failed get leaves the buffer zero, whose empty number ends the loop.
    while (erp.BtrieveStatus != records::EndOfFile && projektNummerGleich(r, kommnr)) {
        if (r.art() == 'P') {
            qint64 nr = r.lfdnr();
            if (const Verknuepfung* v = imJournal(journal, ordnung, roh(r.text(TLtpRecord::Posnr)))) nr = v->lfdnr;
            ++ordnung;
            liste.zeilen << QStringList{QString::number(nr),
                                        nr != 0 ? QStringLiteral("ja") : QStringLiteral("nein"),
                                        QString(QChar(uchar(r.art()))),
                                        roh(r.text(TLtpRecord::Kommnr)),
                                        roh(r.text(TLtpRecord::Losnr)),
                                        roh(r.text(TLtpRecord::Titelnr)),
                                        roh(r.text(TLtpRecord::Posnr)),
                                        OemNachAnsi(r.text(TLtpRecord::PosText1)),
                                        OemNachAnsi(r.text(TLtpRecord::PosText2))};
            if (nr != 0) ++liste.uebernommen;
        }
        erp.BtrieveStatus = erp.LtpNaechster();
        if (erp.BtrieveStatus > 0 && erp.BtrieveStatus != records::EndOfFile) break;
    }
    return liste;
}

QString AbgleichStatusText(const AbgleichListe& liste) {
    if (liste.zeilen.isEmpty()) return QStringLiteral("Es wurden keine neuen Positionen gefunden.");
    return QString::number(liste.uebernommen) + QStringLiteral(" von ") + QString::number(liste.zeilen.size()) +
           QStringLiteral(" Positionen übernommen.");
}

bool PositionenAbgleichen(TDatenModul& dm, ErpDateien& erp, const QString& kommnr, int* neu) {
    if (neu) *neu = 0;
    if (kommnr.size() > TLtpRecord::Kommnr.breite) {
        dialogs::error(breiteText(kommnr));
        return false;
    }
    for (int schritt = 0; schritt < 4; ++schritt) {
        switch (schritt) {
        case 0: erp.BtrieveStatus = erp.FktOffen() ? 0 : erp.FktOeffnen(); break;
        case 1: erp.BtrieveStatus = erp.FktSuchen(kommnr); break;
        case 2: erp.BtrieveStatus = erp.LtpOffen() ? 0 : erp.LtpOeffnen(); break;
        default: erp.BtrieveStatus = erp.LtpAbSuchen(kommnr); break;
        }
        if (erp.BtrieveStatus > 0) {
            erp.BtrieveFehlerAnzeigen();
            return false;
        }
    }
    const QString projekt = dm.TabProjekt->fieldByName(QStringLiteral("kommnr")).asString();
    data::Connection& c = dm.Verbindung();
    auto fehlt = [&](const QString& sql, const QVariantList& werte) {
        QSqlQuery& q = c.execCached(sql, werte);
        const bool keiner = !q.next() || q.value(0).toInt() == 0;
        q.finish();
        return keiner;
    };
    TLtpRecord& r = erp.LtpRecord;
    try {
        const QList<Verknuepfung> journal = journalLesen(c, kommnr);
        int ordnung = 0;
        while (erp.BtrieveStatus == 0 && projektNummerGleich(r, kommnr)) {
            const QString losnr = roh(r.text(TLtpRecord::Losnr));
            if (r.art() == 'L') {
                // Lose and titles an interrupted import left out.
                if (fehlt(QStringLiteral("SELECT count(*) FROM los WHERE kommnr = ? AND losnr = ?"), {projekt, losnr}))
                    losAnlegen(dm, r, projekt);
            } else if (r.art() == 'T') {
                if (fehlt(QStringLiteral("SELECT count(*) FROM titel WHERE kommnr = ? AND losnr = ? AND titelnr = ?"),
                          {projekt, losnr, roh(r.text(TLtpRecord::Titelnr))}))
                    titelAnlegen(dm, r, projekt);
            } else if (r.art() == 'P') {
                const Verknuepfung* v = imJournal(journal, ordnung, roh(r.text(TLtpRecord::Posnr)));
                if (v) {
                    // Committed but not yet in the record: the link goes in now.
                    if (r.lfdnr() != v->lfdnr && !verknuepfen(erp, v->lfdnr)) return false;
                } else if (r.lfdnr() == 0) {
                    if (!PositionUebernehmen(dm, erp, projekt, kommnr, ordnung)) return false;
                    if (neu) ++*neu;
                }
                ++ordnung;
            }
            if (!erp.Ok(erp.LtpNaechster(), true)) return false;
        }
        journalLoeschen(c, kommnr);
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
        return false;
    }
    return true;
}

void ErpSchliessen(ErpDateien& erp) {
    if (erp.LtpOffen()) {
        erp.BtrieveStatus = erp.LtpSchliessen();
        if (erp.BtrieveStatus > 0) {
            erp.BtrieveFehlerAnzeigen();
            erp.BtrieveBeenden();
            return;
        }
    }
    if (erp.FktOffen()) {
        erp.BtrieveStatus = erp.FktSchliessen();
        if (erp.BtrieveStatus > 0) {
            erp.BtrieveFehlerAnzeigen();
            erp.BtrieveBeenden();
            return;
        }
    }
    zeigen(erp, erp.BtrieveBeenden());
}

}  // namespace erp
