#include "core/leserolle.h"

#include "platform/data/ddl.h"

#include <QCryptographicHash>
#include <QSqlQuery>

#include <functional>

using data::Connection;

namespace leserolle {
namespace {

const QString kSetConfig = QStringLiteral("pg_catalog.set_config(text, text, boolean)");

// Functions whose effect outlives the statement's transaction: a WAL
// message written at once (not undone by the rollback), and the seed of the
// session's random numbers. They are taken from PUBLIC in the program's
// database; the program itself never calls them.
const QStringList& bleibendeFunktionen() {
    static const QStringList f = {
        QStringLiteral("pg_catalog.pg_logical_emit_message(boolean, text, text)"),
        QStringLiteral("pg_catalog.pg_logical_emit_message(boolean, text, bytea)"),
        QStringLiteral("pg_catalog.setseed(double precision)"),
    };
    return f;
}

// The predefined roles that dump databases keep set_config (pg_dump's first
// call); the reading role is never a member of them.
const QStringList& sicherungsRollen() {
    static const QStringList r = {QStringLiteral("pg_database_owner"), QStringLiteral("pg_read_all_data")};
    return r;
}

// Gives set_config back to the roles that dump databases.
QString sicherungGewaehren() {
    return QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(kSetConfig, sicherungsRollen().join(QStringLiteral(", ")));
}

QString quoted(const QString& name) { return data::quotedIdentifier(name); }

// What the server says of the role and the login, in one reading.
struct Stand {
    QString rolle;
    QString login;
    bool superuser = false;        // the login
    bool rollenAnlegen = false;    // the login may create roles
    bool vorhanden = false;
    QStringList zuViel;            // rights the role must not have
    QStringList mitgliedIn;        // roles the role is a member of
    bool einstellen = false;       // the role may call set_config
    bool loginMitglied = false;    // the login is a member of the role
    bool darf = false;             // the login may SET ROLE to it
    bool tabellenOhne = false;     // a table of the schema it may not read
    QStringList bleibend;          // functions of bleibendeFunktionen() it may call
    bool sicherungOhne = false;    // a role that dumps databases lacks set_config
    bool grenzeSetzen = false;     // the login may set temp_file_limit
};

// The columns of lesen() after the fixed ones: whether the role may call each
// of bleibendeFunktionen(), whether each of sicherungsRollen() may call
// set_config.
QString weitereSpalten() {
    QString spalten;
    for (const QString& f : bleibendeFunktionen())
        spalten += QStringLiteral(", r.oid is not null and has_function_privilege(r.oid, '%1', 'EXECUTE')").arg(f);
    for (const QString& r : sicherungsRollen())
        spalten += QStringLiteral(", has_function_privilege('%1', '%2', 'EXECUTE')").arg(r, kSetConfig);
    return spalten;
}

Stand lesen(Connection& c) {
    Stand s;
    {
        QSqlQuery q = c.exec(QStringLiteral("select current_database(), current_user, rolsuper, rolsuper or rolcreaterole "
                                            "from pg_roles where rolname = current_user"));
        if (!q.next()) throw data::DbError(QStringLiteral("Die Anmeldung ist in der Datenbank nicht bekannt."));
        s.rolle = name(q.value(0).toString());
        s.login = q.value(1).toString();
        s.superuser = q.value(2).toBool();
        s.rollenAnlegen = q.value(3).toBool();
    }
    QSqlQuery q = c.exec(
        QStringLiteral(
            "select r.oid is not null, r.rolsuper, r.rolcreaterole, r.rolcreatedb, r.rolreplication, r.rolbypassrls, "
            "r.rolcanlogin, "
            "(select string_agg(encode(convert_to(g.rolname, 'UTF8'), 'hex'), ',' order by g.rolname) from pg_auth_members m "
            "   join pg_roles g on g.oid = m.roleid where m.member = r.oid), "
            "r.oid is not null and has_function_privilege(r.oid, '%1', 'EXECUTE'), "
            "r.oid is not null and exists(select 1 from pg_auth_members m where m.roleid = r.oid "
            "   and m.member = (select oid from pg_roles where rolname = current_user)), "
            "r.oid is not null and pg_has_role(current_user, r.oid, 'MEMBER'), "
            "r.oid is not null and exists(select 1 from pg_tables t where t.schemaname = 'public' "
            "   and not has_table_privilege(r.oid, format('%I.%I', t.schemaname, t.tablename), 'SELECT')), "
            "has_parameter_privilege('temp_file_limit', 'SET')%2 "
            "from (select ?::name as n) x left join pg_roles r on r.rolname = x.n")
            .arg(kSetConfig, weitereSpalten()),
        {s.rolle});
    q.next();
    s.vorhanden = q.value(0).toBool();
    static const char* const rechte[] = {"SUPERUSER", "CREATEROLE", "CREATEDB", "REPLICATION", "BYPASSRLS", "LOGIN"};
    for (int i = 0; i < 6; ++i)
        if (q.value(1 + i).toBool()) s.zuViel << QLatin1String(rechte[i]);
    // Hex, so that any character of a role's name comes through.
    for (const QString& hex : q.value(7).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        s.mitgliedIn << QString::fromUtf8(QByteArray::fromHex(hex.toLatin1()));
    s.einstellen = q.value(8).toBool();
    s.loginMitglied = q.value(9).toBool();
    s.darf = q.value(10).toBool();
    s.tabellenOhne = q.value(11).toBool();
    s.grenzeSetzen = s.superuser || q.value(12).toBool();
    int spalte = 13;
    for (const QString& f : bleibendeFunktionen())
        if (q.value(spalte++).toBool()) s.bleibend << f;
    for (qsizetype i = 0; i < sicherungsRollen().size(); ++i) s.sicherungOhne = s.sicherungOhne || !q.value(spalte++).toBool();
    return s;
}

}  // namespace

QString name(const QString& datenbank) {
    const QString voll = QStringLiteral("aufmass_lesen_") + datenbank;
    if (voll.toUtf8().size() <= 63) return voll;
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(datenbank.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    QString kurz = voll;
    while (kurz.toUtf8().size() > 63 - 9) kurz.chop(1);
    return kurz + QLatin1Char('_') + hash;
}

namespace {

void einrichtenMit(const Stand& s, const std::function<void(const QString&)>& run) {
    const QString rolle = quoted(s.rolle);
    if (!s.vorhanden) {
        if (!s.rollenAnlegen) return;
        run(QStringLiteral("CREATE ROLE %1 NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT NOREPLICATION NOBYPASSRLS")
                .arg(rolle));
        run(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO %1").arg(rolle));
    }
    if (!s.vorhanden || s.tabellenOhne) run(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(rolle));
    if (!s.superuser && !s.loginMitglied && s.rollenAnlegen)
        run(QStringLiteral("GRANT %1 TO %2").arg(rolle, quoted(s.login)));
    // Only a superuser may take functions of the catalogue from PUBLIC (in
    // this database; the program itself sets its session with SET).
    if (!s.superuser) return;
    // Through set_config a statement could take the login's role again; the
    // roles that dump databases get it back (pg_dump calls it first).
    const bool einstellen = !s.vorhanden || s.einstellen;
    if (einstellen) run(QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC").arg(kSetConfig));
    if (einstellen || s.sicherungOhne)
        run(sicherungGewaehren());
    for (const QString& f : s.vorhanden ? s.bleibend : bleibendeFunktionen())
        run(QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC").arg(f));
}

}  // namespace

namespace {

const QString kPraefix = QStringLiteral("aufmass_lesen_");

// Every grant in this database to a reading role of another database: on
// tables, views and sequences (also on single columns), functions and
// procedures, schemas, and the default privileges of later objects. A copy
// of a database (pg_dump and pg_restore, CREATE DATABASE … TEMPLATE) brings
// its original's along. Read from the catalogue with the role that made each
// grant, since only that role's REVOKE takes it back.
const QString kFremdeGrants = QStringLiteral(
    "select e.art, e.objekt, e.schema, g.rolname, o.rolname, r.rolname from ("
    "  select case c.relkind when 'S' then 'SEQUENCE' else 'TABLE' end as art, "
    "         (pg_identify_object('pg_class'::regclass, c.oid, 0)).identity as objekt, null::text as schema, "
    "         c.relowner as eigner, a.grantor, a.grantee "
    "    from pg_class c, aclexplode(c.relacl) a where c.relacl is not null "
    "  union "
    "  select 'TABLE', (pg_identify_object('pg_class'::regclass, c.oid, 0)).identity, null, c.relowner, a.grantor, a.grantee "
    "    from pg_attribute t join pg_class c on c.oid = t.attrelid, aclexplode(t.attacl) a where t.attacl is not null "
    "  union "
    "  select 'ROUTINE', (pg_identify_object('pg_proc'::regclass, p.oid, 0)).identity, null, p.proowner, a.grantor, "
    "         a.grantee "
    "    from pg_proc p, aclexplode(p.proacl) a where p.proacl is not null "
    "  union "
    "  select 'SCHEMA', quote_ident(n.nspname), null, n.nspowner, a.grantor, a.grantee "
    "    from pg_namespace n, aclexplode(n.nspacl) a where n.nspacl is not null "
    "  union "
    "  select 'DEFAULT', d.defaclobjtype::text, quote_ident(n.nspname), d.defaclrole, a.grantor, a.grantee "
    "    from pg_default_acl d left join pg_namespace n on n.oid = d.defaclnamespace, aclexplode(d.defaclacl) a"
    ") e "
    "join pg_roles r on r.oid = e.grantee join pg_roles g on g.oid = e.grantor join pg_roles o on o.oid = e.eigner "
    "where starts_with(r.rolname, ?) and r.rolname <> ? "
    "order by 1, 2, 3, 6, 4");

// The kinds of pg_default_acl.defaclobjtype as ALTER DEFAULT PRIVILEGES names them.
QString standardArt(const QString& objtype) {
    if (objtype == QLatin1String("r")) return QStringLiteral("TABLES");
    if (objtype == QLatin1String("S")) return QStringLiteral("SEQUENCES");
    if (objtype == QLatin1String("f")) return QStringLiteral("FUNCTIONS");
    if (objtype == QLatin1String("T")) return QStringLiteral("TYPES");
    if (objtype == QLatin1String("n")) return QStringLiteral("SCHEMAS");
    return QString();
}

// Takes from the reading roles of other databases (the roles of the name
// pattern other than this database's `rolle`) everything they were granted in
// this database: two databases on one server never share grants, also when
// one is a copy of the other. Grants to other roles are an administrator's and
// stay, but what a reading role passed on of a grant it held with the grant
// option goes with it. Each grant goes in a transaction of its own, as the
// role that made it; one that cannot be taken is left for the next start.
void fremdeEntziehen(Connection& c, const QString& rolle, const DBCheckProtokoll& protokoll) {
    struct Grant {
        QString art, objekt, schema, grantor, eigner, grantee;
    };
    QList<Grant> grants;
    {
        QSqlQuery q = c.exec(kFremdeGrants, {kPraefix, rolle});
        while (q.next())
            grants << Grant{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
    }
    QStringList getan;
    for (const Grant& g : std::as_const(grants)) {
        QString sql;
        bool alsGeber = false;
        if (g.art == QLatin1String("DEFAULT")) {
            const QString art = standardArt(g.objekt);
            if (art.isEmpty()) continue;
            sql = QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE %1%2 REVOKE ALL ON %3 FROM %4")
                      .arg(quoted(g.eigner),
                           g.schema.isEmpty() ? QString() : QStringLiteral(" IN SCHEMA ") + g.schema, art,
                           quoted(g.grantee));
        } else {
            // CASCADE: what the role passed on with a grant option goes with
            // it (without, the server refuses while such a grant exists).
            sql = QStringLiteral("REVOKE ALL ON %1 %2 FROM %3 CASCADE").arg(g.art, g.objekt, quoted(g.grantee));
            // A superuser revokes as the owner; a grant another role made
            // (with the grant option) only that role can take back.
            alsGeber = g.grantor != g.eigner;
        }
        const QString einmal = (alsGeber ? g.grantor + QLatin1Char('\n') : QString()) + sql;
        if (getan.contains(einmal)) continue;
        getan << einmal;
        try {
            data::Transaction tx(c);
            auto run = [&](const QString& s) {
                if (protokoll) protokoll(s);
                c.exec(s);
            };
            if (alsGeber) run(QStringLiteral("SET LOCAL ROLE %1").arg(quoted(g.grantor)));
            run(sql);
            tx.commit();
        } catch (const data::ConnectionLost&) {
            throw;
        } catch (const data::DbError&) {
        }
    }
}

}  // namespace

void einrichten(Connection& c, const DBCheckProtokoll& protokoll) {
    if (c.engine() != data::Engine::PostgreSQL) return;
    try {
        const Stand s = lesen(c);
        einrichtenMit(s, [&](const QString& sql) {
            if (protokoll) protokoll(sql);
            c.exec(sql);
        });
        // Only a superuser may take grants on objects it does not own.
        if (s.superuser) fremdeEntziehen(c, s.rolle, protokoll);
    } catch (const data::ConnectionLost&) {
        throw;
    } catch (const data::DbError&) {
        // A right the login lacks: the free statement names what is missing.
    }
}

namespace {

// One thing that keeps the free statement from running, with what an
// administrator must run to mend it.
struct Hindernis {
    QString grund;     // "die Anmeldung „…“ darf …"
    QString abhilfe;   // "Ein Administrator muss …" (without the colon)
    QStringList sql;   // the statements, each ended by ";"
};

QStringList entziehen(const QStringList& funktionen) {
    QStringList sql;
    for (const QString& f : funktionen) sql << QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC;").arg(f);
    return sql;
}

}  // namespace

QString mangel(Connection& c) {
    if (c.engine() != data::Engine::PostgreSQL) return QString();
    const Stand s = lesen(c);
    const QString rolle = quoted(s.rolle);
    const QString login = quoted(s.login);
    const QString anfang = QStringLiteral("Die freie Abfrage ist auf diesem Server nicht freigegeben:");
    const QString grenze = QStringLiteral("GRANT SET ON PARAMETER temp_file_limit TO %1;").arg(login);
    if (!s.vorhanden)
        return anfang +
               QStringLiteral(" die Rolle „%1“, unter der sie nur lesen darf, fehlt. Ein Administrator muss das Programm "
                              "einmal mit einer Anmeldung starten, die Rollen anlegen darf, oder die Rolle selbst anlegen:\n"
                              "CREATE ROLE %2 NOLOGIN;\nGRANT SELECT ON ALL TABLES IN SCHEMA public TO %2;\n")
                   .arg(s.rolle, rolle) +
               entziehen(QStringList(kSetConfig) + bleibendeFunktionen()).join(QLatin1Char('\n')) +
               QLatin1Char('\n') + sicherungGewaehren() + QLatin1Char(';') +
               QStringLiteral("\nGRANT %1 TO %2;").arg(rolle, login) + (s.grenzeSetzen ? QString() : QLatin1Char('\n') + grenze);

    // Everything in the way, each with its statements: an administrator
    // mends it all in one go.
    QList<Hindernis> hindernisse;
    QStringList zuViel = s.zuViel;
    QStringList abstellen;
    if (!s.zuViel.isEmpty()) {
        QStringList nein;
        for (const QString& recht : s.zuViel) nein << QStringLiteral("NO") + recht;
        abstellen << QStringLiteral("ALTER ROLE %1 %2;").arg(rolle, nein.join(QLatin1Char(' ')));
    }
    if (!s.mitgliedIn.isEmpty()) {
        zuViel << QStringLiteral("Mitglied in %1").arg(s.mitgliedIn.join(QStringLiteral(", ")));
        for (const QString& g : s.mitgliedIn) abstellen << QStringLiteral("REVOKE %1 FROM %2;").arg(quoted(g), rolle);
    }
    if (!zuViel.isEmpty())
        hindernisse << Hindernis{
            QStringLiteral("die Rolle „%1“ darf mehr als lesen (%2)").arg(s.rolle, zuViel.join(QStringLiteral(", "))),
            QStringLiteral("Ein Administrator muss ihr diese Rechte entziehen"), abstellen};
    if (s.einstellen)
        hindernisse << Hindernis{QStringLiteral("die Rolle „%1“ darf mit set_config ihre Rolle wechseln").arg(s.rolle),
                                 QStringLiteral("Ein Administrator muss das abstellen"),
                                 entziehen({kSetConfig}) << sicherungGewaehren() + QLatin1Char(';')};
    if (!s.bleibend.isEmpty()) {
        QStringList namen;
        for (const QString& f : s.bleibend) namen << f.section(QLatin1Char('.'), 1);
        hindernisse << Hindernis{QStringLiteral("die Rolle „%1“ darf Funktionen aufrufen, deren Wirkung über die Abfrage "
                                                "hinaus bleibt (%2)")
                                     .arg(s.rolle, namen.join(QStringLiteral(", "))),
                                 QStringLiteral("Ein Administrator muss das abstellen"), entziehen(s.bleibend)};
    }
    if (!s.darf)
        hindernisse << Hindernis{QStringLiteral("die Anmeldung „%1“ darf die Rolle „%2“ nicht annehmen").arg(s.login, s.rolle),
                                 QStringLiteral("Ein Administrator muss sie aufnehmen"),
                                 {QStringLiteral("GRANT %1 TO %2;").arg(rolle, login)}};
    if (!s.grenzeSetzen)
        hindernisse << Hindernis{QStringLiteral("die Anmeldung „%1“ darf den Zwischenspeicher der Abfrage auf dem Server "
                                                "nicht begrenzen (temp_file_limit)")
                                     .arg(s.login),
                                 QStringLiteral("Ein Administrator muss es ihr erlauben"), {grenze}};
    if (hindernisse.isEmpty()) return QString();
    if (hindernisse.size() == 1) {
        const Hindernis& h = hindernisse.first();
        return anfang + QLatin1Char(' ') + h.grund + QStringLiteral(". ") + h.abhilfe + QStringLiteral(":\n") +
               h.sql.join(QLatin1Char('\n'));
    }
    QStringList gruende;
    QStringList sql;
    for (const Hindernis& h : std::as_const(hindernisse)) {
        gruende << QStringLiteral("– ") + h.grund;
        sql << h.sql;
    }
    return anfang + QLatin1Char('\n') + gruende.join(QStringLiteral(";\n")) +
           QStringLiteral(".\nEin Administrator muss dafür diese Anweisungen ausführen:\n") + sql.join(QLatin1Char('\n'));
}

}  // namespace leserolle
