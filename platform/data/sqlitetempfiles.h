#pragma once
// A bound on the local engine's temporary files: what the engine puts aside
// while a statement runs (sorts, rows kept for DISTINCT, GROUP BY, a
// recursive WITH query or a window, temporary indexes) goes to files of its
// own, deleted when closed, which nothing else bounds.
//
// The file layer sqliteTempFileLayer() is the engine's own default layer
// (VFS) with one difference: the temporary files that a connection opened
// through it opens while a SqliteTempFileBound lives on the same thread
// count what they hold against that bound (the largest end written, less
// what was cut off, until the file is closed), and a write past the bound
// fails as the engine's SQLITE_FULL. Every other file goes to the default
// layer untouched.
#include <QtGlobal>

#include <memory>

namespace data {

// The registered name of the file layer (for Connection::setSqliteFileLayer).
const char* sqliteTempFileLayer();

class SqliteTempFileBound {
public:
    explicit SqliteTempFileBound(qint64 bytes);
    ~SqliteTempFileBound();
    SqliteTempFileBound(const SqliteTempFileBound&) = delete;
    SqliteTempFileBound& operator=(const SqliteTempFileBound&) = delete;

    // Whether a write was refused because of the bound.
    bool reached() const;
    // What the temporary files hold now, and at most so far.
    qint64 held() const;
    qint64 peak() const;

    struct Account;

private:
    std::shared_ptr<Account> m_account;
    std::shared_ptr<Account> m_before;
};

}  // namespace data
