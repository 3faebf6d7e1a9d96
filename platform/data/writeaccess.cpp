// The write question: may a connection write into its database, and when it
// may not, why, told in German with what an administrator must do.
#include "platform/data/connection.h"
#include "platform/data/ddl.h"

#include "platform/data/engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {
namespace {

// Wraps a name, path or value in German quotation marks for the explanation texts.
QString inQuotes(const QString& s) { return QStringLiteral("„") + s + QStringLiteral("“"); }

// A path or name for a shell command: in single quotes.
QString shellWord(const QString& s) {
    // Each single quote becomes '\'' (close the quotes, an escaped quote, reopen them), so a path
    // such as /srv/O'Neil comes out as '/srv/O'\''Neil' and pastes as one shell word.
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

// The name of the user with this id; when the lookup fails or finds no entry, the number itself is
// given, for example "1000".
QString userName(uid_t uid) {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found) return QString::fromLocal8Bit(pw.pw_name);
    return QString::number(uid);
}

// The name of the group with this id; when the lookup fails or finds no entry, the number itself
// is given.
QString groupName(gid_t gid) {
    struct group gr {};
    struct group* found = nullptr;
    char buffer[4096];
    if (::getgrgid_r(gid, &gr, buffer, sizeof buffer, &found) == 0 && found) return QString::fromLocal8Bit(gr.gr_name);
    return QString::number(gid);
}

// "rw-r--r--"
QString modeText(uint mode) {
    QString t;
    // The shifts 6, 3 and 0 take the owner, group and other triplets in turn; 4u << 6 is 0400, the
    // owner's read bit. Example: 0644 gives "rw-r--r--". Bits above the nine are not shown.
    for (int shift = 6; shift >= 0; shift -= 3) {
        t += mode & (4u << shift) ? QLatin1Char('r') : QLatin1Char('-');
        t += mode & (2u << shift) ? QLatin1Char('w') : QLatin1Char('-');
        t += mode & (1u << shift) ? QLatin1Char('x') : QLatin1Char('-');
    }
    return t;
}

// A field of /proc/self/mountinfo with its escapes ("\040" for a blank) read.
QString mountField(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape is a backslash and three octal digits, read as one byte: "\040" is octal 40,
        // 32, a blank. The condition needs all three digits inside the field; a backslash nearer
        // the end is copied as it is.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            out += char(field.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            out += field.at(i);
        }
    }
    // The bytes are turned into a path with the file-name encoding of the system.
    return QFile::decodeName(out);
}

// The mount point of the file system that holds `path`: the longest one that
// contains it (the last of equal ones, which covers the others).
QString mountPointOf(const QString& path) {
    // The canonical path resolves links and is empty for a path that does not exist; then the
    // cleaned path text is compared instead.
    const QString p = QFileInfo(path).canonicalFilePath().isEmpty() ? QDir::cleanPath(path) : QFileInfo(path).canonicalFilePath();
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly)) return QString();
    QString best;
    // The mount point is the fifth blank-separated field of a mountinfo line; the empty line after
    // the last newline has fewer fields and is skipped.
    for (const QByteArray& line : info.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5) continue;
        const QString mp = mountField(fields.at(4));
        // The slash is appended before the prefix test so that a mount point /data does not claim
        // /database/x; "/" contains every path.
        const bool contains = mp == QLatin1String("/") || p == mp || p.startsWith(mp + QLatin1Char('/'));
        // With >=, a later mount point equal to an earlier one replaces it. The result is empty
        // when mountinfo cannot be read.
        if (contains && mp.size() >= best.size()) best = mp;
    }
    return best;
}

// The obstacle of a path that the file system refused to write with `err`.
WriteAccess refusedPath(WriteAccess w, const QString& path, int err, WriteAccess::Obstacle kind) {
    // Fills in the effective user, the path and the errno. Owner, group and mode are read only
    // when stat succeeds; the mask keeps the permission and special bits and drops the file type.
    w.user = userName(::geteuid());
    w.path = path;
    w.error = err;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        w.owner = userName(st.st_uid);
        w.group = groupName(st.st_gid);
        w.mode = st.st_mode & 07777;
    }
    // A read-only file system wins over the caller's kind, whatever path was refused, and its
    // mount point is looked up for the remount command.
    if (err == EROFS) {
        w.obstacle = WriteAccess::Obstacle::ReadOnlyMount;
        w.mountPoint = mountPointOf(path);
    } else {
        w.obstacle = kind;
    }
    return w;
}

// Whether this program's effective user may do `what` (W_OK, X_OK) on
// `path`: 0, or the file system's errno.
int accessError(const QString& path, int what) {
    // AT_EACCESS checks with the effective user and group, as the engine will open the file; errno
    // is read at once after the failing call.
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), what, AT_EACCESS) == 0 ? 0 : errno;
}

// "Ein Administrator muss …", the commands on lines of their own.
QString withCommands(const QString& sentence, const QStringList& commands) {
    // With no command to give, the sentence just ends; otherwise each command stands on its own
    // line, which explanationThen relies on when it adds the next text.
    if (commands.isEmpty()) return sentence + QLatin1Char('.');
    return sentence + QStringLiteral(", zum Beispiel:\n") + commands.join(QLatin1Char('\n'));
}

// Owner and mode of `path` as they are, and what an administrator runs to
// give `user` the right: the owner changed where another one has it, the
// owner's bits `needed` (S_IRWXU …) added where they lack.
QString permissionText(const WriteAccess& w, const QString& subject, const QString& right, uint needed,
                       const QString& chmod) {
    // The mode is printed as four octal digits and as letters, for example 0755 and "rwxr-xr-x".
    QString text = subject + QStringLiteral(" gehört dem Benutzer %1 und der Gruppe %2 und hat die Rechte %3 (%4). ")
                                 .arg(inQuotes(w.owner), inQuotes(w.group),
                                      QStringLiteral("%1").arg(w.mode, 4, 8, QLatin1Char('0')), modeText(w.mode));
    QStringList commands;
    // chown is proposed only when another user owns the path; chmod only when an owner bit in
    // `needed` is missing. Example: a folder with 0555 and needed S_IRWXU (0700): 0555 & 0700 is
    // 0500, not 0700, so "chmod u+rwx" is given. With neither, the sentence ends with a period.
    if (w.owner != w.user) commands << QStringLiteral("chown %1 %2").arg(shellWord(w.user), shellWord(w.path));
    if ((w.mode & needed) != needed) commands << QStringLiteral("chmod %1 %2").arg(chmod, shellWord(w.path));
    return text + withCommands(QStringLiteral("Ein Administrator muss dem Benutzer %1 %2 geben").arg(inQuotes(w.user), right),
                               commands);
}

// A path marked unchangeable: what an administrator runs. `between` stands
// before that.
QString attributeText(const WriteAccess& w, const QString& between = QString()) {
    // EPERM on a path is explained as the immutable or append-only attribute; chattr -i -a removes
    // both. `between` goes between the two sentences.
    return QStringLiteral("ist gegen jede Änderung geschützt (Dateiattribut „unveränderlich“ oder „nur anhängen“).") +
           between + QStringLiteral(" Ein Administrator muss diesen Schutz aufheben:\nchattr -i -a %1").arg(shellWord(w.path));
}

// The system's message for the errno, in the local encoding.
QString osText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Why the companions of the database need the folder.
const QString kBeiDerDatei =
    QStringLiteral("Die Datenbank legt dort neben ihrer Datei eigene Hilfsdateien an, auch zum Lesen.");

// EPERM gives the attribute text, EACCES the owner and rights with all three owner bits needed
// (writing and searching the folder to create files), any other errno the system message and a
// general instruction. Every case tells why the folder matters.
QString folderText(const WriteAccess& w) {
    const QString ordner = inQuotes(w.path);
    const QString benutzer = inQuotes(w.user);
    if (w.error == EPERM)
        return QStringLiteral("Im Datenordner %1 können keine Dateien angelegt werden: der Ordner ").arg(ordner) +
               attributeText(w, QLatin1Char(' ') + kBeiDerDatei);
    if (w.error == EACCES)
        return QStringLiteral("Im Datenordner %1 darf der Benutzer %2 keine Dateien anlegen. %3 ").arg(ordner, benutzer, kBeiDerDatei) +
               permissionText(w, QStringLiteral("Der Ordner"), QStringLiteral("das Schreibrecht auf den Ordner"), S_IRWXU,
                              QStringLiteral("u+rwx"));
    return QStringLiteral("Im Datenordner %1 kann der Benutzer %2 keine Dateien anlegen (Betriebssystem: %3). %4 Ein "
                          "Administrator muss prüfen, was das Anlegen verhindert.")
        .arg(ordner, benutzer, osText(w.error), kBeiDerDatei);
}

// The wording names the main file or a companion by the `companion` flag; a file needs only the
// owner's read and write bits.
QString fileText(const WriteAccess& w) {
    const QString datei = (w.companion ? QStringLiteral("Die Hilfsdatei %1 der Datenbank") : QStringLiteral("Die Datenbankdatei %1"))
                              .arg(inQuotes(w.path));
    const QString benutzer = inQuotes(w.user);
    if (w.error == EPERM) return datei + QStringLiteral(" darf nicht beschrieben werden: sie ") + attributeText(w);
    if (w.error == EACCES)
        return datei + QStringLiteral(" darf der Benutzer %1 nicht beschreiben. ").arg(benutzer) +
               permissionText(w, QStringLiteral("Sie"), QStringLiteral("das Schreibrecht auf die Datei"), S_IRUSR | S_IWUSR,
                              QStringLiteral("u+rw"));
    return datei + QStringLiteral(" kann der Benutzer %1 nicht beschreiben (Betriebssystem: %2). Ein Administrator muss "
                                  "prüfen, was das Schreiben verhindert.")
                       .arg(benutzer, osText(w.error));
}

// Whether the path is the folder or a file is asked of the file system again here; the remount
// command is given only when a mount point was found.
QString mountText(const WriteAccess& w) {
    const bool ordner = QFileInfo(w.path).isDir();
    QString text = ordner ? QStringLiteral("Der Datenordner %1").arg(inQuotes(w.path))
                          : (w.companion ? QStringLiteral("Die Hilfsdatei %1 der Datenbank")
                                         : QStringLiteral("Die Datenbankdatei %1"))
                                .arg(inQuotes(w.path));
    text += QStringLiteral(" liegt auf einem Dateisystem, das nur zum Lesen eingehängt ist");
    if (!w.mountPoint.isEmpty()) text += QStringLiteral(" (Einhängepunkt %1)").arg(inQuotes(w.mountPoint));
    text += QStringLiteral("; dort kann der Benutzer %1 nichts schreiben.").arg(inQuotes(w.user));
    if (ordner) text += QLatin1Char(' ') + kBeiDerDatei;
    text += QStringLiteral(" Ein Administrator muss es zum Schreiben einhängen");
    if (w.mountPoint.isEmpty()) return text + QLatin1Char('.');
    return text + QStringLiteral(", zum Beispiel:\nmount -o remount,rw %1").arg(shellWord(w.mountPoint));
}

// `source` tells where default_transaction_read_only was set: on the database, the role, the role
// within the database, or otherwise in the server's configuration. Each gets the statement that
// turns it off at that place; the configuration case also reloads the configuration so that the
// change takes hold.
QString serverDefaultText(const WriteAccess& w) {
    const QString aufheben = QStringLiteral(" Ein Administrator muss das aufheben:\n");
    const QString nurLesen = QStringLiteral("so eingestellt, dass jede Sitzung nur lesen darf (default_transaction_read_only).");
    if (w.source == QLatin1String("database"))
        return QStringLiteral("Die Datenbank %1 auf dem Server %2 ist ").arg(inQuotes(w.database), inQuotes(w.server)) + nurLesen +
               aufheben + QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = off;").arg(quotedIdentifier(w.database));
    if (w.source == QLatin1String("user"))
        return QStringLiteral("Die Anmeldung %1 ist auf dem Server %2 ").arg(inQuotes(w.user), inQuotes(w.server)) + nurLesen +
               aufheben + QStringLiteral("ALTER ROLE %1 SET default_transaction_read_only = off;").arg(quotedIdentifier(w.user));
    if (w.source == QLatin1String("database user"))
        return QStringLiteral("Die Anmeldung %1 ist in der Datenbank %2 auf dem Server %3 ")
                   .arg(inQuotes(w.user), inQuotes(w.database), inQuotes(w.server)) +
               nurLesen + aufheben +
               QStringLiteral("ALTER ROLE %1 IN DATABASE %2 SET default_transaction_read_only = off;")
                   .arg(quotedIdentifier(w.user), quotedIdentifier(w.database));
    return QStringLiteral("Der Server %1 ist in seiner Konfiguration ").arg(inQuotes(w.server)) + nurLesen + aufheben +
           QStringLiteral("ALTER SYSTEM SET default_transaction_read_only = off;\nSELECT pg_reload_conf();");
}

}  // namespace

// Empty when nothing stands in the way; each obstacle has its own German text, built from the
// fields that its check filled in.
QString WriteAccess::explanation() const {
    switch (obstacle) {
    case Obstacle::None:
        return QString();
    case Obstacle::FolderNotWritable:
        return folderText(*this);
    case Obstacle::FileNotWritable:
        return fileText(*this);
    case Obstacle::ReadOnlyMount:
        return mountText(*this);
    case Obstacle::OpenedReadOnly:
        return QStringLiteral("Die Datenbankdatei %1 war beim Öffnen für den Benutzer %2 schreibgeschützt und ist deshalb "
                              "nur zum Lesen geöffnet. Ist der Schreibschutz inzwischen aufgehoben, kann sie erst nach "
                              "einem neuen Öffnen beschrieben werden.")
            .arg(inQuotes(database), inQuotes(user));
    case Obstacle::ReadingConnection:
        if (engine == Engine::SQLite)
            return QStringLiteral("Die Verbindung zur Datenbank %1 ist nur zum Lesen geöffnet.").arg(inQuotes(database));
        return QStringLiteral("Die Verbindung zur Datenbank %1 auf dem Server %2 darf nur lesen (transaction_read_only).")
            .arg(inQuotes(database), inQuotes(server));
    case Obstacle::ReadOnlyDefault:
        return serverDefaultText(*this);
    case Obstacle::NewerFormat:
        return QStringLiteral("Die Datenbank %1 stammt von einer neueren Version des Programms (Dateiformat %2; diese "
                              "Version schreibt Format %3). Diese Version liest sie nur und schreibt nichts hinein; zum "
                              "Arbeiten mit ihr muss ein Administrator die neuere Version des Programms installieren.")
            .arg(inQuotes(database), QString::number(fileFormat), QString::number(kLocalFileFormat));
    case Obstacle::Standby:
        return QStringLiteral("Der Server %1 ist ein Bereitschaftsserver (Standby) und lässt nur Lesen zu; die Datenbank %2 "
                              "kann nur auf seinem Hauptserver beschrieben werden. Ein Administrator muss den Hauptserver "
                              "nennen, der dann als Server eingestellt wird.")
            .arg(inQuotes(server), inQuotes(database));
    }
    // Reached only for a value outside the enumeration.
    return QString();
}

// After a text that ends in command lines, `next` starts on a line of its own so it is not read as
// part of a command; otherwise a blank joins them.
QString WriteAccess::explanationThen(const QString& next) const {
    const QString text = explanation();
    return text + (text.contains(QLatin1Char('\n')) ? QStringLiteral("\n") : QStringLiteral(" ")) + next;
}

// Only SQLite is checked here; for any other engine the result carries nothing but the engine. The
// folder is checked first, for writing and searching, because the engine creates its companion
// files there.
WriteAccess localWriteAccess(const ServerSettings& settings) {
    WriteAccess w;
    w.engine = settings.engine();
    if (w.engine != Engine::SQLite) return w;
    const QString file = QFileInfo(settings.sqliteFile()).absoluteFilePath();
    w.database = file;
    // The folder: the engine makes its companion files there.
    const QString folder = QFileInfo(file).absolutePath();
    if (const int err = accessError(folder, W_OK | X_OK); err != 0) {
        // A folder that is not there is a matter of the settings, not of rights.
        if (err == ENOENT) return w;
        return refusedPath(w, folder, err, WriteAccess::Obstacle::FolderNotWritable);
    }
    // The database file and its -wal and -shm companions are checked in turn; one that does not
    // exist yet is passed over, since the folder check already covered creating it. The first
    // refused one is reported.
    for (const QString& f : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
        const int err = accessError(f, W_OK);
        if (err == 0 || err == ENOENT) continue;
        w.companion = f != file;
        return refusedPath(w, f, err, WriteAccess::Obstacle::FileNotWritable);
    }
    return w;
}

// The message is the explanation, with `lead` and a blank before it when a lead is given; the
// engine's own text and the access result are kept beside it.
WriteRefused::WriteRefused(const WriteAccess& access, const QString& lead, const QString& engineText, const QString& code)
    : DbError(lead.isEmpty() ? access.explanation() : lead + QLatin1Char(' ') + access.explanation(), code),
      m_access(access),
      m_engineText(engineText) {}

bool isBusy(const DbError& e, Engine engine) {
    // On PostgreSQL only lock_not_available counts as busy.
    if (engine == Engine::PostgreSQL) return e.code() == QLatin1String("55P03");  // lock_not_available
    bool number = false;
    // An extended SQLite code keeps the primary code in its low byte: 517 & 0xff is 5,
    // SQLITE_BUSY. A code that is not a number is never busy.
    const int primary = e.code().toInt(&number) & 0xff;  // the extended codes carry it in the low byte
    return number && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
}

// SQLite: the file-system result comes first, then the open connection. A newer file format
// outranks it; query_only and the read-only open are asked only when the file system allows
// writing. Each answer is kept in m_lastWriteAccess for refuseWrite.
WriteAccess Connection::writeAccess() {
    WriteAccess w = localWriteAccess(m_settings);
    w.engine = engine();
    if (engine() == Engine::SQLite) {
        if (m_newerFormat > 0 && isOpen()) {
            // Whatever the file system allows: nothing goes into a newer build's file.
            w.obstacle = WriteAccess::Obstacle::NewerFormat;
            w.fileFormat = m_newerFormat;
        } else if (w.mayWrite() && isOpen()) {
            QSqlQuery q = exec(QStringLiteral("PRAGMA query_only"));
            if (q.next() && q.value(0).toInt() != 0) {
                w.obstacle = WriteAccess::Obstacle::ReadingConnection;
            } else if (sqlite3_db_readonly(driverHandle<sqlite3>(database(), "sqlite3*"), "main") == 1) {
                w.obstacle = WriteAccess::Obstacle::OpenedReadOnly;
            }
        }
        // The user is named only when writing is refused, for the explanation.
        if (!w.mayWrite()) w.user = userName(::geteuid());
        m_lastWriteAccess = w;
        return w;
    }
    w.database = m_settings.databaseName;
    w.server = m_settings.serverName.trimmed();
    w.user = m_settings.user;
    // PostgreSQL: the connection is opened first, since the answer comes from the server in one
    // query: the session's read-only state, whether it is in recovery, and the default setting
    // with where it was set.
    open();
    QSqlQuery q = exec(QStringLiteral(
        "SELECT current_setting('transaction_read_only'), pg_catalog.pg_is_in_recovery(), s.setting, s.source "
        "FROM pg_catalog.pg_settings s WHERE s.name = 'default_transaction_read_only'"));
    if (q.next()) {
        const bool liest = q.value(0).toString() == QLatin1String("on");
        const bool vorgabe = q.value(2).toString() == QLatin1String("on");
        w.source = q.value(3).toString();
        // Recovery is tested first, as a standby also reports read-only sessions. A read-only
        // default set outside the session is explained by its place; otherwise a read-only session
        // counts as a reading connection. Without a result row no obstacle is set.
        if (q.value(1).toBool()) {
            w.obstacle = WriteAccess::Obstacle::Standby;
        } else if (liest && vorgabe && w.source != QLatin1String("session")) {
            w.obstacle = WriteAccess::Obstacle::ReadOnlyDefault;
        } else if (liest) {
            w.obstacle = WriteAccess::Obstacle::ReadingConnection;
        }
    }
    m_lastWriteAccess = w;
    return w;
}

// Reads the file format from user_version (0 when no row) before anything else is done with the
// file.
void Connection::prepareLocal() {
    m_newerFormat = 0;
    int format = 0;
    try {
        QSqlQuery q = exec(QStringLiteral("PRAGMA user_version"));
        format = q.next() ? q.value(0).toInt() : 0;
    } catch (const DbError& e) {
        // Only SQLITE_NOTADB is turned into the German text, with the engine's code kept; every
        // other error is rethrown as it came.
        bool number = false;
        const int primary = e.code().toInt(&number) & 0xff;
        if (!number || primary != SQLITE_NOTADB) throw;
        throw DbError(QStringLiteral("Die Datei %1 ist keine Datenbank dieses Programms: das Datenbankprogramm erkennt "
                                     "ihren Inhalt nicht (eine Datei anderer Art oder eine beschädigte Datenbank). Das "
                                     "Programm hat sie nicht verändert. Bitte prüfen, ob Datenordner und Datenbankname "
                                     "richtig eingestellt sind; ist die Datei beschädigt, muss sie aus einer Sicherung "
                                     "zurückgeholt werden.")
                          .arg(inQuotes(QFileInfo(m_settings.sqliteFile()).absoluteFilePath())),
                      e.code());
    }
    sqlite3* h = driverHandle<sqlite3>(database(), "sqlite3*");
    // The format check runs before the journal is changed, so a newer file is left exactly as it
    // was found; m_newerFormat then makes writeAccess report NewerFormat.
    if (format > kLocalFileFormat) {
        // Nothing goes into a newer build's file: the engine refuses every
        // change of the connection, and the journal is not folded into the
        // file when it closes. (Reopened for reading only, the engine could
        // not read a journaled file whose companions are not there yet.)
        sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        exec(QStringLiteral("PRAGMA query_only = 1"));
        m_newerFormat = format;
        return;
    }
    // A file the engine opened for reading only keeps its journal as it is.
    if (sqlite3_db_readonly(h, "main") != 1) journalModeWal();
}

// Turns an engine error into WriteRefused when it comes from the database being unwritable; for
// any other error it returns and leaves the error to the caller.
void Connection::refuseWrite(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    WriteAccess w;
    if (engine() == Engine::SQLite) {
        bool number = false;
        const int primary = code.toInt(&number) & 0xff;
        // Read-only, or a companion file that could not be made.
        if (!number || (primary != SQLITE_READONLY && primary != SQLITE_CANTOPEN)) return;
        w = writeAccess();
        // The engine refused what it was told not to do, for no cause found
        // now: the file was read-only when it was opened.
        if (w.mayWrite() && primary == SQLITE_READONLY) {
            w.obstacle = WriteAccess::Obstacle::OpenedReadOnly;
            w.user = userName(::geteuid());
        }
        // A CANTOPEN with no obstacle found is not a write refusal and is left to the caller.
        if (w.mayWrite()) return;
    } else {
        // PostgreSQL: only read_only_sql_transaction is treated here.
        if (code != QLatin1String("25006")) return;  // read_only_sql_transaction
        // A transaction that an error ended answers no further question:
        // the last answer stands, or that the transaction reads only.
        std::optional<WriteAccess> jetzt;
        // Within a transaction no new question is put, and the last stored answer is used instead;
        // a failing question outside one leaves the stored answer too.
        if (!inTransaction()) {
            try {
                jetzt = writeAccess();
            } catch (const DbError&) {
                // A transaction begun by a statement of its own: as within one.
            }
        }
        w = jetzt ? *jetzt : m_lastWriteAccess;
        // The server refused a write though no cause is found, so the session itself counts as
        // reading only, named with the connection's settings.
        if (w.mayWrite()) {
            w.obstacle = WriteAccess::Obstacle::ReadingConnection;
            w.engine = Engine::PostgreSQL;
            w.database = m_settings.databaseName;
            w.server = m_settings.serverName.trimmed();
            w.user = m_settings.user;
        }
    }
    // The engine's own text, or the whole error text when that is empty, goes with the refusal
    // beside the explanation.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    throw WriteRefused(w, QStringLiteral("Die Änderung wurde nicht gespeichert."), text, code);
}

}  // namespace data
