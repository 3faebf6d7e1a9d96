#pragma once
// Root writes any file whatever its mode says. A test that needs a database
// this process may not write runs, when root, as the user "nobody" while a
// FremderBenutzer lives (effective user and group, no supplementary
// groups); otherwise nothing changes, and a file's mode alone keeps the
// process out.
#include "platform/data/connection.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include <sys/types.h>

class FremderBenutzer {
public:
    FremderBenutzer();
    ~FremderBenutzer();
    FremderBenutzer(const FremderBenutzer&) = delete;
    FremderBenutzer& operator=(const FremderBenutzer&) = delete;

    // The process acts as nobody now.
    bool aktiv() const { return m_aktiv; }
    // The user name the file system asks for while this lives.
    static QString name();

    static constexpr uid_t kNobody = 65534;

private:
    bool m_aktiv = false;
    QList<gid_t> m_gruppen;
};

// Whether the process runs as root (and a FremderBenutzer switches); the
// real user, which stays root within a FremderBenutzer.
bool alsRoot();
// `pfad` and everything below it owned by nobody when root (so that nobody
// may write there); nothing otherwise.
bool nobodyGeben(const QString& pfad);
// The file unwritable for the process within a FremderBenutzer: owned by
// root with mode 0644 when root, mode 0444 otherwise.
bool unbeschreibbar(const QString& datei);

// The file's bytes as a checksum (empty when it cannot be read).
QByteArray pruefsumme(const QString& datei);

// The database of `s` one this program may not write while this lives: on
// the local engine its file for a FremderBenutzer (the folder given to
// nobody, the file unbeschreibbar); on the server the database set to read
// only for every session that begins (default_transaction_read_only), reset
// at the end.
class NurLesend {
public:
    explicit NurLesend(const data::ServerSettings& s);
    ~NurLesend();
    NurLesend(const NurLesend&) = delete;
    NurLesend& operator=(const NurLesend&) = delete;
    // Whether the database could be made so.
    bool ok() const { return m_ok; }

private:
    data::ServerSettings m_settings;
    std::optional<data::Connection> m_admin;
    bool m_ok = false;
};
