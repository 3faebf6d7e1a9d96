/*
 * Lets tests run as root act on files as the user nobody, and makes a test database unwritable.
 * FremderBenutzer switches the effective user and group to nobody for its lifetime, and its
 * destructor restores root and the saved supplementary groups. nobodyGeben and unbeschreibbar set
 * owners and modes so that nobody may write the folder but not the database file. NurLesend uses
 * them for SQLite; on the server it sets the database read-only through an admin connection and
 * resets that setting when destroyed.
 */
#include "fremderbenutzer.h"

#include "testdb.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

bool alsRoot() { return ::getuid() == 0; }

FremderBenutzer::FremderBenutzer() {
    if (!alsRoot()) return;
    // getgroups with size 0 only returns the count; the saved list, empty on error, is what the
    // restore sets again.
    const int n = ::getgroups(0, nullptr);
    m_gruppen.resize(n > 0 ? n : 0);
    if (n > 0) ::getgroups(n, m_gruppen.data());
    // Groups and group first: a process that is no longer root may not change them.
    if (::setgroups(0, nullptr) != 0 || ::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0) {
        ::seteuid(0);
        ::setegid(0);
        ::setgroups(m_gruppen.size(), m_gruppen.data());
        return;
    }
    // Only a full switch sets m_aktiv, so the destructor restores only then; a failed switch is
    // undone above at once.
    m_aktiv = true;
}

FremderBenutzer::~FremderBenutzer() {
    if (!m_aktiv) return;
    ::seteuid(0);
    ::setegid(0);
    ::setgroups(m_gruppen.size(), m_gruppen.data());
}

QString FremderBenutzer::name() {
    const uid_t wer = ::getuid() == 0 ? kNobody : ::geteuid();  // the real user stays root within one
    const struct passwd* pw = ::getpwuid(wer);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

bool nobodyGeben(const QString& pfad) {
    if (!alsRoot()) return true;
    QStringList pfade{pfad};
    // Every entry below the folder, hidden ones too, is collected before any chown. The first
    // failure returns false and leaves the entries changed so far as they are.
    QDirIterator it(pfad, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) pfade << it.next();
    for (const QString& p : pfade)
        if (::chown(QFile::encodeName(p).constData(), FremderBenutzer::kNobody, FremderBenutzer::kNobody) != 0) return false;
    return true;
}

bool unbeschreibbar(const QString& datei) {
    const QByteArray p = QFile::encodeName(datei);
    // As root the file goes to root with 0644, so nobody may read it but not write it; otherwise
    // 0444 clears the owner's own write bit.
    if (alsRoot()) return ::chown(p.constData(), 0, 0) == 0 && ::chmod(p.constData(), 0644) == 0;
    return ::chmod(p.constData(), 0444) == 0;
}

QByteArray pruefsumme(const QString& datei) {
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

NurLesend::NurLesend(const data::ServerSettings& s) : m_settings(s) {
    if (s.engine() == data::Engine::SQLite) {
        // ok() needs both steps to succeed.
        m_ok = nobodyGeben(s.dataDir) && unbeschreibbar(s.sqliteFile());
        return;
    }
    // A separate admin connection to the server, kept so that the destructor can reset the setting
    // through it.
    m_admin.emplace(*testdb::postgresServer());
    m_admin->open();
    m_admin->exec(QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(testdb::quotedName(s.databaseName)));
    m_ok = true;
}

NurLesend::~NurLesend() {
    // Only the server branch fills m_admin, so nothing is undone here for SQLite.
    if (m_admin)
        m_admin->exec(QStringLiteral("ALTER DATABASE %1 RESET default_transaction_read_only")
                          .arg(testdb::quotedName(m_settings.databaseName)));
}
