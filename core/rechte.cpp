/*
 * Works out which PostgreSQL privileges the login lacks for a Bedarf and turns them into a German
 * message with the GRANT statements an administrator must run. fehlend reads the schema's own
 * rights, lists the schema's tables, asks every table and column right in one query and the
 * sequence rights of each running-number column one by one; each missing item adds one line to
 * Fehlend::was and one statement to Fehlend::sql. programmBedarf builds the needs of the whole
 * program schema, and ProgrammRechtePruefen throws a DbError with the message when anything is
 * missing. Other engines are not checked.
 */
#include "core/rechte.h"

#include "core/schema.h"

#include "platform/data/ddl.h"

#include <QHash>
#include <QMap>
#include <QSqlQuery>

#include <algorithm>

namespace rechte {
namespace {

// The privileges in the order they are named, with their German names.
const QList<std::pair<QString, QString>>& rechtNamen() {
    // This order fixes the order of rights in every text and GRANT, whatever order they were added
    // in.
    static const QList<std::pair<QString, QString>> r{{QStringLiteral("SELECT"), QStringLiteral("Lesen")},
                                                      {QStringLiteral("USAGE"), QStringLiteral("Benutzen")},
                                                      {QStringLiteral("INSERT"), QStringLiteral("Einfügen")},
                                                      {QStringLiteral("UPDATE"), QStringLiteral("Ändern")},
                                                      {QStringLiteral("DELETE"), QStringLiteral("Löschen")},
                                                      {QStringLiteral("CREATE"), QStringLiteral("Tabellen anlegen")}};
    return r;
}

// The privileges in their order; "Lesen, Einfügen (SELECT, INSERT)" and the
// list of a GRANT.
struct Rechte {
    QStringList namen;
    void add(const QString& recht) {
        if (!namen.contains(recht)) namen << recht;
    }
    QStringList geordnet() const {
        QStringList out;
        for (const auto& [recht, deutsch] : rechtNamen())
            if (namen.contains(recht)) out << recht;
        return out;
    }
    QString deutsch() const {
        QStringList d;
        for (const auto& [recht, name] : rechtNamen())
            if (namen.contains(recht)) d << name;
        // For namen {INSERT, SELECT} this gives "Lesen, Einfügen (SELECT, INSERT)"; a right not
        // listed in rechtNamen appears in neither part.
        return d.join(QStringLiteral(", ")) + QStringLiteral(" (") + geordnet().join(QStringLiteral(", ")) +
               QLatin1Char(')');
    }
    QString sql() const { return geordnet().join(QStringLiteral(", ")); }
};

QString inAnfuehrung(const QString& s) { return QStringLiteral("„") + s + QStringLiteral("“"); }

}  // namespace

void Bedarf::nummer(const QString& tabelle, bool setzen) {
    // A table named twice keeps one entry whose setzen is true if any call asked for it; reading
    // lfdnr is always added to the need.
    bool neu = true;
    for (Nummer& n : m_nummern)
        if (n.tabelle == tabelle) {
            n.setzen = n.setzen || setzen;
            neu = false;
        }
    if (neu) m_nummern << Nummer{tabelle, setzen};
    lesen(tabelle, {QStringLiteral("lfdnr")});
}

void Bedarf::recht(const QString& tabelle, const QString& recht, const QStringList& spalten) {
    // Not deduplicated: a right asked twice is asked twice in the query below.
    m_rechte << Recht{tabelle, recht, spalten};
}

Fehlend fehlend(data::Connection& c, const Bedarf& b, bool zusammenfassen) {
    Fehlend f;
    // Other engines have no roles to check and get an empty result.
    if (c.engine() != data::Engine::PostgreSQL) return f;
    QSqlQuery s = c.exec(QStringLiteral("select n.oid, quote_ident(n.nspname), has_schema_privilege(n.oid, 'USAGE'), "
                                        "has_schema_privilege(n.oid, 'CREATE'), current_user "
                                        "from pg_namespace n where n.oid = %1")
                             .arg(data::schemaOidSql()));
    if (!s.next()) return f;  // no schema: every table is missing, which the step names
    const qint64 schemaOid = s.value(0).toLongLong();
    const QString schema = s.value(1).toString();
    const bool benutzen = s.value(2).toBool();
    const bool anlegen = s.value(3).toBool();
    f.login = s.value(4).toString();
    const QString login = data::quotedIdentifier(f.login);
    // The query is dropped so its result is not held open while the next statements run.
    s = QSqlQuery();

    // The tables of the schema, whatever the login may see of them.
    struct Tabelle {
        qint64 oid;
        QString name;  // schema-qualified and quoted as GRANT takes it
    };
    QHash<QString, Tabelle> tabellen;
    {
        // Only ordinary and partitioned tables count; they are keyed by relname, and lookups lower
        // the step's names, so only lowercase catalog names are found.
        QSqlQuery q = c.exec(QStringLiteral("select c.relname, c.oid, format('%I.%I', n.nspname, c.relname) from pg_class c "
                                            "join pg_namespace n on n.oid = c.relnamespace "
                                            "where c.relnamespace = ? and c.relkind in ('r', 'p')"),
                             {schemaOid});
        while (q.next()) tabellen.insert(q.value(0).toString(), Tabelle{q.value(1).toLongLong(), q.value(2).toString()});
    }
    auto tabelle = [&](const QString& name) { return tabellen.constFind(name.toLower()); };

    Rechte schemaRechte;
    if (!benutzen) schemaRechte.add(QStringLiteral("USAGE"));
    QStringList neu;
    for (const QString& t : b.neu())
        if (tabelle(t) == tabellen.constEnd()) neu << t.toUpper();
    // CREATE on the schema is asked only when the step must make a table that does not exist yet.
    if (!neu.isEmpty() && !anlegen) schemaRechte.add(QStringLiteral("CREATE"));
    if (!schemaRechte.namen.isEmpty()) {
        QString was = QStringLiteral("Schema %1: %2").arg(schema, schemaRechte.deutsch());
        if (schemaRechte.namen.contains(QLatin1String("CREATE")))
            was += QStringLiteral(", für %1 %2, die es dort noch nicht gibt")
                       .arg(neu.size() == 1 ? QStringLiteral("die Tabelle") : QStringLiteral("die Tabellen"),
                            neu.join(QStringLiteral(", ")));
        f.was << was;
        f.sql << QStringLiteral("GRANT %1 ON SCHEMA %2 TO %3;").arg(schemaRechte.sql(), schema, login);
    }

    // Every right of the existing tables in one question: granted on the
    // table or, but DELETE, on each column the step uses.
    QList<const Bedarf::Recht*> gefragt;
    QStringList zeilen;
    QVariantList werte;
    for (const Bedarf::Recht& r : b.rechte()) {
        const auto t = tabelle(r.tabelle);
        if (t == tabellen.constEnd()) continue;  // missing (or made by the step itself)
        gefragt << &r;
        // Each row carries its 1-based position in gefragt, so a number returned by the query
        // marks entry nr - 1 as missing.
        zeilen << QStringLiteral("(%1, ?::oid, ?, ?)").arg(gefragt.size());
        werte << t->oid << r.recht << r.spalten.join(QLatin1Char(',')).toLower();
    }
    QList<bool> fehlt(gefragt.size(), false);
    if (!gefragt.isEmpty()) {
        // DELETE is checked on the table alone; any other right counts as missing when some named
        // column of the table lacks it, whether granted on the table or on the column. Named
        // columns the table does not have are ignored.
        QSqlQuery q = c.exec(QStringLiteral("select r.nr from (values %1) as r(nr, tab, recht, spalten) where "
                                            "case when r.recht = 'DELETE' then not has_table_privilege(r.tab, 'DELETE') "
                                            "else exists(select 1 from pg_attribute a where a.attrelid = r.tab "
                                            "and a.attnum > 0 and not a.attisdropped "
                                            "and a.attname = any(string_to_array(r.spalten, ',')) "
                                            "and not has_column_privilege(a.attrelid, a.attnum, r.recht)) end")
                                 .arg(zeilen.join(QStringLiteral(", "))),
                             werte);
        while (q.next()) fehlt[q.value(0).toInt() - 1] = true;
    }
    // Tables in the order the step names them first.
    QStringList reihe;
    QMap<QString, Rechte> tabellenRechte;
    for (qsizetype i = 0; i < gefragt.size(); ++i) {
        if (!fehlt.at(i)) continue;
        const QString name = gefragt.at(i)->tabelle.toUpper();
        // reihe keeps the order in which tables first lack a right; the QMap collects each table's
        // missing rights.
        if (!reihe.contains(name)) reihe << name;
        tabellenRechte[name].add(gefragt.at(i)->recht);
    }
    // Tables that lack the same rights in one line and one GRANT, where asked.
    QList<QStringList> gruppen;
    for (const QString& name : std::as_const(reihe)) {
        // Tables group by their ordered GRANT list; with zusammenfassen false each table stays
        // alone. Two tables both lacking SELECT and INSERT give one line "Tabellen A, B" and one
        // GRANT.
        auto gleich = std::find_if(gruppen.begin(), gruppen.end(), [&](const QStringList& g) {
            return tabellenRechte[g.first()].sql() == tabellenRechte[name].sql();
        });
        if (zusammenfassen && gleich != gruppen.end()) *gleich << name;
        else gruppen << QStringList{name};
    }
    for (const QStringList& g : std::as_const(gruppen)) {
        const Rechte& r = tabellenRechte[g.first()];
        QStringList namen;
        // Every name in a group was found in tabellen, so the lookup yields its quoted,
        // schema-qualified form.
        for (const QString& name : g) namen << tabelle(name)->name;
        f.was << QStringLiteral("%1 %2: %3")
                     .arg(g.size() == 1 ? QStringLiteral("Tabelle") : QStringLiteral("Tabellen"),
                          g.join(QStringLiteral(", ")), r.deutsch());
        f.sql << QStringLiteral("GRANT %1 ON TABLE %2 TO %3;").arg(r.sql(), namen.join(QStringLiteral(", ")), login);
    }

    // The counters of the running numbers (identity or serial columns).
    for (const Bedarf::Nummer& n : b.nummern()) {
        const auto t = tabelle(n.tabelle);
        if (t == tabellen.constEnd()) continue;
        // Finds the sequence that belongs to the table's lfdnr column: dependency kind 'a' links a
        // serial, 'i' an identity column.
        QSqlQuery q = c.exec(QStringLiteral("select format('%I.%I', sn.nspname, s.relname), "
                                            "has_sequence_privilege(s.oid, 'SELECT, USAGE'), "
                                            "has_sequence_privilege(s.oid, 'UPDATE') "
                                            "from pg_depend d join pg_class s on s.oid = d.objid and s.relkind = 'S' "
                                            "join pg_namespace sn on sn.oid = s.relnamespace "
                                            "join pg_attribute a on a.attrelid = d.refobjid and a.attnum = d.refobjsubid "
                                            "where d.classid = 'pg_class'::regclass and d.refclassid = 'pg_class'::regclass "
                                            "and d.refobjid = ?::oid and a.attname = 'lfdnr' and d.deptype in ('a', 'i')"),
                             {t->oid});
        // A table whose lfdnr has no sequence has no counter rights to ask.
        if (!q.next()) continue;
        Rechte r;
        if (!q.value(1).toBool()) r.add(QStringLiteral("SELECT"));
        // UPDATE on the counter is asked only when the need says it is set.
        if (n.setzen && !q.value(2).toBool()) r.add(QStringLiteral("UPDATE"));
        if (r.namen.isEmpty()) continue;
        f.was << QStringLiteral("Zähler der laufenden Nummern von %1 (Sequenz %2): %3")
                     .arg(n.tabelle.toUpper(), q.value(0).toString(), r.deutsch());
        f.sql << QStringLiteral("GRANT %1 ON SEQUENCE %2 TO %3;").arg(r.sql(), q.value(0).toString(), login);
    }
    return f;
}

QString meldung(const Fehlend& f, const QString& datenbank, const data::ServerSettings& s, const QString& wofuer) {
    // The header names the login, the database kind and name, the server and what the rights are
    // for; each missing item follows as one dash line, then the GRANT statements.
    QString block = QStringLiteral("Dem Benutzer %1 fehlen in der %2 %3 auf dem Server %4 diese Rechte %5:\n")
                        .arg(inAnfuehrung(f.login), datenbank, inAnfuehrung(s.databaseName),
                             inAnfuehrung(s.serverName.trimmed()), wofuer);
    for (const QString& w : f.was) block += QStringLiteral("– ") + w + QLatin1Char('\n');
    return block + QStringLiteral("Ein Administrator muss sie in dieser Datenbank gewähren:\n") + f.sql.join(QLatin1Char('\n'));
}

QString neuStarten() { return QStringLiteral("Sobald die Rechte gewährt sind, das Programm neu starten."); }

Bedarf programmBedarf() {
    Bedarf b;
    for (const data::TableDef& t : schema::tables()) {
        // The running number is the engine's: never written by the program.
        QStringList spalten, schreiben;
        // Columns come from schema::effektiv; AutoInc columns are only read, never inserted or
        // updated.
        for (const data::ColumnDef& c : schema::effektiv(t.name).columns) {
            spalten << c.name;
            if (c.type != data::FieldType::AutoInc) schreiben << c.name;
        }
        const QString name = t.name.toUpper();
        b.anlegen(name);
        b.lesen(name, spalten);
        b.einfuegen(name, schreiben);
        b.aendern(name, schreiben);
        b.loeschen(name);
    }
    // The POSITION counter needs SELECT and USAGE only, not UPDATE.
    b.nummer(QStringLiteral("POSITION"), false);
    return b;
}

void ProgrammRechtePruefen(data::Connection& c) {
    if (c.engine() != data::Engine::PostgreSQL) return;
    // Fifteen tables: those that lack the same rights go in one line.
    const Fehlend f = fehlend(c, programmBedarf(), true);
    if (f.leer()) return;
    // The message and the restart hint go out as a DbError; the caller gets no partial result.
    throw data::DbError(meldung(f, QStringLiteral("Datenbank"), c.settings(), QStringLiteral("für dieses Programm")) +
                        QStringLiteral("\n\n") + neuStarten());
}

}  // namespace rechte
