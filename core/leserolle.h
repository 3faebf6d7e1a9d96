#pragma once
// The reading role of a database on the server: the free statement runs
// under it (SET LOCAL ROLE), so that the server itself lets it read the
// program's tables and nothing else, whatever the program's login may.
//
// The role has no login and no right beyond SELECT on the tables of the
// database's schema "public": no superuser, CREATEROLE, CREATEDB,
// REPLICATION or BYPASSRLS, no membership in any role (pg_read_server_files,
// pg_signal_backend, pg_monitor, pg_read_all_data …), and it may not call
// set_config, through which a statement could change its role back to the
// login's, nor the functions whose effect outlives the statement's
// transaction (pg_logical_emit_message writes to the WAL at once; setseed
// changes the session's random numbers). set_config stays with the roles
// that dump databases (pg_database_owner, pg_read_all_data). Roles belong
// to the whole server, so the name carries the database's name: two
// databases on one server never share grants. A copy of a database (a dump
// restored, a database made from it as template) brings its original's
// grants along; the start with a superuser login takes them away.
//
// The local engine has no roles; there an authorizer of the engine guards
// the free statement.
#include "core/dbcheck.h"

#include <QString>

namespace leserolle {

// "aufmass_lesen_<database>" (cut and marked with a hash where the server's
// 63 characters do not suffice).
QString name(const QString& datenbank);

// Creates the role where it is missing and the login may create roles, and
// brings its grants up to date: SELECT on every table of the schema (also on
// tables the login makes later), membership of the login, set_config and the
// functions named above taken from PUBLIC in this database and set_config
// granted to the roles that dump databases (a superuser only). A superuser
// also takes from the reading roles of other databases (the roles of the
// name pattern other than this database's) every grant they hold in this
// database: on tables, sequences, single columns, functions, schemas and the
// default privileges of later objects; grants to other roles stay, but for
// what such a role passed on of a grant it held with the grant option. Does
// nothing, silently, where the login lacks the rights; on a database that is
// already set up it only reads. `protokoll` is told each changing statement.
void einrichten(data::Connection& connection, const DBCheckProtokoll& protokoll = {});

// Empty when the free statement may run under the role on this connection's
// database and the login may bound its temporary files (temp_file_limit);
// else the German reason: everything in the way at once, naming the role and
// the statements an administrator must run.
QString mangel(data::Connection& connection);

}  // namespace leserolle
