/*
 * Bounds the bytes the engine's temporary files hold by registering a file layer that wraps the
 * default one. layerOpen hands every file that is not temporary straight to the default layer; a
 * temporary one is put inside a TempFile that keeps a copy of the thread's current Account, which
 * SqliteTempFileBound's constructor sets and its destructor puts back. tempWrite, tempTruncate,
 * the size hint and tempClose then move each file's counted size up or down against that shared
 * Account, and growth past the bound is refused with SQLITE_FULL. Bounds nest on a thread, each
 * keeping the one it replaced.
 */
#include "platform/data/sqlitetempfiles.h"

#include <sqlite3.h>

#include <cstring>
#include <new>

namespace data {

// Shared by one bound and every temporary file opened under it: held is what those files count
// now, peak the largest held so far, reached set by the first refusal.
struct SqliteTempFileBound::Account {
    qint64 bound = 0;
    qint64 held = 0;
    qint64 peak = 0;
    bool reached = false;

    // Takes the bytes only if held stays within bound: with bound 100 and held 80, take(20) makes
    // held 100 and succeeds, while take(21) leaves held at 80, sets reached and returns false.
    bool take(qint64 bytes)
    {
        if (held + bytes > bound) {
            reached = true;
            return false;
        }
        held += bytes;
        peak = std::max(peak, held);
        return true;
    }
};

namespace {

using Account = SqliteTempFileBound::Account;

// The bound of the statement running on this thread, if any.
thread_local std::shared_ptr<Account> t_account;

// A temporary file: the default layer's file right behind it.
struct TempFile {
    sqlite3_file base;
    // The engine hands over this struct's memory without running any constructor, so the
    // shared_ptr lives on the heap and only a pointer to it sits here.
    std::shared_ptr<Account>* account;  // its own copy, deleted when it closes
    qint64 size;                         // what it holds as counted
    // The default layer's file starts here; layer() sets szOsFile to this offset plus the default
    // file's size, so the room behind this byte is the inner file's.
    alignas(8) unsigned char inner[1];

    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(inner); }
};

TempFile* of(sqlite3_file* f) { return reinterpret_cast<TempFile*>(f); }

// The file grows to `end`: false (and nothing counted) past the bound.
bool grow(TempFile* t, qint64 end)
{
    // Only the part past the counted size is taken: a file counted at 4096 that is written up to
    // 8192 takes 4096, and a write inside the file takes nothing. With no account, the size is
    // tracked and nothing is refused.
    if (end <= t->size) return true;
    Account* a = t->account->get();
    if (a && !a->take(end - t->size)) return false;
    t->size = end;
    return true;
}

// The file holds `end` bytes at most.
void shrink(TempFile* t, qint64 end)
{
    if (end >= t->size) return;
    // The cut-off bytes go back to the account, so held falls while peak stays.
    if (Account* a = t->account->get()) a->held -= t->size - end;
    t->size = end;
}

int tempClose(sqlite3_file* f)
{
    TempFile* t = of(f);
    const int rc = t->real()->pMethods->xClose(t->real());
    // Counting the file down to 0 returns all its bytes, and deleting the pointer drops this
    // file's share of the Account.
    shrink(t, 0);
    delete t->account;
    t->account = nullptr;
    return rc;
}

int tempRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    return of(f)->real()->pMethods->xRead(of(f)->real(), buffer, amount, offset);
}

int tempWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    TempFile* t = of(f);
    const qint64 before = t->size;
    // Counted before the write, so a refused write never reaches the file; if the default layer
    // then fails, the count returns to its size before.
    if (!grow(t, offset + amount)) return SQLITE_FULL;
    const int rc = t->real()->pMethods->xWrite(t->real(), buffer, amount, offset);
    if (rc != SQLITE_OK) shrink(t, before);
    return rc;
}

int tempTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    TempFile* t = of(f);
    const int rc = t->real()->pMethods->xTruncate(t->real(), size);
    // Counted down only once the default layer has really cut the file.
    if (rc == SQLITE_OK) shrink(t, size);
    return rc;
}

int tempSync(sqlite3_file* f, int flags) { return of(f)->real()->pMethods->xSync(of(f)->real(), flags); }

int tempFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return of(f)->real()->pMethods->xFileSize(of(f)->real(), size);
}

int tempLock(sqlite3_file* f, int level) { return of(f)->real()->pMethods->xLock(of(f)->real(), level); }
int tempUnlock(sqlite3_file* f, int level) { return of(f)->real()->pMethods->xUnlock(of(f)->real(), level); }

int tempCheckReservedLock(sqlite3_file* f, int* out)
{
    return of(f)->real()->pMethods->xCheckReservedLock(of(f)->real(), out);
}

int tempFileControl(sqlite3_file* f, int op, void* arg)
{
    TempFile* t = of(f);
    // The engine announces a size it will write up to: counted at once.
    if (op == SQLITE_FCNTL_SIZE_HINT && !grow(t, *static_cast<sqlite3_int64*>(arg))) return SQLITE_FULL;
    return t->real()->pMethods->xFileControl(t->real(), op, arg);
}

int tempSectorSize(sqlite3_file* f) { return of(f)->real()->pMethods->xSectorSize(of(f)->real()); }

int tempDeviceCharacteristics(sqlite3_file* f)
{
    return of(f)->real()->pMethods->xDeviceCharacteristics(of(f)->real());
}

// Version 1: no shared memory (a temporary file has none) and no mapping of
// the file into memory, so that every byte goes through tempWrite.
const sqlite3_io_methods kTempMethods = {
    1,           tempClose,      tempRead, tempWrite, tempTruncate, tempSync, tempFileSize, tempLock, tempUnlock,
    tempCheckReservedLock, tempFileControl, tempSectorSize, tempDeviceCharacteristics,
    nullptr,     nullptr,        nullptr,  nullptr,   nullptr,      nullptr,
};

sqlite3_vfs* inner(sqlite3_vfs* layer) { return static_cast<sqlite3_vfs*>(layer->pAppData); }

int layerOpen(sqlite3_vfs* layer, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* base = inner(layer);
    constexpr int temporary =
        SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;
    // Any other file is the default layer's own, in the room given for it.
    if (!(flags & temporary)) return base->xOpen(base, name, file, flags, outFlags);
    TempFile* t = of(file);
    // A null pMethods on the inner file means a failed open leaves nothing open there.
    t->real()->pMethods = nullptr;
    const int rc = base->xOpen(base, name, t->real(), flags, outFlags);
    if (rc != SQLITE_OK) {
        // A null pMethods on the outer file tells the engine not to call xClose on it.
        file->pMethods = nullptr;
        return rc;
    }
    // The file keeps the bound that is current on this thread when it opens, and counts against it
    // even after that bound's scope ends; with none current, the copy is empty and the file is
    // unbounded.
    t->account = new (std::nothrow) std::shared_ptr<Account>(t_account);
    if (!t->account) {
        // The engine will not close a file whose open failed, so the inner one is closed here.
        t->real()->pMethods->xClose(t->real());
        file->pMethods = nullptr;
        return SQLITE_NOMEM;
    }
    t->size = 0;
    file->pMethods = &kTempMethods;
    return SQLITE_OK;
}

int layerDelete(sqlite3_vfs* l, const char* name, int syncDir) { return inner(l)->xDelete(inner(l), name, syncDir); }
int layerAccess(sqlite3_vfs* l, const char* name, int flags, int* out) { return inner(l)->xAccess(inner(l), name, flags, out); }
int layerFullPathname(sqlite3_vfs* l, const char* name, int n, char* out)
{
    return inner(l)->xFullPathname(inner(l), name, n, out);
}
void* layerDlOpen(sqlite3_vfs* l, const char* name) { return inner(l)->xDlOpen(inner(l), name); }
void layerDlError(sqlite3_vfs* l, int n, char* out) { inner(l)->xDlError(inner(l), n, out); }
void (*layerDlSym(sqlite3_vfs* l, void* h, const char* sym))(void) { return inner(l)->xDlSym(inner(l), h, sym); }
void layerDlClose(sqlite3_vfs* l, void* h) { inner(l)->xDlClose(inner(l), h); }
int layerRandomness(sqlite3_vfs* l, int n, char* out) { return inner(l)->xRandomness(inner(l), n, out); }
int layerSleep(sqlite3_vfs* l, int micro) { return inner(l)->xSleep(inner(l), micro); }
int layerCurrentTime(sqlite3_vfs* l, double* out) { return inner(l)->xCurrentTime(inner(l), out); }
int layerGetLastError(sqlite3_vfs* l, int n, char* out)
{
    return inner(l)->xGetLastError ? inner(l)->xGetLastError(inner(l), n, out) : 0;
}
int layerCurrentTimeInt64(sqlite3_vfs* l, sqlite3_int64* out)
{
    // Without the integer form, the day count from xCurrentTime becomes milliseconds: one day is
    // 86400000.
    if (inner(l)->iVersion >= 2 && inner(l)->xCurrentTimeInt64) return inner(l)->xCurrentTimeInt64(inner(l), out);
    double now = 0;
    const int rc = inner(l)->xCurrentTime(inner(l), &now);
    *out = sqlite3_int64(now * 86400000.0);
    return rc;
}

// Registered once, for the life of the process (a connection opened through
// it may outlive any scope).
sqlite3_vfs* layer()
{
    // Built once, on the first call; the default layer found then is the one wrapped. Registering
    // with 0 leaves it out of the default, so only connections that ask for it by name use it.
    static sqlite3_vfs* registered = [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        if (!base) return static_cast<sqlite3_vfs*>(nullptr);
        static sqlite3_vfs l;
        std::memset(&l, 0, sizeof l);
        l.iVersion = 2;
        // Room for a TempFile's own fields, then the default layer's file behind them.
        l.szOsFile = int(offsetof(TempFile, inner)) + base->szOsFile;
        l.mxPathname = base->mxPathname;
        l.zName = "aufmass-zwischendateien";
        l.pAppData = base;
        l.xOpen = layerOpen;
        l.xDelete = layerDelete;
        l.xAccess = layerAccess;
        l.xFullPathname = layerFullPathname;
        l.xDlOpen = layerDlOpen;
        l.xDlError = layerDlError;
        l.xDlSym = layerDlSym;
        l.xDlClose = layerDlClose;
        l.xRandomness = layerRandomness;
        l.xSleep = layerSleep;
        l.xCurrentTime = layerCurrentTime;
        l.xGetLastError = layerGetLastError;
        l.xCurrentTimeInt64 = layerCurrentTimeInt64;
        return sqlite3_vfs_register(&l, 0) == SQLITE_OK ? &l : nullptr;
    }();
    return registered;
}

}  // namespace

const char* sqliteTempFileLayer()
{
    sqlite3_vfs* l = layer();
    return l ? l->zName : nullptr;
}

// Keeps the bound that was current on this thread and makes its own Account current, so temporary
// files opened from here on count against it.
SqliteTempFileBound::SqliteTempFileBound(qint64 bytes)
    : m_account(std::make_shared<Account>()), m_before(t_account)
{
    m_account->bound = bytes;
    t_account = m_account;
}

// Files opened meanwhile keep counting against this Account; only later opens go back to the
// earlier bound.
SqliteTempFileBound::~SqliteTempFileBound() { t_account = m_before; }

bool SqliteTempFileBound::reached() const { return m_account->reached; }
qint64 SqliteTempFileBound::held() const { return m_account->held; }
qint64 SqliteTempFileBound::peak() const { return m_account->peak; }

}  // namespace data
