#include "replication/rechte.h"

#include "platform/data/ddl.h"

#include <QMap>
#include <QSqlQuery>

namespace repl {
namespace {

// The schema the program's tables are in: the login's current one, or
// "public" where the login may use no schema of its path (the server then
// has no current schema for it).
const QString kSchema = QStringLiteral("(select oid from pg_namespace where nspname = coalesce(current_schema(), 'public'))");

// The privileges in the order they are named, with their German names.
const QList<std::pair<QString, QString>>& rechtNamen() {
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
        return d.join(QStringLiteral(", ")) + QStringLiteral(" (") + geordnet().join(QStringLiteral(", ")) +
               QLatin1Char(')');
    }
    QString sql() const { return geordnet().join(QStringLiteral(", ")); }
};

// What one side lacks.
struct Fehlend {
    QString login;
    QStringList was;  // "Tabelle ERFASS: Einfügen (INSERT)"
    QStringList sql;  // "GRANT INSERT ON TABLE public.erfass TO "…";"
    bool leer() const { return was.isEmpty(); }
};

Fehlend fehlend(data::Connection& c, const Bedarf& b) {
    Fehlend f;
    QSqlQuery s = c.exec(QStringLiteral("select n.oid, quote_ident(n.nspname), has_schema_privilege(n.oid, 'USAGE'), "
                                        "has_schema_privilege(n.oid, 'CREATE'), current_user "
                                        "from pg_namespace n where n.oid = %1")
                             .arg(kSchema));
    if (!s.next()) return f;  // no schema: every table is missing, which the step names
    const qint64 schemaOid = s.value(0).toLongLong();
    const QString schema = s.value(1).toString();
    const bool benutzen = s.value(2).toBool();
    const bool anlegen = s.value(3).toBool();
    f.login = s.value(4).toString();
    const QString login = data::quotedIdentifier(f.login);
    s = QSqlQuery();

    // The tables of the schema, whatever the login may see of them.
    struct Tabelle {
        qint64 oid;
        QString name;  // schema-qualified and quoted as GRANT takes it
    };
    QHash<QString, Tabelle> tabellen;
    {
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

    // Tables in the order the step names them first.
    QStringList reihe;
    QMap<QString, Rechte> tabellenRechte;
    for (const Bedarf::Recht& r : b.rechte()) {
        const auto t = tabelle(r.tabelle);
        if (t == tabellen.constEnd()) continue;  // missing (or made by the step itself)
        bool fehlt;
        if (r.recht == QLatin1String("DELETE")) {
            QSqlQuery q = c.exec(QStringLiteral("select has_table_privilege(?::oid, 'DELETE')"), {t->oid});
            fehlt = q.next() && !q.value(0).toBool();
        } else {
            // Granted on the table or on each column the step uses.
            QSqlQuery q = c.exec(QStringLiteral("select count(*) from pg_attribute a where a.attrelid = ?::oid "
                                                "and a.attnum > 0 and not a.attisdropped "
                                                "and a.attname = any(string_to_array(?, ',')) "
                                                "and not has_column_privilege(a.attrelid, a.attnum, ?)"),
                                 {t->oid, r.spalten.join(QLatin1Char(',')).toLower(), r.recht});
            fehlt = q.next() && q.value(0).toInt() > 0;
        }
        if (!fehlt) continue;
        const QString name = r.tabelle.toUpper();
        if (!reihe.contains(name)) reihe << name;
        tabellenRechte[name].add(r.recht);
    }
    for (const QString& name : std::as_const(reihe)) {
        const Rechte& r = tabellenRechte[name];
        f.was << QStringLiteral("Tabelle %1: %2").arg(name, r.deutsch());
        f.sql << QStringLiteral("GRANT %1 ON TABLE %2 TO %3;").arg(r.sql(), tabelle(name)->name, login);
    }

    // The counters of the running numbers (identity or serial columns).
    for (const QString& n : b.nummern()) {
        const auto t = tabelle(n);
        if (t == tabellen.constEnd()) continue;
        QSqlQuery q = c.exec(QStringLiteral("select format('%I.%I', sn.nspname, s.relname), "
                                            "has_sequence_privilege(s.oid, 'SELECT, USAGE'), "
                                            "has_sequence_privilege(s.oid, 'UPDATE') "
                                            "from pg_depend d join pg_class s on s.oid = d.objid and s.relkind = 'S' "
                                            "join pg_namespace sn on sn.oid = s.relnamespace "
                                            "join pg_attribute a on a.attrelid = d.refobjid and a.attnum = d.refobjsubid "
                                            "where d.classid = 'pg_class'::regclass and d.refclassid = 'pg_class'::regclass "
                                            "and d.refobjid = ?::oid and a.attname = 'lfdnr' and d.deptype in ('a', 'i')"),
                             {t->oid});
        if (!q.next()) continue;
        Rechte r;
        if (!q.value(1).toBool()) r.add(QStringLiteral("SELECT"));
        if (!q.value(2).toBool()) r.add(QStringLiteral("UPDATE"));
        if (r.namen.isEmpty()) continue;
        f.was << QStringLiteral("Zähler der laufenden Nummern von %1 (Sequenz %2): %3")
                     .arg(n.toUpper(), q.value(0).toString(), r.deutsch());
        f.sql << QStringLiteral("GRANT %1 ON SEQUENCE %2 TO %3;").arg(r.sql(), q.value(0).toString(), login);
    }
    return f;
}

// What the step is, as the message names it.
QString wofuer(Vorgang vorgang) {
    switch (vorgang) {
    case Vorgang::NetzNachNotebook:
        return QStringLiteral("für „Netz ---> Notebook“");
    case Vorgang::NotebookNachNetz:
        return QStringLiteral("für „Netz <--- Notebook“");
    default:
        return QStringLiteral("zum Anzeigen der Tabellen");
    }
}

QString danach(Vorgang vorgang) {
    switch (vorgang) {
    case Vorgang::NetzNachNotebook:
        return QStringLiteral("Es wurde nichts kopiert. Sobald die Rechte gewährt sind, „Netz ---> Notebook“ erneut "
                              "wählen.");
    case Vorgang::NotebookNachNetz:
        return QStringLiteral("Es wurde nichts übertragen. Sobald die Rechte gewährt sind, „Netz <--- Notebook“ erneut "
                              "wählen.");
    case Vorgang::Start:
        return QStringLiteral("Sobald die Rechte gewährt sind, das Programm neu starten.");
    default:
        return QStringLiteral("Sobald die Rechte gewährt sind, erneut „Netz - Login“ wählen.");
    }
}

}  // namespace

void Bedarf::nummer(const QString& tabelle) {
    if (!m_nummern.contains(tabelle)) m_nummern << tabelle;
    lesen(tabelle, {QStringLiteral("lfdnr")});
}

void Bedarf::recht(const QString& tabelle, const QString& recht, const QStringList& spalten) {
    m_rechte << Recht{tabelle, recht, spalten};
}

bool TabelleVorhanden(data::Connection& c, const QString& tabelle) {
    if (c.engine() != data::Engine::PostgreSQL) return data::tableExists(c, tabelle);
    return c.exec(QStringLiteral("select 1 from pg_class where relnamespace = %1 and relname = ? and relkind in ('r', 'p')")
                      .arg(kSchema),
                  {tabelle.toLower()})
        .next();
}

QStringList Spalten(data::Connection& c, const QString& tabelle) {
    QStringList out;
    if (c.engine() != data::Engine::PostgreSQL) {
        for (const data::CatalogColumn& s : data::tableColumns(c, tabelle)) out << s.name.toLower();
        return out;
    }
    QSqlQuery q = c.exec(QStringLiteral("select a.attname from pg_attribute a join pg_class c on c.oid = a.attrelid "
                                        "where c.relnamespace = %1 and c.relname = ? and c.relkind in ('r', 'p') "
                                        "and a.attnum > 0 and not a.attisdropped order by a.attnum")
                             .arg(kSchema),
                         {tabelle.toLower()});
    while (q.next()) out << q.value(0).toString().toLower();
    return out;
}

void RechtePruefen(const QList<Rechtebedarf>& seiten, Vorgang vorgang) {
    QStringList bloecke;
    std::optional<Datenbank> betroffen;
    int anzahl = 0;
    for (const Rechtebedarf& s : seiten) {
        if (!s.verbindung || s.verbindung->engine() != data::Engine::PostgreSQL) continue;
        Fehlend f;
        try {
            f = fehlend(*s.verbindung, s.bedarf);
        } catch (const Stoerung&) {
            throw;
        } catch (const data::DbError& e) {
            throw stoerung(e, s.seite, s.verbindung->settings(), vorgang);
        }
        if (f.leer()) continue;
        const data::ServerSettings& e = s.verbindung->settings();
        QString block = QStringLiteral("Dem Benutzer %1 fehlen in der %2 %3 auf dem Server %4 diese Rechte %5:\n")
                            .arg(inAnfuehrung(f.login), datenbankName(s.seite), inAnfuehrung(e.databaseName),
                                 inAnfuehrung(e.serverName.trimmed()), wofuer(vorgang));
        for (const QString& w : std::as_const(f.was)) block += QStringLiteral("– ") + w + QLatin1Char('\n');
        block += QStringLiteral("Ein Administrator muss sie in dieser Datenbank gewähren:\n") + f.sql.join(QLatin1Char('\n'));
        bloecke << block;
        betroffen = s.seite;
        ++anzahl;
    }
    if (bloecke.isEmpty()) return;
    throw Stoerung(bloecke.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n") + danach(vorgang),
                   Stoerung::Ursache::FehlendeRechte, anzahl == 1 ? betroffen : std::nullopt);
}

}  // namespace repl
