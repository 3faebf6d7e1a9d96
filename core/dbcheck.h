#pragma once
// Schema migration: brings a database made by an older version of the
// program to the current layout. Runs at every start; on a database that is
// already up to date it executes nothing.
//
// Every test reads the table's current state from the engine's catalogue,
// whatever the login may use of it. The repairs and the missing stored
// procedures go in one transaction that holds the database's lock for
// changes of its layout: an interrupted migration leaves the old layout and
// is completed by the next start, and of two starts at once the second waits
// and finds the layout done.
#include "platform/data/connection.h"

#include <QString>
#include <QStringList>
#include <functional>

// Told every SQL statement just before it is executed.
using DBCheckProtokoll = std::function<void(const QString& sql)>;

// Migrates the database DatabaseName on the server of `connection`: the
// connection itself when it is on that database, else a connection of its
// own with the same server settings. Ends with InstallSTP (the missing
// stored procedures) where the stored-procedure layer is built in. A login
// that lacks a right the program uses gets data::DbError with every missing
// right and its GRANT line, before anything is changed. Engine failures
// arrive as data::DbError; the layout then stays as it was. Answers what the
// user is to be told in German: a database this program may not write (the
// data layer's write question, asked first) is only checked, never written,
// and told first with what an administrator must do and that the program
// only reads (a repair it would need ends the start with data::WriteRefused;
// a newer build's file is not checked at all); a local database whose
// date-times stay in the older form for now, because the file cannot be
// written (read-only, or in use by another program after the program's wait
// for it).
QStringList DBCheck(data::Connection& connection, const QString& DatabaseName, const DBCheckProtokoll& protokoll = {});

namespace dbcheck {

// Widens a text column to `size` characters on the open connection, keeping
// rows and indexes. PostgreSQL alters the column type; SQLite cannot, so the
// table is rebuilt with the new declared size in one transaction (new table,
// rows copied, old table dropped, new one renamed, indexes and the running
// number's counter restored).
void widenColumn(data::Connection& connection, const QString& table, const QString& column, int size,
                 const DBCheckProtokoll& protokoll = {});

}  // namespace dbcheck
