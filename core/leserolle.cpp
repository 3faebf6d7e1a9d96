#include "core/leserolle.h"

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

QString quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

// What the server says of the role and the login, in one reading.
struct Stand {
    QString rolle;
    QString login;
    bool superuser = false;        // the login
    bool rollenAnlegen = false;    // the login may create roles
    bool vorhanden = false;
    QStringList zuViel;            // rights the role must not have
    QString mitgliedIn;            // roles the role is a member of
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
            "(select string_agg(g.rolname, ', ' order by g.rolname) from pg_auth_members m "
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
    s.mitgliedIn = q.value(7).toString();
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

void einrichten(Connection& c, const DBCheckProtokoll& protokoll) {
    if (c.engine() != data::Engine::PostgreSQL) return;
    try {
        einrichtenMit(lesen(c), [&](const QString& sql) {
            if (protokoll) protokoll(sql);
            c.exec(sql);
        });
    } catch (const data::ConnectionLost&) {
        throw;
    } catch (const data::DbError&) {
        // A right the login lacks: the free statement names what is missing.
    }
}

QString mangel(Connection& c) {
    if (c.engine() != data::Engine::PostgreSQL) return QString();
    const Stand s = lesen(c);
    const QString rolle = quoted(s.rolle);
    const QString login = quoted(s.login);
    const QString anfang = QStringLiteral("Die freie Abfrage ist auf diesem Server nicht freigegeben: ");
    auto entziehen = [](const QStringList& funktionen) {
        QString sql;
        for (const QString& f : funktionen) sql += QStringLiteral("\nREVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC;").arg(f);
        return sql;
    };
    const QString grenze = QStringLiteral("\nGRANT SET ON PARAMETER temp_file_limit TO %1;").arg(login);
    if (!s.vorhanden)
        return anfang +
               QStringLiteral("die Rolle „%1“, unter der sie nur lesen darf, fehlt. Ein Administrator muss das Programm "
                              "einmal mit einer Anmeldung starten, die Rollen anlegen darf, oder die Rolle selbst anlegen:\n"
                              "CREATE ROLE %2 NOLOGIN;\nGRANT SELECT ON ALL TABLES IN SCHEMA public TO %2;")
                   .arg(s.rolle, rolle) +
               entziehen(QStringList(kSetConfig) + bleibendeFunktionen()) +
               QLatin1Char('\n') + sicherungGewaehren() + QLatin1Char(';') +
               QStringLiteral("\nGRANT %1 TO %2;").arg(rolle, login) + (s.grenzeSetzen ? QString() : grenze);
    QStringList zuViel = s.zuViel;
    if (!s.mitgliedIn.isEmpty()) zuViel << QStringLiteral("Mitglied in %1").arg(s.mitgliedIn);
    if (!zuViel.isEmpty())
        return anfang + QStringLiteral("die Rolle „%1“ darf mehr als lesen (%2). Ein Administrator muss ihr diese Rechte "
                                       "entziehen.")
                            .arg(s.rolle, zuViel.join(QStringLiteral(", ")));
    if (s.einstellen)
        return anfang + QStringLiteral("die Rolle „%1“ darf mit set_config ihre Rolle wechseln. Ein Administrator muss "
                                       "das abstellen:")
                            .arg(s.rolle) +
               entziehen({kSetConfig}) +
               QLatin1Char('\n') + sicherungGewaehren() + QLatin1Char(';');
    if (!s.bleibend.isEmpty()) {
        QStringList namen;
        for (const QString& f : s.bleibend) namen << f.section(QLatin1Char('.'), 1);
        return anfang + QStringLiteral("die Rolle „%1“ darf Funktionen aufrufen, deren Wirkung über die Abfrage hinaus "
                                       "bleibt (%2). Ein Administrator muss das abstellen:")
                            .arg(s.rolle, namen.join(QStringLiteral(", "))) +
               entziehen(s.bleibend);
    }
    if (!s.darf)
        return anfang + QStringLiteral("die Anmeldung „%1“ darf die Rolle „%2“ nicht annehmen. Ein Administrator muss sie "
                                       "aufnehmen:\nGRANT %3 TO %4;")
                            .arg(s.login, s.rolle, rolle, login);
    if (!s.grenzeSetzen)
        return anfang + QStringLiteral("die Anmeldung „%1“ darf den Zwischenspeicher der Abfrage auf dem Server nicht "
                                       "begrenzen (temp_file_limit). Ein Administrator muss es ihr erlauben:")
                            .arg(s.login) +
               grenze;
    return QString();
}

}  // namespace leserolle
