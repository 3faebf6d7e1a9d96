#include "core/leserolle.h"

#include <QCryptographicHash>
#include <QSqlQuery>

#include <functional>

using data::Connection;

namespace leserolle {
namespace {

const QString kSetConfig = QStringLiteral("pg_catalog.set_config(text, text, boolean)");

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
};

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
            "   and not has_table_privilege(r.oid, format('%I.%I', t.schemaname, t.tablename), 'SELECT')) "
            "from (select ?::name as n) x left join pg_roles r on r.rolname = x.n")
            .arg(kSetConfig),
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
    // Through set_config a statement could take the login's role again. Only
    // a superuser may take it from PUBLIC (in this database; the program
    // itself sets its session with SET).
    if ((!s.vorhanden || s.einstellen) && s.superuser)
        run(QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC").arg(kSetConfig));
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
    const QString anfang = QStringLiteral("Die freie Abfrage ist auf diesem Server nicht freigegeben: ");
    if (!s.vorhanden)
        return anfang +
               QStringLiteral("die Rolle „%1“, unter der sie nur lesen darf, fehlt. Ein Administrator muss das Programm "
                              "einmal mit einer Anmeldung starten, die Rollen anlegen darf, oder die Rolle selbst anlegen:\n"
                              "CREATE ROLE %2 NOLOGIN;\nGRANT SELECT ON ALL TABLES IN SCHEMA public TO %2;\n"
                              "REVOKE EXECUTE ON FUNCTION %3 FROM PUBLIC;\nGRANT %2 TO %4;")
                   .arg(s.rolle, rolle, kSetConfig, quoted(s.login));
    QStringList zuViel = s.zuViel;
    if (!s.mitgliedIn.isEmpty()) zuViel << QStringLiteral("Mitglied in %1").arg(s.mitgliedIn);
    if (!zuViel.isEmpty())
        return anfang + QStringLiteral("die Rolle „%1“ darf mehr als lesen (%2). Ein Administrator muss ihr diese Rechte "
                                       "entziehen.")
                            .arg(s.rolle, zuViel.join(QStringLiteral(", ")));
    if (s.einstellen)
        return anfang + QStringLiteral("die Rolle „%1“ darf mit set_config ihre Rolle wechseln. Ein Administrator muss "
                                       "das abstellen:\nREVOKE EXECUTE ON FUNCTION %2 FROM PUBLIC;")
                            .arg(s.rolle, kSetConfig);
    if (!s.darf)
        return anfang + QStringLiteral("die Anmeldung „%1“ darf die Rolle „%2“ nicht annehmen. Ein Administrator muss sie "
                                       "aufnehmen:\nGRANT %3 TO %4;")
                            .arg(s.login, s.rolle, rolle, quoted(s.login));
    return QString();
}

}  // namespace leserolle
