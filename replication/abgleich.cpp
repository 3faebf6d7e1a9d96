#include "replication/abgleich.h"

#include "core/schema.h"
#include "replication/rechte.h"
#include "platform/data/ddl.h"
#include "platform/data/field.h"
#include "platform/data/tabledataset.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <sys/stat.h>

namespace repl {
namespace {

using Zeile = QVariantList;

QStringList namen(const QList<data::ColumnDef>& spalten) {
    QStringList out;
    for (const data::ColumnDef& c : spalten) out << c.name;
    return out;
}

int spalte(const QList<data::ColumnDef>& spalten, const QString& name) {
    for (int i = 0; i < spalten.size(); ++i)
        if (spalten.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QList<Zeile> lesen(data::Connection& c, const QString& tabelle, const QList<data::ColumnDef>& spalten,
                   const QString& bedingung, const QVariantList& werte) {
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(namen(spalten).join(QStringLiteral(", ")), tabelle);
    if (!bedingung.isEmpty()) sql += QStringLiteral(" WHERE ") + bedingung;
    if (spalte(spalten, QStringLiteral("lfdnr")) >= 0) sql += QStringLiteral(" ORDER BY lfdnr");
    QSqlQuery q = c.exec(sql, werte);
    QList<Zeile> out;
    while (q.next()) {
        Zeile z;
        z.reserve(spalten.size());
        for (int i = 0; i < spalten.size(); ++i) z << data::Field::fromEngine(spalten.at(i).type, q.value(i));
        out << z;
    }
    return out;
}

QString einfuegenSql(const QString& tabelle, const QList<data::ColumnDef>& spalten) {
    QStringList marken;
    for (int i = 0; i < spalten.size(); ++i) marken << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(tabelle, namen(spalten).join(QStringLiteral(", ")), marken.join(QStringLiteral(", ")));
}

// Project numbers and other keys compare without trailing blanks (a padded
// number from the ERP and the same number typed by hand are one project).
QString schluessel(const QVariant& v) {
    QString s = v.toString();
    while (s.endsWith(QLatin1Char(' '))) s.chop(1);
    return s;
}

// The record of sends. On the notebook: the rows of each send that is not
// confirmed yet, under its send number. On the network: the number of every
// send that arrived, written in the transaction that inserts its rows.
const QString kVersand = QStringLiteral("erfassversand");
const QString kEmpfang = QStringLiteral("erfassempfang");
const QString kVersandSpalten =
    QStringLiteral("versandnr VARCHAR(38) NOT NULL, kommnr VARCHAR(10), lfdnr INTEGER NOT NULL");
const QString kEmpfangSpalten =
    QStringLiteral("versandnr VARCHAR(38) NOT NULL PRIMARY KEY, kommnr VARCHAR(10), zeilen INTEGER");
const QStringList kVersandFelder{QStringLiteral("versandnr"), QStringLiteral("kommnr"), QStringLiteral("lfdnr")};
const QStringList kEmpfangFelder{QStringLiteral("versandnr"), QStringLiteral("kommnr"), QStringLiteral("zeilen")};

// The tables whose rows the network → notebook copy writes under the
// network's running numbers; their counters on the notebook follow.
const QStringList kNummernHolen{QStringLiteral("LOS"),   QStringLiteral("TITEL"), QStringLiteral("POSITION"),
                                QStringLiteral("BLATT"), QStringLiteral("RAUM"),  QStringLiteral("MONTEUR")};

// The columns by which a notebook row under an arriving number (or, for
// PROJEKT, project number) is told to be the same row: the number first where
// the table has one.
QList<data::ColumnDef> vergleichsSpalten(const QString& tabelle, bool mitNr) {
    QList<data::ColumnDef> s;
    if (mitNr) s << data::ColumnDef{QStringLiteral("lfdnr"), data::FieldType::Integer, 0, false};
    s << data::ColumnDef{QStringLiteral("kommnr"), data::FieldType::String, 0, false};
    if (tabelle == QLatin1String("POSITION"))
        for (const char* f : {"losnr", "titelnr", "posnr"})
            s << data::ColumnDef{QLatin1String(f), data::FieldType::String, 0, false};
    return s;
}

QStringList ohne(QStringList namen, const QString& name) {
    namen.removeAll(name);
    return namen;
}

// ---- The rights of the copies ----
// Each function below names, statement by statement and in the copy's order,
// what one copy does in a side's database; the copy checks exactly that
// before it reads or writes anything (RechtePruefen). They are kept in step
// with netzNachNotebook() and notebookNachNetz() by hand: a statement added
// to a copy needs its line here. tst_abgleich::rechte grants a login exactly
// what the check asks for and then runs each copy on it.

using Tabellenspalten = QHash<QString, QList<data::ColumnDef>>;

// Network → notebook (netzNachNotebook).
Bedarf holenBedarf(Datenbank seite, const Tabellenspalten& spalten) {
    Bedarf b;
    const QString monteur = QStringLiteral("MONTEUR");
    if (seite == Datenbank::Netz) {
        // The project's rows and every fitter, in one snapshot.
        for (const QString& t : Abgleich::Stammtabellen() + QStringList{monteur}) b.lesen(t, namen(spalten.value(t)));
        return b;
    }
    for (const QString& t : Abgleich::Stammtabellen()) {
        // The notebook's rows under the arriving numbers, then the new rows.
        const bool mitNr = spalte(spalten.value(t), QStringLiteral("lfdnr")) >= 0;
        b.lesen(t, namen(vergleichsSpalten(t, mitNr)));
        b.einfuegen(t, namen(spalten.value(t)));
    }
    // Fitters: the numbers there, each brought up to date or added.
    const QStringList felder = namen(spalten.value(monteur));
    b.lesen(monteur, {QStringLiteral("lfdnr")});
    b.aendern(monteur, ohne(felder, QStringLiteral("lfdnr")));
    b.einfuegen(monteur, felder);
    for (const QString& t : kNummernHolen) b.nummer(t);
    return b;
}

// Notebook → network (notebookNachNetz, versandVormerken).
Bedarf sendenBedarf(Datenbank seite, const QList<data::ColumnDef>& spalten) {
    Bedarf b;
    const QString erfass = QStringLiteral("ERFASS");
    const QString uebergeben = QStringLiteral("uebergeben");
    if (seite == Datenbank::Notebook) {
        b.anlegen(kVersand);
        // The project's rows held (zeilenHalten), the new ones read and
        // recorded as a send, the sends and their rows read.
        b.aendern(erfass, {uebergeben});
        b.lesen(erfass, {uebergeben, QStringLiteral("kommnr")});
        b.lesen(erfass, namen(spalten));
        b.lesen(kVersand, kVersandFelder);
        b.einfuegen(kVersand, kVersandFelder);
        // Marked by number, the sends deleted.
        b.aendern(erfass, {uebergeben});
        b.loeschen(kVersand);
        return b;
    }
    b.anlegen(kEmpfang);
    // The project and its positions checked.
    b.lesen(QStringLiteral("PROJEKT"), {QStringLiteral("kommnr")});
    b.lesen(QStringLiteral("POSITION"), {QStringLiteral("lfdnr"), QStringLiteral("kommnr"), QStringLiteral("posnr")});
    // The counter moved past the rows, the send number recorded (its
    // conflict test reads versandnr), the rows inserted.
    b.nummer(erfass);
    b.einfuegen(kEmpfang, kEmpfangFelder);
    b.lesen(kEmpfang, {QStringLiteral("versandnr")});
    b.einfuegen(erfass, ohne(namen(spalten), QStringLiteral("lfdnr")));
    return b;
}

// Creates a table when it is missing; another program creating it at the same
// moment is no failure.
void anlegen(data::Connection& c, const QString& tabelle, const QString& spalten) {
    if (data::tableExists(c, tabelle)) return;
    try {
        c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(tabelle, spalten));
    } catch (const data::DbError&) {
        if (!data::tableExists(c, tabelle)) throw;
    }
}

// Holds the project's site-capture rows on the notebook for the rest of the
// transaction, so nothing changes them between reading and marking.
void zeilenHalten(data::Connection& pc, const QString& kommnr) {
    pc.exec(QStringLiteral("UPDATE ERFASS SET uebergeben = uebergeben WHERE kommnr = ?"), {kommnr});
}

// Runs fn in a transaction of its own: commits, or rolls back and rethrows.
template <typename Fn>
void inTransaktion(data::Connection& c, Fn&& fn) {
    data::Transaction t(c);
    fn();
    t.commit();
}

}  // namespace

Abgleich::Abgleich(data::Connection& netz, data::Connection& notebook) : m_netz(netz), m_pc(notebook) {}

const QStringList& Abgleich::Stammtabellen() {
    static const QStringList t{QStringLiteral("PROJEKT"), QStringLiteral("LOS"), QStringLiteral("TITEL"),
                               QStringLiteral("POSITION"), QStringLiteral("BLATT"), QStringLiteral("RAUM")};
    return t;
}

void Abgleich::schritt(const QString& name) const {
    if (Schritt) Schritt(name);
}

void VerbindungenPruefen(const data::Connection* netz, const data::Connection* notebook) {
    if (!notebook || !notebook->isOpen())
        throw Stoerung(QStringLiteral("Keine Verbindung zur Notebook-Datenbank. Bitte die Einstellungen in der "
                                      "ROVIDOZ.INI prüfen und das Programm neu starten."),
                       Stoerung::Ursache::KeineVerbindung, Datenbank::Notebook);
    if (!netz || !netz->isOpen())
        throw Stoerung(QStringLiteral("Keine Verbindung zur Netz-Datenbank. Bitte zuerst „Netz - Login“ wählen."),
                       Stoerung::Ursache::KeineVerbindung, Datenbank::Netz);
}

void TabellePruefen(data::Connection& c, const QString& tabelle, bool notebook) {
    const Datenbank seite = notebook ? Datenbank::Notebook : Datenbank::Netz;
    if (!data::tableExists(c, tabelle))
        throw Stoerung(QStringLiteral("Die Tabelle „%1“ fehlt in der %2.").arg(tabelle.toUpper(), datenbankName(seite)),
                       Stoerung::Ursache::Fehlt, seite);
}

void Abgleich::offenPruefen() const { VerbindungenPruefen(&m_netz, &m_pc); }

// The columns that both sides have, in the order of the program's layout;
// read from the catalogue whatever the logins may use of them, so that a
// column a login may not read is a missing right, never a column left out.
QList<data::ColumnDef> Abgleich::gemeinsameSpalten(const QString& tabelle) {
    const Datenbank vorher = m_seite;
    auf(Datenbank::Notebook);
    TabellePruefen(m_pc, tabelle, true);
    auf(Datenbank::Netz);
    TabellePruefen(m_netz, tabelle, false);
    auto spaltenNamen = [&tabelle](data::Connection& c) {
        QSet<QString> namen;
        for (const data::CatalogColumn& s : data::tableColumns(c, tabelle)) namen.insert(s.name);
        return namen;
    };
    const QSet<QString> inNetz = spaltenNamen(m_netz);
    auf(Datenbank::Notebook);
    const QSet<QString> inPc = spaltenNamen(m_pc);
    auf(vorher);
    QList<data::ColumnDef> out;
    for (const data::ColumnDef& c : schema::effektiv(tabelle).columns)
        if (inNetz.contains(c.name.toLower()) && inPc.contains(c.name.toLower())) out << c;
    return out;
}

QString DatenbankIdentitaet(data::Connection& c) {
    if (c.engine() == data::Engine::SQLite) {
        // Device and inode: two paths to one file (hard links among them) are one database.
        const QString datei = c.settings().sqliteFile();
        struct stat st {};
        if (::stat(QFile::encodeName(datei).constData(), &st) == 0)
            return QStringLiteral("sqlite:%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
        return QStringLiteral("sqlite:") + QFileInfo(datei).absoluteFilePath();
    }
    QString system;
    try {
        QSqlQuery q = c.exec(QStringLiteral("SELECT system_identifier FROM pg_control_system()"));
        if (q.next()) system = q.value(0).toString();
    } catch (const data::DbError&) {
        // Not readable for this login: the server's address stands in.
        system = c.settings().host().toLower() + QLatin1Char(':') + QString::number(c.settings().port());
    }
    QSqlQuery q = c.exec(QStringLiteral("SELECT current_database()"));
    const QString name = q.next() ? q.value(0).toString() : QString();
    return QStringLiteral("pg:") + system + QLatin1Char('/') + name;
}

void Abgleich::VerschiedeneDatenbankenPruefen() {
    offenPruefen();
    auf(Datenbank::Netz);
    const QString netz = DatenbankIdentitaet(m_netz);
    auf(Datenbank::Notebook);
    if (netz == DatenbankIdentitaet(m_pc))
        throw Stoerung(QStringLiteral("Netz und Notebook sind dieselbe Datenbank. Bitte die Einstellungen "
                                      "in der ROVIDOZ.INI prüfen; es wurde nichts kopiert."));
}

Abgleich::Ergebnis Abgleich::melden(Vorgang vorgang, Ergebnis (Abgleich::*kopie)(const QString&),
                                    const QString& kommnr) {
    try {
        return (this->*kopie)(kommnr);
    } catch (const Stoerung&) {
        throw;
    } catch (const data::DbError& e) {
        throw stoerung(e, m_seite, (m_seite == Datenbank::Netz ? m_netz : m_pc).settings(), vorgang);
    }
}

Abgleich::Ergebnis Abgleich::NetzNachNotebook(const QString& kommnr) {
    return melden(Vorgang::NetzNachNotebook, &Abgleich::netzNachNotebook, kommnr);
}

Abgleich::Ergebnis Abgleich::NotebookNachNetz(const QString& kommnr) {
    return melden(Vorgang::NotebookNachNetz, &Abgleich::notebookNachNetz, kommnr);
}

// Its rights: holenBedarf().
Abgleich::Ergebnis Abgleich::netzNachNotebook(const QString& kommnr) {
    VerschiedeneDatenbankenPruefen();
    Ergebnis e;

    // The columns of each table (a table missing on a side is named here),
    // then every right the copy uses, on both sides.
    Tabellenspalten spalten;
    for (const QString& t : Stammtabellen() + QStringList{QStringLiteral("MONTEUR")})
        spalten.insert(t, gemeinsameSpalten(t));
    RechtePruefen({{&m_netz, Datenbank::Netz, holenBedarf(Datenbank::Netz, spalten)},
                   {&m_pc, Datenbank::Notebook, holenBedarf(Datenbank::Notebook, spalten)}},
                  Vorgang::NetzNachNotebook);

    // Read everything from the network first, in one consistent snapshot.
    struct Tabelle {
        QString name;
        QList<data::ColumnDef> spalten;
        QList<Zeile> zeilen;
    };
    QList<Tabelle> tabellen;
    Tabelle monteure;
    {
        auf(Datenbank::Netz);
        data::Transaction lesen(m_netz);
        if (m_netz.engine() == data::Engine::PostgreSQL)
            m_netz.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        for (const QString& t : Stammtabellen()) {
            Tabelle tab{t, spalten.value(t), {}};
            tab.zeilen = repl::lesen(m_netz, t, tab.spalten, QStringLiteral("kommnr = ?"), {kommnr});
            tabellen << tab;
        }
        monteure = {QStringLiteral("MONTEUR"), spalten.value(QStringLiteral("MONTEUR")), {}};
        monteure.zeilen = repl::lesen(m_netz, monteure.name, monteure.spalten, QString(), {});
        lesen.commit();
    }
    if (tabellen.first().zeilen.isEmpty())
        throw Stoerung(QStringLiteral("Das Projekt „%1“ ist im Netz nicht vorhanden.").arg(kommnr));
    schritt(QStringLiteral("gelesen"));

    auf(Datenbank::Notebook);
    data::Transaction schreiben(m_pc);
    QStringList kollisionen;
    for (const Tabelle& tab : std::as_const(tabellen)) {
        const int iKomm = spalte(tab.spalten, QStringLiteral("kommnr"));
        const int iNr = spalte(tab.spalten, QStringLiteral("lfdnr"));
        const QString insert = einfuegenSql(tab.name, tab.spalten);

        // What the notebook holds under the numbers (or, for PROJEKT, the
        // project number) that are about to arrive.
        QHash<QString, Zeile> vorhanden;
        const QList<data::ColumnDef> pruefSpalten = vergleichsSpalten(tab.name, false);
        if (iNr >= 0) {
            int lo = INT_MAX, hi = INT_MIN;
            for (const Zeile& z : tab.zeilen) {
                lo = std::min(lo, z.at(iNr).toInt());
                hi = std::max(hi, z.at(iNr).toInt());
            }
            if (!tab.zeilen.isEmpty()) {
                for (const Zeile& z : repl::lesen(m_pc, tab.name, vergleichsSpalten(tab.name, true),
                                                  QStringLiteral("lfdnr BETWEEN ? AND ?"), {lo, hi}))
                    vorhanden.insert(z.at(0).toString(), z.mid(1));
            }
        } else {
            for (const Zeile& z : repl::lesen(m_pc, tab.name, pruefSpalten, QStringLiteral("kommnr = ?"), {kommnr}))
                vorhanden.insert(schluessel(z.at(0)), z);
        }

        for (Zeile z : tab.zeilen) {
            const QString key = iNr >= 0 ? z.at(iNr).toString() : schluessel(z.at(iKomm));
            const auto it = vorhanden.constFind(key);
            if (it != vorhanden.constEnd()) {
                // The notebook's row keeps its values; a number that the
                // notebook uses for another project or position is a collision.
                bool gleich = schluessel(it->at(0)) == schluessel(z.at(iKomm));
                for (int k = 1; gleich && k < pruefSpalten.size(); ++k)
                    gleich = schluessel(it->at(k)) == schluessel(z.at(spalte(tab.spalten, pruefSpalten.at(k).name)));
                if (!gleich)
                    kollisionen << QStringLiteral("%1 Nr. %2 (Notebook: Projekt %3)")
                                       .arg(tab.name, key, schluessel(it->at(0)));
                ++e.vorhanden;
                continue;
            }
            if (tab.name == QLatin1String("PROJEKT")) {
                // The notebook's copy is free to open there.
                const int iLock = spalte(tab.spalten, QStringLiteral("lock"));
                if (iLock >= 0) z[iLock] = 0;
            }
            QSqlQuery& q = m_pc.execCached(insert, z);
            q.finish();
            ++e.geschrieben;
            schritt(QStringLiteral("zeile"));
        }
    }
    if (!kollisionen.isEmpty())
        throw Stoerung(QStringLiteral("Die laufenden Nummern folgender Datensätze sind auf dem Notebook schon "
                                      "anders belegt; es wurde nichts kopiert:\n") +
                       kollisionen.join(QLatin1Char('\n')));

    // Fitters: the network's numbers win (added or brought up to date).
    {
        const int iNr = spalte(monteure.spalten, QStringLiteral("lfdnr"));
        QSet<int> vorhanden;
        QList<data::ColumnDef> nr{data::ColumnDef{QStringLiteral("lfdnr"), data::FieldType::Integer, 0, false}};
        for (const Zeile& z : repl::lesen(m_pc, QStringLiteral("MONTEUR"), nr, QString(), {})) vorhanden << z.at(0).toInt();
        QStringList setzen;
        for (const data::ColumnDef& c : std::as_const(monteure.spalten))
            if (c.name != QLatin1String("lfdnr")) setzen << c.name + QStringLiteral(" = ?");
        const QString update =
            QStringLiteral("UPDATE MONTEUR SET %1 WHERE lfdnr = ?").arg(setzen.join(QStringLiteral(", ")));
        const QString insert = einfuegenSql(QStringLiteral("MONTEUR"), monteure.spalten);
        for (const Zeile& z : std::as_const(monteure.zeilen)) {
            if (vorhanden.contains(z.at(iNr).toInt())) {
                Zeile werte = z;
                werte.removeAt(iNr);
                werte << z.at(iNr);
                m_pc.execCached(update, werte).finish();
            } else {
                m_pc.execCached(insert, z).finish();
            }
            schritt(QStringLiteral("zeile"));
        }
    }

    // Numbers written explicitly: the next number of a local row follows them.
    for (const QString& t : kNummernHolen) data::syncAutoIncSequence(m_pc, t, QStringLiteral("lfdnr"));

    schritt(QStringLiteral("vorCommit"));
    schreiben.commit();
    schritt(QStringLiteral("nachCommit"));
    return e;
}

void Abgleich::versandVormerken(const QString& kommnr, const QList<data::ColumnDef>& spalten) {
    const int iNr = spalte(spalten, QStringLiteral("lfdnr"));
    const int iPos = spalte(spalten, QStringLiteral("lfdposnr"));
    const int iPosnr = spalte(spalten, QStringLiteral("posnr"));
    const int iBlatt = spalte(spalten, QStringLiteral("blattnr"));

    auf(Datenbank::Notebook);
    data::Transaction notebook(m_pc);
    zeilenHalten(m_pc, kommnr);
    const QList<Zeile> neu = repl::lesen(
        m_pc, QStringLiteral("ERFASS"), spalten,
        QStringLiteral("kommnr = ? AND (uebergeben IS NULL OR uebergeben = ?) AND lfdnr NOT IN (SELECT lfdnr FROM %1)")
            .arg(kVersand),
        {kommnr, false});
    if (neu.isEmpty()) return;  // nothing new; the guard rolls back

    // Checks on the network before anything is recorded or written there.
    auf(Datenbank::Netz);
    if (m_netz.exec(QStringLiteral("SELECT kommnr FROM PROJEKT WHERE kommnr = ?"), {kommnr}).next() == false)
        throw Stoerung(
            QStringLiteral("Das Projekt „%1“ ist im Netz nicht vorhanden; es wurde nichts übertragen.").arg(kommnr));
    QHash<int, QString> positionen;
    {
        QSqlQuery q = m_netz.exec(QStringLiteral("SELECT lfdnr, posnr FROM POSITION WHERE kommnr = ?"), {kommnr});
        while (q.next()) positionen.insert(q.value(0).toInt(), schluessel(q.value(1)));
    }
    QStringList falsch;
    for (const Zeile& z : neu) {
        const int pos = z.at(iPos).toInt();
        if (pos <= 0) continue;  // supplements and rows without a position
        const auto it = positionen.constFind(pos);
        if (it == positionen.constEnd() || *it != schluessel(z.at(iPosnr)))
            falsch << QStringLiteral("Blatt %1, Pos.Nr. %2 (lfd. Nr. %3)")
                          .arg(schluessel(z.at(iBlatt)), schluessel(z.at(iPosnr)), z.at(iNr).toString());
    }
    if (!falsch.isEmpty())
        throw Stoerung(QStringLiteral("Folgende Zeilen gehören zu keiner Position dieses Projekts im Netz; "
                                      "es wurde nichts übertragen:\n") +
                       falsch.join(QLatin1Char('\n')));

    auf(Datenbank::Notebook);
    const QString nr = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString insert = QStringLiteral("INSERT INTO %1 (versandnr, kommnr, lfdnr) VALUES (?, ?, ?)").arg(kVersand);
    for (const Zeile& z : neu) m_pc.execCached(insert, {nr, kommnr, z.at(iNr)}).finish();
    notebook.commit();
}

// Its rights: sendenBedarf().
Abgleich::Ergebnis Abgleich::notebookNachNetz(const QString& kommnr) {
    VerschiedeneDatenbankenPruefen();
    Ergebnis e;
    const QString erfass = QStringLiteral("ERFASS");
    const QList<data::ColumnDef> spalten = gemeinsameSpalten(erfass);
    const int iNr = spalte(spalten, QStringLiteral("lfdnr"));
    RechtePruefen({{&m_pc, Datenbank::Notebook, sendenBedarf(Datenbank::Notebook, spalten)},
                   {&m_netz, Datenbank::Netz, sendenBedarf(Datenbank::Netz, spalten)}},
                  Vorgang::NotebookNachNetz);
    auf(Datenbank::Notebook);
    anlegen(m_pc, kVersand, kVersandSpalten);
    auf(Datenbank::Netz);
    anlegen(m_netz, kEmpfang, kEmpfangSpalten);

    // The rows not sent yet become a send of their own, recorded durably on
    // the notebook before the network is written.
    versandVormerken(kommnr, spalten);
    schritt(QStringLiteral("vorgemerkt"));

    // Every send of the project that is not confirmed yet: the one just
    // recorded and any whose end was not seen.
    auf(Datenbank::Notebook);
    data::Transaction notebook(m_pc);
    zeilenHalten(m_pc, kommnr);
    QMap<QString, QList<int>> sendungen;
    {
        QSqlQuery q = m_pc.exec(
            QStringLiteral("SELECT versandnr, lfdnr FROM %1 WHERE kommnr = ? ORDER BY lfdnr").arg(kVersand), {kommnr});
        while (q.next()) sendungen[q.value(0).toString()] << q.value(1).toInt();
    }
    if (sendungen.isEmpty()) return e;  // nothing to send; the guard rolls back
    QHash<int, Zeile> zeilen;
    for (const Zeile& z : repl::lesen(m_pc, erfass, spalten,
                                      QStringLiteral("lfdnr IN (SELECT lfdnr FROM %1 WHERE kommnr = ?)").arg(kVersand),
                                      {kommnr}))
        zeilen.insert(z.at(iNr).toInt(), z);
    schritt(QStringLiteral("gelesen"));

    QVariantList markieren;
    {
        QList<data::ColumnDef> ohneNr = spalten;
        ohneNr.removeAt(iNr);
        const int iUebOhne = spalte(ohneNr, QStringLiteral("uebergeben"));
        const QString insert = einfuegenSql(erfass, ohneNr);
        // The send number goes in first: when the network has it already, its
        // rows arrived with it and are only marked. A transaction with that
        // number still open elsewhere (a killed program's) is waited for.
        const QString empfang = QStringLiteral("INSERT INTO %1 (versandnr, kommnr, zeilen) VALUES (?, ?, ?) "
                                               "ON CONFLICT (versandnr) DO NOTHING")
                                    .arg(kEmpfang);
        auf(Datenbank::Netz);
        data::Transaction netz(m_netz);
        data::syncAutoIncSequence(m_netz, erfass, QStringLiteral("lfdnr"));
        for (auto s = sendungen.cbegin(); s != sendungen.cend(); ++s) {
            QList<Zeile> teil;
            for (int nr : s.value())
                if (zeilen.contains(nr)) teil << zeilen.value(nr);
            QSqlQuery& q = m_netz.execCached(empfang, {s.key(), kommnr, teil.size()});
            const bool angekommen = q.numRowsAffected() == 0;
            q.finish();
            if (angekommen) {
                e.vorhanden += teil.size();
            } else {
                for (Zeile z : std::as_const(teil)) {
                    z.removeAt(iNr);
                    z[iUebOhne] = false;
                    m_netz.execCached(insert, z).finish();
                    schritt(QStringLiteral("netzZeile"));
                }
                e.geschrieben += teil.size();
            }
            for (int nr : s.value()) markieren << nr;
        }
        schritt(QStringLiteral("vorNetzCommit"));
        try {
            netz.commit();
        } catch (const data::DbError& f) {
            throw stoerung(
                f, Datenbank::Netz, m_netz.settings(), Vorgang::NotebookNachNetz,
                QStringLiteral("Die Übertragung ins Netz wurde nicht bestätigt; sie kann das Netz trotzdem erreicht "
                               "haben. Die Zeilen sind auf dem Notebook nicht als übergeben gekennzeichnet. Bitte die "
                               "Erfassung im Netz prüfen und „Netz <--- Notebook“ erneut wählen: bereits übertragene "
                               "Zeilen werden dann nur gekennzeichnet."));
        }
        schritt(QStringLiteral("nachNetzCommit"));
    }

    // Exactly the rows of the confirmed sends are marked, and the sends leave
    // the notebook's record.
    const QStringList bestaetigt = sendungen.keys();
    auto markierenSql = [&] {
        for (qsizetype i = 0; i < markieren.size(); i += 500) {
            const QVariantList teil = markieren.mid(i, 500);
            QStringList marken(teil.size(), QStringLiteral("?"));
            QVariantList werte{true};
            werte << teil;
            m_pc.exec(QStringLiteral("UPDATE ERFASS SET uebergeben = ? WHERE lfdnr IN (%1)")
                          .arg(marken.join(QStringLiteral(", "))),
                      werte);
        }
        for (const QString& nr : bestaetigt)
            m_pc.exec(QStringLiteral("DELETE FROM %1 WHERE versandnr = ?").arg(kVersand), {nr});
    };
    try {
        schritt(QStringLiteral("markieren"));
        markierenSql();
        schritt(QStringLiteral("vorNotebookCommit"));
        notebook.commit();
    } catch (const data::DbError& erster) {
        // Once more in a transaction of its own; the rows are on the network.
        try {
            if (m_pc.inTransaction()) m_pc.rollback();
            inTransaktion(m_pc, markierenSql);
        } catch (const data::DbError&) {
            QStringList nr;
            for (const QVariant& v : std::as_const(markieren)) nr << v.toString();
            throw stoerung(
                erster, Datenbank::Notebook, m_pc.settings(), Vorgang::NotebookNachNetz,
                QStringLiteral("Die Zeilen wurden ins Netz übertragen, auf dem Notebook aber nicht als übergeben "
                               "gekennzeichnet (lfd. Nr. %1). Beim nächsten „Netz <--- Notebook“ werden sie nur "
                               "gekennzeichnet, nicht noch einmal übertragen.")
                    .arg(nr.join(QStringLiteral(", "))));
        }
    }
    return e;
}

}  // namespace repl
