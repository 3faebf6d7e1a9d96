#include "replication/abgleich.h"

#include "frame/schema.h"
#include "platform/data/ddl.h"
#include "platform/data/field.h"
#include "platform/data/tabledataset.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace repl {
namespace {

using Zeile = QVariantList;

// The columns that both sides have, in the order of the program's layout.
QList<data::ColumnDef> gemeinsameSpalten(data::Connection& a, data::Connection& b, const QString& tabelle) {
    QSet<QString> inA, inB;
    for (const data::CatalogColumn& c : data::tableColumns(a, tabelle)) inA << c.name.toLower();
    for (const data::CatalogColumn& c : data::tableColumns(b, tabelle)) inB << c.name.toLower();
    QList<data::ColumnDef> out;
    for (const data::ColumnDef& c : schema::effektiv(tabelle).columns)
        if (inA.contains(c.name.toLower()) && inB.contains(c.name.toLower())) out << c;
    return out;
}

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

// One value as a text that is equal on both engines for equal values.
QString vergleichsText(const data::ColumnDef& c, const QVariant& v) {
    if (v.isNull()) return QStringLiteral("\x01");
    switch (c.type) {
    case data::FieldType::Float: return QString::number(v.toDouble(), 'g', 17);
    case data::FieldType::Boolean: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case data::FieldType::DateTime: return v.toDateTime().toString(Qt::ISODateWithMs);
    case data::FieldType::Integer:
    case data::FieldType::AutoInc: return QString::number(v.toLongLong());
    default: return v.toString();
    }
}

QString zeilenText(const QList<data::ColumnDef>& spalten, const Zeile& z, const QList<int>& ohne) {
    QStringList teile;
    for (int i = 0; i < spalten.size(); ++i)
        if (!ohne.contains(i)) teile << vergleichsText(spalten.at(i), z.at(i));
    return teile.join(QChar(0x1f));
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

void Abgleich::offenPruefen() const {
    if (!m_pc.isOpen()) throw data::DbError(QStringLiteral("Die Notebook-Datenbank ist nicht geöffnet."));
    if (!m_netz.isOpen())
        throw data::DbError(QStringLiteral("Keine Verbindung zur Netz-Datenbank. Bitte zuerst „Netz - Login“ wählen."));
}

QString DatenbankIdentitaet(data::Connection& c) {
    if (c.engine() == data::Engine::SQLite) {
        const QFileInfo f(c.settings().sqliteFile());
        return QStringLiteral("sqlite:") + (f.exists() ? f.canonicalFilePath() : f.absoluteFilePath());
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
    if (DatenbankIdentitaet(m_netz) == DatenbankIdentitaet(m_pc))
        throw data::DbError(QStringLiteral("Netz und Notebook sind dieselbe Datenbank. Bitte die Einstellungen "
                                           "in der ROVIDOZ.INI prüfen; es wurde nichts kopiert."));
}

Abgleich::Ergebnis Abgleich::NetzNachNotebook(const QString& kommnr) {
    VerschiedeneDatenbankenPruefen();
    Ergebnis e;

    // Read everything from the network first, in one consistent snapshot.
    struct Tabelle {
        QString name;
        QList<data::ColumnDef> spalten;
        QList<Zeile> zeilen;
    };
    QList<Tabelle> tabellen;
    Tabelle monteure;
    {
        data::Transaction lesen(m_netz);
        if (m_netz.engine() == data::Engine::PostgreSQL)
            m_netz.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        for (const QString& t : Stammtabellen()) {
            Tabelle tab{t, gemeinsameSpalten(m_netz, m_pc, t), {}};
            tab.zeilen = repl::lesen(m_netz, t, tab.spalten, QStringLiteral("kommnr = ?"), {kommnr});
            tabellen << tab;
        }
        monteure = {QStringLiteral("MONTEUR"), gemeinsameSpalten(m_netz, m_pc, QStringLiteral("MONTEUR")), {}};
        monteure.zeilen = repl::lesen(m_netz, monteure.name, monteure.spalten, QString(), {});
        lesen.commit();
    }
    if (tabellen.first().zeilen.isEmpty())
        throw data::DbError(QStringLiteral("Das Projekt „%1“ ist im Netz nicht vorhanden.").arg(kommnr));
    schritt(QStringLiteral("gelesen"));

    data::Transaction schreiben(m_pc);
    QStringList kollisionen;
    for (const Tabelle& tab : std::as_const(tabellen)) {
        const int iKomm = spalte(tab.spalten, QStringLiteral("kommnr"));
        const int iNr = spalte(tab.spalten, QStringLiteral("lfdnr"));
        const QString insert = einfuegenSql(tab.name, tab.spalten);

        // What the notebook holds under the numbers (or, for PROJEKT, the
        // project number) that are about to arrive.
        QHash<QString, Zeile> vorhanden;
        QList<data::ColumnDef> pruefSpalten;
        pruefSpalten << data::ColumnDef{QStringLiteral("kommnr"), data::FieldType::String, 0, false};
        if (tab.name == QLatin1String("POSITION"))
            for (const char* f : {"losnr", "titelnr", "posnr"})
                pruefSpalten << data::ColumnDef{QLatin1String(f), data::FieldType::String, 0, false};
        if (iNr >= 0) {
            int lo = INT_MAX, hi = INT_MIN;
            for (const Zeile& z : tab.zeilen) {
                lo = std::min(lo, z.at(iNr).toInt());
                hi = std::max(hi, z.at(iNr).toInt());
            }
            if (!tab.zeilen.isEmpty()) {
                QList<data::ColumnDef> mitNr = pruefSpalten;
                mitNr.prepend(data::ColumnDef{QStringLiteral("lfdnr"), data::FieldType::Integer, 0, false});
                for (const Zeile& z :
                     repl::lesen(m_pc, tab.name, mitNr, QStringLiteral("lfdnr BETWEEN ? AND ?"), {lo, hi}))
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
        throw data::DbError(QStringLiteral("Die laufenden Nummern folgender Datensätze sind auf dem Notebook schon "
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
    for (const QString& t : {QStringLiteral("LOS"), QStringLiteral("TITEL"), QStringLiteral("POSITION"),
                             QStringLiteral("BLATT"), QStringLiteral("RAUM"), QStringLiteral("MONTEUR")})
        data::syncAutoIncSequence(m_pc, t, QStringLiteral("lfdnr"));

    schritt(QStringLiteral("vorCommit"));
    schreiben.commit();
    schritt(QStringLiteral("nachCommit"));
    return e;
}

Abgleich::Ergebnis Abgleich::NotebookNachNetz(const QString& kommnr) {
    VerschiedeneDatenbankenPruefen();
    Ergebnis e;
    const QString erfass = QStringLiteral("ERFASS");
    const QList<data::ColumnDef> spalten = gemeinsameSpalten(m_netz, m_pc, erfass);
    const int iNr = spalte(spalten, QStringLiteral("lfdnr"));
    const int iUeb = spalte(spalten, QStringLiteral("uebergeben"));
    const int iPos = spalte(spalten, QStringLiteral("lfdposnr"));
    const int iPosnr = spalte(spalten, QStringLiteral("posnr"));
    const int iBlatt = spalte(spalten, QStringLiteral("blattnr"));

    // The notebook's rows are held from the first statement on, so nothing
    // changes them between sending and marking.
    data::Transaction notebook(m_pc);
    m_pc.exec(QStringLiteral("UPDATE ERFASS SET uebergeben = uebergeben WHERE kommnr = ?"), {kommnr});
    const QList<Zeile> offen = repl::lesen(m_pc, erfass, spalten,
                                           QStringLiteral("kommnr = ? AND (uebergeben IS NULL OR uebergeben = ?)"),
                                           {kommnr, false});
    if (offen.isEmpty()) return e;  // nothing to send; the guard rolls back

    // Checks on the network before anything is written there.
    if (m_netz.exec(QStringLiteral("SELECT kommnr FROM PROJEKT WHERE kommnr = ?"), {kommnr}).next() == false)
        throw data::DbError(QStringLiteral("Das Projekt „%1“ ist im Netz nicht vorhanden; es wurde nichts übertragen.")
                                .arg(kommnr));
    QHash<int, QString> positionen;
    {
        QSqlQuery q = m_netz.exec(QStringLiteral("SELECT lfdnr, posnr FROM POSITION WHERE kommnr = ?"), {kommnr});
        while (q.next()) positionen.insert(q.value(0).toInt(), schluessel(q.value(1)));
    }
    QStringList falsch;
    for (const Zeile& z : offen) {
        const int pos = z.at(iPos).toInt();
        if (pos <= 0) continue;  // supplements and rows without a position
        const auto it = positionen.constFind(pos);
        if (it == positionen.constEnd() || *it != schluessel(z.at(iPosnr)))
            falsch << QStringLiteral("Blatt %1, Pos.Nr. %2 (lfd. Nr. %3)")
                          .arg(schluessel(z.at(iBlatt)), schluessel(z.at(iPosnr)), z.at(iNr).toString());
    }
    if (!falsch.isEmpty())
        throw data::DbError(QStringLiteral("Folgende Zeilen gehören zu keiner Position dieses Projekts im Netz; "
                                           "es wurde nichts übertragen:\n") +
                            falsch.join(QLatin1Char('\n')));

    // Rows that stand on the network already (an earlier press whose end was
    // not seen) are only marked.
    QHash<QString, int> imNetz;
    for (const Zeile& z : repl::lesen(m_netz, erfass, spalten, QStringLiteral("kommnr = ?"), {kommnr}))
        ++imNetz[zeilenText(spalten, z, {iNr, iUeb})];
    QList<Zeile> senden;
    QVariantList markieren;
    for (const Zeile& z : offen) {
        int& n = imNetz[zeilenText(spalten, z, {iNr, iUeb})];
        if (n > 0) {
            --n;
            ++e.vorhanden;
        } else {
            senden << z;
            ++e.geschrieben;
        }
        markieren << z.at(iNr);
    }
    schritt(QStringLiteral("gelesen"));

    if (!senden.isEmpty()) {
        QList<data::ColumnDef> ohneNr = spalten;
        ohneNr.removeAt(iNr);
        const int iUebOhne = spalte(ohneNr, QStringLiteral("uebergeben"));
        const QString insert = einfuegenSql(erfass, ohneNr);
        data::Transaction netz(m_netz);
        data::syncAutoIncSequence(m_netz, erfass, QStringLiteral("lfdnr"));
        for (Zeile z : std::as_const(senden)) {
            z.removeAt(iNr);
            z[iUebOhne] = false;
            m_netz.execCached(insert, z).finish();
            schritt(QStringLiteral("netzZeile"));
        }
        schritt(QStringLiteral("vorNetzCommit"));
        try {
            netz.commit();
        } catch (const data::DbError& f) {
            throw data::DbError(
                QStringLiteral("Die Übertragung ins Netz wurde nicht bestätigt; sie kann das Netz trotzdem erreicht "
                               "haben. Die Zeilen sind auf dem Notebook nicht als übergeben gekennzeichnet. Bitte die "
                               "Erfassung im Netz prüfen und „Netz <--- Notebook“ erneut wählen: bereits übertragene "
                               "Zeilen werden dann nur gekennzeichnet.\n\n") +
                f.message());
        }
        schritt(QStringLiteral("nachNetzCommit"));
    }

    // Exactly the rows sent or found on the network are marked.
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
            throw data::DbError(
                QStringLiteral("Die Zeilen wurden ins Netz übertragen, auf dem Notebook aber nicht als übergeben "
                               "gekennzeichnet (lfd. Nr. %1). Beim nächsten „Netz <--- Notebook“ werden sie nur "
                               "gekennzeichnet, nicht noch einmal übertragen.\n\n")
                    .arg(nr.join(QStringLiteral(", "))) +
                erster.message());
        }
    }
    return e;
}

}  // namespace repl
