#include "core/dbcheck.h"

#include "core/installstp.h"
#include "core/leserolle.h"
#include "core/rechte.h"
#include "core/schema.h"

#include "platform/data/ddl.h"
#include "platform/dbadmin/dbadmin.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <memory>

using data::ColumnDef;
using data::Connection;
using data::Engine;
using data::FieldType;
using data::IndexDef;

namespace {

QSqlQuery run(Connection& c, const DBCheckProtokoll& protokoll, const QString& sql, const QVariantList& values = {}) {
    if (protokoll) protokoll(sql);
    return c.exec(sql, values);
}

QString checked(const QString& name) {
    if (!data::isValidIdentifier(name)) throw data::DbError(QStringLiteral("Ungültiger Name: \"%1\"").arg(name));
    return name;
}

ColumnDef dbl(const QString& name) { return {name, FieldType::Float, 0, false}; }
ColumnDef integer(const QString& name) { return {name, FieldType::Integer, 0, false}; }
ColumnDef txt(const QString& name, int size) { return {name, FieldType::String, size, false}; }
ColumnDef bit(const QString& name) { return {name, FieldType::Boolean, 0, false}; }

// The database for a message: the local engine's file, or the database on
// its server.
QString bezeichnung(const data::ServerSettings& s) {
    if (s.engine() == Engine::SQLite) return QStringLiteral("„%1“").arg(QFileInfo(s.sqliteFile()).absoluteFilePath());
    return QStringLiteral("„%1“ auf dem Server „%2“").arg(s.databaseName, s.serverName.trimmed());
}

class Migration {
public:
    // Every statement of a repair passes the protocol hook: the catalogue read
    // so far is dropped there, so each test sees the table as it is now. A
    // database that may not be written (`schreiben`) is only checked: the
    // first repair it would need is refused before its statement.
    Migration(Connection& c, const DBCheckProtokoll& protokoll, const data::WriteAccess& schreiben)
        : m_c(c), m_schreiben(schreiben), m_log([this, protokoll](const QString& sql) {
              if (!m_schreiben.mayWrite())
                  throw data::WriteRefused(m_schreiben,
                                           QStringLiteral("Die Datenbank %1 muss für diese Version des Programms ergänzt "
                                                          "werden, kann aber nicht beschrieben werden; so kann das Programm "
                                                          "nicht mit ihr arbeiten.")
                                               .arg(bezeichnung(m_c.settings())));
              m_spalten.clear();
              m_indizes.clear();
              if (protokoll) protokoll(sql);
          }) {}

    // What the user is to be told, in German.
    const QStringList& hinweise() const { return m_hinweise; }

    // Whether the layout needs a repair: the checks of run(), which execute
    // nothing.
    bool noetig() {
        m_nurPruefen = true;
        m_noetig = false;
        pruefen();
        m_nurPruefen = false;
        return m_noetig;
    }

    // The checks and their repairs, each check on the catalogue as it is now.
    void run() {
        m_spalten.clear();
        m_indizes.clear();
        pruefen();
    }

    // Date-times the local engine holds in the older form
    // ("2024-03-31T02:30:00.000") get the one form of every other row
    // ("2024-03-31 02:30:00", fractions only when there are some), so that
    // the rows of a day compare, sort and fall into a date range alike. All
    // columns of all tables in one transaction. Done once: the database's
    // user_version then says so, and later starts read no table for it.
    //
    // It never stops a start: a file that cannot be written now (read-only,
    // or still in use by another program after the wait every write of the
    // program has) keeps the older form, which every reading path reads as
    // well; the user is told once, and the next start that can write converts.
    // Two starts at once convert once: the mark and the rows go in one
    // transaction, and the one that comes second finds no row to convert.
    void datumsform() {
        if (m_c.engine() != Engine::SQLite) return;
        {
            QSqlQuery version = m_c.exec(QStringLiteral("PRAGMA user_version"));
            if (version.next() && version.value(0).toInt() >= kEineDatumsform) return;
        }  // no statement may hold the file open: the write below waits for its lock only then
        QString grund;
        // The file system and the engine know whether the file may be written.
        if (!m_schreiben.mayWrite()) {
            grund = schreibgeschuetzt();
        } else {
            try {
                data::Transaction tx(m_c);
                // The mark first: its write takes the file's lock, waiting for
                // it as every write does, before a row is read; nothing can
                // change the rows between reading and rewriting them then.
                m_c.exec(QStringLiteral("PRAGMA user_version = %1").arg(kEineDatumsform));
                for (const auto& [t, c] : alteSpalten())
                    ::run(m_c, m_log,
                          QStringLiteral("UPDATE %1 SET %2 = substr(%2, 1, 10) || ' ' || "
                                         "CASE WHEN substr(%2, 20) = '.000' THEN substr(%2, 12, 8) ELSE substr(%2, 12) "
                                         "END WHERE %3")
                              .arg(t, c, alteForm(c)));
                tx.commit();
                return;
            } catch (const data::WriteRefused&) {
                grund = schreibgeschuetzt();
            } catch (const data::DbError& e) {
                if (!data::isBusy(e, Engine::SQLite)) throw;
                grund = belegt();
            }
        }
        // Nothing in the older form: nothing stays behind, and the mark
        // waits for a start that can write.
        if (alteSpalten().isEmpty()) return;
        m_hinweise << QStringLiteral("Die Datenbank „%1“ enthält noch Datums- und Zeitangaben in einer älteren Form "
                                     "(„2024-03-31T14:30:00.000“ statt „2024-03-31 14:30:00“) und kann jetzt nicht "
                                     "umgestellt werden: %2. Das Programm arbeitet mit der älteren Form weiter; die "
                                     "Umstellung folgt beim nächsten Start, bei dem die Datei beschrieben werden kann.")
                          .arg(QFileInfo(m_c.settings().sqliteFile()).absoluteFilePath(), grund);
    }

private:
    void pruefen() {
        projekt();
        position();
        berechSpalten();
        aufpos();
        berechIndex();
        erfass();
        blatt();
        monteur();
    }

    // Whether a repair is to be made now; while only checking, it is noted.
    bool reparieren() {
        if (!m_nurPruefen) return true;
        m_noetig = true;
        return false;
    }

    // ---- catalogue, read afresh for every test ----

    bool exists(const QString& table) { return data::tableExists(m_c, table); }

    // Size of the column (0 for other types), -1 when the column is missing.
    int column(const QString& table, const QString& name) {
        auto it = m_spalten.find(table);
        if (it == m_spalten.end()) it = m_spalten.insert(table, data::tableColumns(m_c, table));
        for (const data::CatalogColumn& c : *it)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) return c.size;
        return -1;
    }
    bool hasColumn(const QString& table, const QString& name) { return column(table, name) >= 0; }

    const QList<data::CatalogIndex>& indexes(const QString& table) {
        auto it = m_indizes.find(table);
        if (it == m_indizes.end()) it = m_indizes.insert(table, data::tableIndexes(m_c, table));
        return *it;
    }

    // Fields of the table's index; empty when the index is missing.
    QStringList indexFields(const QString& table, const QString& index) {
        const QString physical = data::physicalIndexName(table, index);
        for (const data::CatalogIndex& i : indexes(table))
            if (i.name == physical) return i.fields;
        return {};
    }

    // An index as the migrated layout has it.
    static IndexDef ziel(const QString& table, const QString& index) { return *schema::effektiv(table).index(index); }

    // ---- repairs ----

    void addColumn(const QString& table, const ColumnDef& c) {
        if (!reparieren()) return;
        ::run(m_c, m_log, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(checked(table), data::columnSql(m_c.engine(), c)));
    }

    // Several columns at once: one statement on PostgreSQL, one transaction
    // of single additions on SQLite (which adds one column per statement).
    void addColumns(const QString& table, const QList<ColumnDef>& columns) {
        if (!reparieren()) return;
        if (m_c.engine() == Engine::PostgreSQL) {
            QStringList parts;
            for (const ColumnDef& c : columns) parts << QStringLiteral("ADD COLUMN ") + data::columnSql(m_c.engine(), c);
            ::run(m_c, m_log, QStringLiteral("ALTER TABLE %1 %2").arg(checked(table), parts.join(QStringLiteral(", "))));
            return;
        }
        data::Transaction tx(m_c);
        for (const ColumnDef& c : columns) addColumn(table, c);
        tx.commit();
    }

    // Drops the named indexes (also when one is missing already) and creates
    // the new ones, all or nothing.
    void rebuildIndexes(const QString& table, const QList<IndexDef>& neu) {
        if (!reparieren()) return;
        data::Transaction tx(m_c);
        for (const IndexDef& i : neu)
            ::run(m_c, m_log, QStringLiteral("DROP INDEX IF EXISTS %1").arg(checked(data::physicalIndexName(table, i.name))));
        for (const IndexDef& i : neu) ::run(m_c, m_log, data::createIndexSql(table, i));
        tx.commit();
    }

    // ---- the tables, in the order of the checks ----

    void projekt() {
        const QString t = QStringLiteral("PROJEKT");
        if (!exists(t)) return;
        if (!hasColumn(t, QStringLiteral("zeitfaktor"))) addColumn(t, dbl(QStringLiteral("zeitfaktor")));
        if (!hasColumn(t, QStringLiteral("lock"))) addColumn(t, integer(QStringLiteral("lock")));
        if (!hasColumn(t, QStringLiteral("gaeb_oz"))) addColumn(t, txt(QStringLiteral("gaeb_oz"), 10));
        if (!hasColumn(t, QStringLiteral("pos_oz"))) addColumn(t, bit(QStringLiteral("pos_oz")));
        if (column(t, QStringLiteral("gaeb_oz")) == 10 && reparieren())
            dbcheck::widenColumn(m_c, t, QStringLiteral("gaeb_oz"), 30, m_log);
    }

    void position() {
        const QString t = QStringLiteral("POSITION");
        if (!exists(t)) return;
        if (!hasColumn(t, QStringLiteral("lohnnetto1"))) {
            QList<ColumnDef> cols;
            for (const char* part : {"lohnnetto", "matnetto", "fremdnetto", "gernetto", "sonstnetto"})
                for (int i = 1; i <= 3; ++i) cols << dbl(QLatin1String(part) + QString::number(i));
            addColumns(t, cols);
        }
        if (!hasColumn(t, QStringLiteral("posnr_oz"))) addColumn(t, txt(QStringLiteral("posnr_oz"), 20));
    }

    void berechSpalten() {
        const QString t = QStringLiteral("BERECH");
        if (!exists(t)) return;
        if (!hasColumn(t, QStringLiteral("lfdznr"))) addColumn(t, integer(QStringLiteral("lfdznr")));
    }

    void aufpos() {
        const QString t = QStringLiteral("AUFPOS");
        if (!exists(t)) return;
        if (!hasColumn(t, QStringLiteral("posnr_oz"))) addColumn(t, txt(QStringLiteral("posnr_oz"), 20));
        // The ninth index came last; it is looked up by name, so a table that
        // has it is never given it twice.
        if (indexFields(t, QStringLiteral("IxKommNrlfdposNr")).isEmpty() && reparieren())
            ::run(m_c, m_log, data::createIndexSql(t, ziel(t, QStringLiteral("IxKommNrlfdposNr"))));
        if (indexFields(t, QStringLiteral("IxKommNrBlatt")).size() < 6)
            rebuildIndexes(t, {ziel(t, QStringLiteral("IxKommNrBlatt")), ziel(t, QStringLiteral("IxKommNrRaum")),
                               ziel(t, QStringLiteral("IxKommNrGliedC")), ziel(t, QStringLiteral("IxKommNrGliedD")),
                               ziel(t, QStringLiteral("IxKommNrGliedE"))});
    }

    void berechIndex() {
        const QString t = QStringLiteral("BERECH");
        if (!exists(t)) return;
        if (indexFields(t, QStringLiteral("IxRavezuzPosNr")).size() < 3)
            rebuildIndexes(t, {ziel(t, QStringLiteral("IxRavezuzPosNr"))});
    }

    void erfass() {
        const QString t = QStringLiteral("ERFASS");
        if (!exists(t)) return;
        if (indexFields(t, QStringLiteral("IxBlattnr")).size() < 2)
            rebuildIndexes(t, {ziel(t, QStringLiteral("IxBlattnr"))});
        if (indexFields(t, QStringLiteral("IxKoblanr")).size() < 3)
            rebuildIndexes(t, {ziel(t, QStringLiteral("IxKoblanr"))});
    }

    void blatt() {
        const QString t = QStringLiteral("BLATT");
        if (!exists(t)) return;
        if (!hasColumn(t, QStringLiteral("monteur"))) addColumn(t, txt(QStringLiteral("monteur"), 30));
    }

    void monteur() {
        const QString t = QStringLiteral("MONTEUR");
        if (!exists(t)) return;
        if (column(t, QStringLiteral("name")) == 10 && reparieren())
            dbcheck::widenColumn(m_c, t, QStringLiteral("name"), 30, m_log);
    }

    QString schreibgeschuetzt() const {
        return QStringLiteral("die Datei ist für dieses Programm schreibgeschützt");
    }

    QString belegt() {
        QSqlQuery warten = m_c.exec(QStringLiteral("PRAGMA busy_timeout"));
        const int ms = warten.next() ? warten.value(0).toInt() : 0;
        return QStringLiteral("ein anderes Programm hält sie auch nach %1 Sekunden Warten noch belegt")
            .arg(ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')));
    }

    // A value of the column `c` in the older form.
    static QString alteForm(const QString& c) {
        static const QString alt = QStringLiteral(
            "(length(%1) = 19 AND %1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]') OR "
            "(length(%1) = 23 AND %1 GLOB "
            "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]')");
        return alt.arg(c);
    }

    // The date-time columns that hold a value in the older form.
    QList<std::pair<QString, QString>> alteSpalten() {
        QList<std::pair<QString, QString>> alte;
        for (const QString& t : data::tableNames(m_c)) {
            if (!data::isValidIdentifier(t)) continue;
            for (const data::CatalogColumn& c : data::tableColumns(m_c, t)) {
                if (c.typeName != QLatin1String("timestamp") || !data::isValidIdentifier(c.name)) continue;
                if (m_c.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(t, alteForm(c.name))).next())
                    alte << std::pair(t, c.name);
            }
        }
        return alte;
    }

    // The local engine's user_version from which its date-times are all in
    // the one form.
    static constexpr int kEineDatumsform = 1;
    static_assert(kEineDatumsform <= data::kLocalFileFormat);

    Connection& m_c;
    data::WriteAccess m_schreiben;
    DBCheckProtokoll m_log;
    bool m_nurPruefen = false;  // noetig(): checks only
    bool m_noetig = false;
    QHash<QString, QList<data::CatalogColumn>> m_spalten;  // catalogue since the last statement
    QHash<QString, QList<data::CatalogIndex>> m_indizes;
    QStringList m_hinweise;
};

}  // namespace

namespace dbcheck {

void widenColumn(Connection& c, const QString& table, const QString& column, int size, const DBCheckProtokoll& protokoll) {
    checked(table);
    checked(column);
    c.open();
    const ColumnDef wide = txt(column, size);
    if (c.engine() == Engine::PostgreSQL) {
        run(c, protokoll, QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(table, column, data::columnTypeSql(c.engine(), wide)));
        return;
    }

    // SQLite keeps the declared type as written in the table's CREATE text:
    // the table is made anew from that text with the new size.
    QSqlQuery q = c.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND lower(name) = ?"), {table.toLower()});
    if (!q.next()) throw data::DbError(QStringLiteral("Tabelle %1 nicht vorhanden").arg(table));
    const QString name = q.value(0).toString();
    QString sql = q.value(1).toString();
    q = QSqlQuery();

    const QString temp = checked(name + QStringLiteral("_neu"));
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(\"?)[A-Za-z0-9_]+\\1\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression col(QStringLiteral("([\\s,(])(\"?)%1\\2(\\s+)varchar\\s*\\(\\s*\\d+\\s*\\)").arg(column),
                                 QRegularExpression::CaseInsensitiveOption);
    if (!head.match(sql).hasMatch() || !col.match(sql).hasMatch())
        throw data::DbError(QStringLiteral("Spalte %1.%2 kann nicht verbreitert werden").arg(name, column));
    sql.replace(head, QStringLiteral("CREATE TABLE %1 (").arg(temp));
    sql.replace(col, QStringLiteral("\\1\\2%1\\2\\3varchar(%2)").arg(column).arg(size));

    QStringList columns;
    for (const data::CatalogColumn& cc : data::tableColumns(c, name)) columns << checked(cc.name);
    const QList<data::CatalogIndex> indexes = data::tableIndexes(c, name);

    data::Transaction tx(c);
    // The running number's counter, so that numbers of deleted rows are not given again.
    qint64 seq = -1;
    const bool hasSequence = c.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'")).next();
    if (hasSequence) {
        QSqlQuery s = c.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {name});
        if (s.next()) seq = s.value(0).toLongLong();
    }
    run(c, protokoll, sql);
    const QString list = columns.join(QStringLiteral(", "));
    run(c, protokoll, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(temp, list, name));
    run(c, protokoll, QStringLiteral("DROP TABLE %1").arg(name));
    run(c, protokoll, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(temp, name));
    for (const data::CatalogIndex& i : indexes) {
        QStringList fields;
        for (const QString& f : i.fields) fields << checked(f);
        run(c, protokoll, QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                              .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), checked(i.name), name,
                                   fields.join(QStringLiteral(", "))));
    }
    if (seq >= 0) {
        run(c, protokoll, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {name});
        run(c, protokoll, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, max(?, coalesce((SELECT max(rowid) FROM %1), 0))").arg(name),
            {name, seq});
    }
    tx.commit();
}

}  // namespace dbcheck

QStringList DBCheck(Connection& connection, const QString& DatabaseName, const DBCheckProtokoll& protokoll) {
    std::unique_ptr<Connection> own;
    Connection* c = &connection;
    if (connection.settings().databaseName != DatabaseName) {
        data::ServerSettings s = connection.settings();
        s.databaseName = DatabaseName;
        own = std::make_unique<Connection>(s);
        c = own.get();
    }
    // Opening a missing local database would create an empty file.
    if (c->engine() == Engine::SQLite && !c->isOpen() && !dbadmin::dictionaryPresent(c->settings()))
        throw data::DbError(QStringLiteral("Die Datenbank %1 ist nicht vorhanden.").arg(DatabaseName));
    c->open();
    // Before anything is written, whether it may be: a database that cannot
    // be written is checked without a write, and the user is told once.
    const data::WriteAccess schreiben = c->writeAccess();
    if (!schreiben.mayWrite()) {
        const QString hinweis = schreiben.explanationThen(
            (schreiben.needsAdministrator() ? QStringLiteral("Bis dahin arbeitet das Programm nur lesend")
                                            : QStringLiteral("Das Programm arbeitet deshalb nur lesend")) +
            QStringLiteral(": Projekte lassen sich suchen, aber nicht öffnen, denn das Öffnen sperrt ein Projekt für "
                           "die anderen Arbeitsplätze; gespeichert wird nichts."));
        // A newer build's layout is its own: nothing of this one is checked.
        if (schreiben.obstacle == data::WriteAccess::Obstacle::NewerFormat) return {hinweis};
        Migration migration(*c, protokoll, schreiben);
        migration.run();
        migration.datumsform();
        return QStringList{hinweis} + migration.hinweise();
    }
    // Every right the program uses is named before anything is changed.
    rechte::ProgrammRechtePruefen(*c);
    Migration migration(*c, protokoll, schreiben);
    // Two starts at once change the layout once: under the lock, checked
    // again there; the one that waited finds it done. An up-to-date database
    // is only read, without the lock.
    if (migration.noetig() || !STPFehlend(*c).isEmpty()) {
        data::Transaction tx(*c, data::Connection::Lock::Layout);
        migration.run();
        InstallSTP(*c, protokoll);
        tx.commit();
    }
    migration.datumsform();
    leserolle::einrichten(*c, protokoll);
    return migration.hinweise();

}
