/*
 * Implements the keyed record file: a little-endian header describing the record length and keys,
 * then fixed-length records, accessed through POSIX descriptors with pread and pwrite. createFile
 * and readFile handle whole files at once. A RecordFile builds each key's index in memory from
 * normalized key values when it opens, then answers gets by binary search in that index while
 * reading the record bytes fresh from disk. An update checks unique keys, takes a short byte-range
 * lock on the one record, compares the disk bytes with what the last get delivered, writes, and
 * re-sorts the indexes. Session lists open RecordFiles so that stop() can close them.
 */
#include "platform/records/recordfile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace records {
namespace {

// Header: magic (16), record length (u32), key count (u16), reserved (u16),
// then per key: number (u16), offset (u16), length (u16), kind (u8), flags (u8),
// reserved (4). All little-endian. Records follow directly.
constexpr int kFixedHeader = 24;
// Each key entry takes 12 bytes, so with 3 keys the records start at 24 + 36 = 60.
constexpr int kKeyEntry = 12;
constexpr std::uint8_t kFlagDuplicates = 1;
// Key offsets and lengths lie within the record, so this cap lets them fit their u16 header
// fields.
constexpr int kMaxRecordLength = 65535;

// The number of records behind the header, counted in 64 bits. A size that is
// no whole number of records, or more records than positions can address,
// means a damaged file.
bool countRecords(qint64 dataBytes, int recordLength, int* count) {
    // A negative count means the file is shorter than its header. For example, 1000 data bytes
    // with 100-byte records give 10, while 300-byte records fail.
    if (dataBytes < 0 || dataBytes % recordLength != 0) return false;
    const qint64 n = dataBytes / recordLength;
    if (n > std::numeric_limits<int>::max()) return false;
    *count = int(n);
    return true;
}

void putU16(QByteArray& b, int at, unsigned v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}
void putU32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}
unsigned u16(const char* p) { return unsigned(quint8(p[0])) | (unsigned(quint8(p[1])) << 8); }
quint32 u32(const char* p) {
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16)
           | (quint32(quint8(p[3])) << 24);
}

// Key numbers must fit 0..255 and the key must lie inside the record. An LString needs its length
// byte plus at least one character and at most 255 characters, and an Integer needs a width that
// normalKey can sign-extend.
bool validKey(const KeyDef& k, int recordLength) {
    if (k.number < 0 || k.number > 255 || k.offset < 0 || k.length <= 0) return false;
    if (k.offset + k.length > recordLength) return false;
    switch (k.kind) {
    case KeyKind::LString: return k.length >= 2 && k.length <= 256;
    case KeyKind::Bytes: return k.length <= 255;
    case KeyKind::Integer: return k.length == 1 || k.length == 2 || k.length == 4 || k.length == 8;
    }
    return false;
}

bool validLayout(const FileLayout& layout) {
    if (layout.recordLength <= 0 || layout.recordLength > kMaxRecordLength) return false;
    // Two keys with the same number are refused, because index() looks keys up by number and takes
    // the first match.
    if (layout.keys.size() > 255) return false;
    for (int i = 0; i < layout.keys.size(); ++i) {
        if (!validKey(layout.keys[i], layout.recordLength)) return false;
        for (int j = 0; j < i; ++j)
            if (layout.keys[j].number == layout.keys[i].number) return false;
    }
    return true;
}

QByteArray headerBytes(const FileLayout& layout) {
    // The reserved fields stay zero because the array starts zero-filled; the magic fills bytes
    // 0..15.
    QByteArray h(kFixedHeader + kKeyEntry * int(layout.keys.size()), '\0');
    std::memcpy(h.data(), kMagic, sizeof kMagic);
    putU32(h, 16, quint32(layout.recordLength));
    putU16(h, 20, unsigned(layout.keys.size()));
    int at = kFixedHeader;
    for (const KeyDef& k : layout.keys) {
        putU16(h, at, unsigned(k.number));
        putU16(h, at + 2, unsigned(k.offset));
        putU16(h, at + 4, unsigned(k.length));
        h[at + 6] = char(k.kind);
        // Only bit 1 of the flags byte is used: it marks a key that allows duplicates.
        h[at + 7] = char(k.duplicates ? kFlagDuplicates : 0);
        at += kKeyEntry;
    }
    return h;
}

// Reads and checks the header from an open descriptor.
int parseHeader(int fd, FileLayout* layout, qint64* dataStart) {
    char fixed[kFixedHeader];
    // pread reads at an absolute offset and leaves the descriptor's file position alone.
    const ssize_t n = ::pread(fd, fixed, kFixedHeader, 0);
    if (n < 0) return IoError;
    // A file shorter than the fixed header, or one without the magic text, is refused as foreign
    // rather than as damaged.
    if (n < kFixedHeader || std::memcmp(fixed, kMagic, sizeof kMagic) != 0) return NotARecordFile;
    FileLayout l;
    l.recordLength = int(u32(fixed + 16));
    const int keyCount = int(u16(fixed + 20));
    // keyCount comes from a u16, so this buffer stays below 65535 × 12 bytes before validLayout
    // checks the count.
    QByteArray entries(keyCount * kKeyEntry, '\0');
    if (keyCount > 0 && ::pread(fd, entries.data(), entries.size(), kFixedHeader) != entries.size())
        return IoError;
    for (int i = 0; i < keyCount; ++i) {
        const char* e = entries.constData() + i * kKeyEntry;
        KeyDef k;
        k.number = int(u16(e));
        k.offset = int(u16(e + 2));
        k.length = int(u16(e + 4));
        // An unknown kind byte is kept as it is; validKey's switch then returns false and the
        // header counts as damaged.
        k.kind = KeyKind(quint8(e[6]));
        k.duplicates = (quint8(e[7]) & kFlagDuplicates) != 0;
        l.keys << k;
    }
    // Once the magic has matched, bad key descriptions report IoError rather than NotARecordFile.
    if (!validLayout(l)) return IoError;
    *layout = l;
    *dataStart = kFixedHeader + qint64(keyCount) * kKeyEntry;
    return Ok;
}

// Key values are kept in a form that compares bytewise, shorter first.
QByteArray normalKey(const KeyDef& def, const char* p, int available) {
    switch (def.kind) {
    case KeyKind::LString: {
        // The stored length byte is clipped to the key's room and to the bytes available: with a
        // key length of 10 and a length byte of 200, only 9 characters are taken.
        const int n = std::min({int(quint8(p[0])), def.length - 1, available - 1});
        return QByteArray(p + 1, std::max(n, 0));
    }
    case KeyKind::Bytes: {
        // Missing bytes are zero-padded, so every Bytes value has exactly def.length bytes.
        QByteArray b(def.length, '\0');
        std::memcpy(b.data(), p, std::min(def.length, available));
        return b;
    }
    case KeyKind::Integer: {
        qint64 v = 0;
        // Assembles the little-endian bytes starting from the most significant one.
        for (int i = def.length - 1; i >= 0; --i)
            v = (v << 8) | (i < available ? quint8(p[i]) : 0);
        // For a 2-byte key the shift is 48: 0xFFFF moves to the top, and the arithmetic shift back
        // gives -1.
        const int shift = 64 - 8 * def.length;
        if (shift > 0) v = qint64(quint64(v) << shift) >> shift;  // sign-extend
        // Flipping the sign bit and writing big-endian makes bytewise order match signed order: -1
        // becomes 7F FF…FF and 0 becomes 80 00…00, so -1 sorts first.
        const quint64 u = quint64(v) ^ (quint64(1) << 63);
        QByteArray b(8, '\0');
        for (int i = 0; i < 8; ++i) b[i] = char((u >> (8 * (7 - i))) & 0xff);
        return b;
    }
    }
    return {};
}

int compareBytes(const QByteArray& a, const QByteArray& b) {
    const int n = std::min(a.size(), b.size());
    // memcmp is skipped when either side is empty. On a tie, the shorter value sorts first, so
    // "AB" comes before "ABC".
    const int c = n > 0 ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Write lock on a byte range of the file, held by this open file description.
class RangeLock {
public:
    // Tries up to 20 times, 50 ms apart, so it waits about one second at most. Any error other
    // than a held lock or an interrupt ends the attempts at once, and locked() then stays false.
    RangeLock(int fd, qint64 start, qint64 length) : m_fd(fd), m_start(start), m_length(length) {
        // A short wait for another writer's single record write; never longer.
        for (int attempt = 0; attempt < 20 && !m_locked; ++attempt) {
            if (set(F_WRLCK)) {
                m_locked = true;
                break;
            }
            if (errno != EAGAIN && errno != EACCES && errno != EINTR) break;
            const timespec pause{0, 50 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
    }
    ~RangeLock() {
        // Only a lock that was actually taken is released.
        if (m_locked) set(F_UNLCK);
    }
    bool locked() const { return m_locked; }

private:
    bool set(short type) {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = off_t(m_start);
        fl.l_len = off_t(m_length);
#ifdef F_OFD_SETLK
        // Open-file-description locks belong to this descriptor rather than to the whole process;
        // without them, classic process-owned record locks are used.
        return ::fcntl(m_fd, F_OFD_SETLK, &fl) == 0;
#else
        return ::fcntl(m_fd, F_SETLK, &fl) == 0;
#endif
    }
    int m_fd;
    qint64 m_start;
    qint64 m_length;
    bool m_locked = false;
};

}  // namespace

int createFile(const QString& path, const FileLayout& layout, const QList<QByteArray>& records,
               QString* message) {
    // Stores the text only when the caller passed a message pointer, then hands the status back.
    auto fail = [&](int status, const QString& text) {
        if (message) *message = text;
        return status;
    };
    // Every check runs before anything touches the disk, so a refused call leaves an existing file
    // untouched.
    if (!validLayout(layout)) return fail(InvalidKeyNumber, QStringLiteral("Ungültige Schlüsselbeschreibung"));
    for (int i = 0; i < records.size(); ++i)
        if (records[i].size() != layout.recordLength)
            return fail(DataBufferLength, QStringLiteral("Satz %1 hat %2 statt %3 Bytes")
                                              .arg(i + 1).arg(records[i].size()).arg(layout.recordLength));
    // Unique keys are checked on normalized values, the same form the open index uses, so a file
    // written here passes open()'s repeat check.
    for (const KeyDef& k : layout.keys) {
        if (k.duplicates) continue;
        std::vector<QByteArray> values;
        values.reserve(size_t(records.size()));
        for (const QByteArray& r : records) values.push_back(normalKey(k, r.constData() + k.offset, k.length));
        std::sort(values.begin(), values.end(),
                  [](const QByteArray& a, const QByteArray& b) { return compareBytes(a, b) < 0; });
        // After sorting, equal values are neighbours, so one adjacent pair reveals a repeat.
        if (std::adjacent_find(values.begin(), values.end()) != values.end())
            return fail(DuplicateKey, QStringLiteral("Doppelter Wert im Schlüssel %1").arg(k.number));
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit; write errors
    // surface there and leave the old file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return fail(IoError, QStringLiteral("Datei %1 kann nicht angelegt werden: %2").arg(path, f.errorString()));
    f.write(headerBytes(layout));
    for (const QByteArray& r : records) f.write(r);
    if (!f.commit())
        return fail(IoError, QStringLiteral("Datei %1 kann nicht geschrieben werden: %2").arg(path, f.errorString()));
    return Ok;
}

int readFile(const QString& path, FileLayout* layout, QList<QByteArray>* records) {
    // Opened read-only: this path never locks or writes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? FileNotFound : IoError;
    qint64 start = 0;
    FileLayout l;
    int status = parseHeader(fd, &l, &start);
    struct stat st {};
    // Each step runs only while the status is still Ok, so the single close below covers every
    // outcome.
    if (status == Ok && ::fstat(fd, &st) != 0) status = IoError;
    int count = 0;
    if (status == Ok && !countRecords(qint64(st.st_size) - start, l.recordLength, &count)) status = IoError;
    QList<QByteArray> list;
    for (int i = 0; status == Ok && i < count; ++i) {
        QByteArray r(l.recordLength, Qt::Uninitialized);
        // A short read sets IoError, which ends the loop; the outputs are assigned only when every
        // record was read.
        if (::pread(fd, r.data(), size_t(r.size()), start + qint64(i) * l.recordLength) != r.size()) status = IoError;
        list << r;
    }
    ::close(fd);
    if (status == Ok) {
        *layout = l;
        *records = list;
    }
    return status;
}

Session::~Session() { stop(); }

// close() removes each file from m_open, so the loop ends once every file has closed itself.
int Session::stop() {
    while (!m_open.empty()) m_open.back()->close();
    return Ok;
}

RecordFile::RecordFile(Session& session) : m_session(session) {}

// Closing an object that was never opened just returns FileNotOpen.
RecordFile::~RecordFile() { close(); }

int RecordFile::open(const QString& path) {
    if (isOpen()) close();
    if (path.isEmpty()) return InvalidFileName;
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    bool readOnly = false;
    // A file that may not be written is still opened for reading; update then answers
    // AccessDenied.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        readOnly = true;
    }
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileNotFound;
        if (errno == ENAMETOOLONG) return InvalidFileName;
        return IoError;
    }
    struct stat st {};
    // Only regular files are accepted: a directory or device is refused before its bytes are read
    // as a header.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return IoError;
    }
    FileLayout layout;
    qint64 dataStart = 0;
    const int status = parseHeader(fd, &layout, &dataStart);
    if (status != Ok) {
        ::close(fd);
        return status;
    }
    int count = 0;
    if (!countRecords(qint64(st.st_size) - dataStart, layout.recordLength, &count)) {
        ::close(fd);
        return IoError;
    }
    // Indexes are built in locals and moved into members only after every block has been read, so
    // a failed read leaves the object closed.
    std::vector<Index> indexes;
    for (const KeyDef& def : layout.keys) {
        Index ix;
        ix.def = def;
        ix.values.reserve(size_t(count));
        indexes.push_back(std::move(ix));
    }
    // Keys are taken from the records in blocks, so a large file is never held whole.
    constexpr int kBlock = 512;
    QByteArray block;
    // first counts in 64 bits so that first * recordLength cannot overflow. With 1200 records, the
    // blocks hold 512, 512 and 176 records.
    for (qint64 first = 0; first < count; first += kBlock) {
        const int n = int(std::min<qint64>(kBlock, count - first));
        block.resize(qsizetype(n) * layout.recordLength);
        const qint64 at = dataStart + first * layout.recordLength;
        if (::pread(fd, block.data(), size_t(block.size()), at) != block.size()) {
            ::close(fd);
            return IoError;
        }
        for (int r = 0; r < n; ++r)
            for (Index& ix : indexes)
                ix.values.push_back(normalKey(ix.def, block.constData() + qint64(r) * layout.recordLength + ix.def.offset,
                                              ix.def.length));
    }
    // From here the object counts as open, so the close() on a repeated unique value below
    // releases the descriptor; the session list does not hold it yet, so removing it there changes
    // nothing.
    m_fd = fd;
    m_readOnly = readOnly;
    m_layout = layout;
    m_dataStart = dataStart;
    m_count = count;
    m_indexes = std::move(indexes);
    for (Index& ix : m_indexes) {
        sortIndex(ix);
        if (!ix.def.duplicates) {
            // Sorting puts equal values side by side, so comparing neighbours in order finds any
            // repeat.
            for (size_t i = 1; i < ix.order.size(); ++i)
                if (compareBytes(ix.values[size_t(ix.order[i - 1])], ix.values[size_t(ix.order[i])]) == 0) {
                    close();  // a unique key with repeated values: the file is damaged
                    return IoError;
                }
        }
    }
    // A fresh open has no position, so getNext and update need a get first.
    forget();
    // Registered last, so only a fully opened file is on the session's list.
    m_session.m_open.push_back(this);
    return Ok;
}

int RecordFile::close() {
    if (!isOpen()) return FileNotOpen;
    ::close(m_fd);
    m_fd = -1;
    m_indexes.clear();
    m_count = 0;
    forget();
    auto& open = m_session.m_open;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    return Ok;
}

void RecordFile::forget() {
    m_keyNumber = -1;
    m_pos = -1;
    m_current = -1;
    m_readImage.clear();
}

// A linear search; validLayout keeps key numbers unique, so the first match is the only one.
RecordFile::Index* RecordFile::index(int keyNumber) {
    for (Index& ix : m_indexes)
        if (ix.def.number == keyNumber) return &ix;
    return nullptr;
}

void RecordFile::sortIndex(Index& ix) {
    // order becomes the record numbers 0..m_count-1, then is sorted by each record's value.
    ix.order.resize(size_t(m_count));
    for (int i = 0; i < m_count; ++i) ix.order[size_t(i)] = i;
    // Stable: equal values keep their physical order.
    std::stable_sort(ix.order.begin(), ix.order.end(), [&ix](int a, int b) {
        return compareBytes(ix.values[size_t(a)], ix.values[size_t(b)]) < 0;
    });
}

int RecordFile::readRecord(int recordNo, QByteArray* out) {
    // Reads straight from disk every time, so bytes written by another program are seen.
    QByteArray r(m_layout.recordLength, Qt::Uninitialized);
    const qint64 at = m_dataStart + qint64(recordNo) * m_layout.recordLength;
    if (::pread(m_fd, r.data(), size_t(r.size()), at) != r.size()) return IoError;
    *out = r;
    return Ok;
}

// Callers have already checked that the key exists. A position outside 0..m_count-1 becomes end of
// file, with m_pos set past the end so that getNext keeps answering EndOfFile. A read failure
// returns before any member changes, so the previous position stays.
int RecordFile::deliver(int keyNumber, int pos, QByteArray* record) {
    Index* ix = index(keyNumber);
    if (pos < 0 || pos >= m_count) {
        m_keyNumber = keyNumber;
        m_pos = m_count;
        m_current = -1;
        m_readImage.clear();
        return EndOfFile;
    }
    // Translates the position in key order into the physical record number.
    const int recordNo = ix->order[size_t(pos)];
    QByteArray r;
    const int status = readRecord(recordNo, &r);
    if (status != Ok) return status;
    m_keyNumber = keyNumber;
    m_pos = pos;
    m_current = recordNo;
    m_readImage = r;
    *record = r;
    return Ok;
}

int RecordFile::getFirst(int keyNumber, QByteArray* record) {
    if (!isOpen()) return FileNotOpen;
    if (!index(keyNumber)) return InvalidKeyNumber;
    return deliver(keyNumber, 0, record);
}

int RecordFile::getNext(QByteArray* record) {
    if (!isOpen()) return FileNotOpen;
    if (m_keyNumber < 0 || m_pos < 0) return InvalidPositioning;
    // Past the end, getNext stays at EndOfFile without reading.
    if (m_pos >= m_count) return EndOfFile;
    // One past the last position goes through deliver's end-of-file branch.
    return deliver(m_keyNumber, m_pos + 1, record);
}

QByteArray RecordFile::keyFromBuffer(const KeyDef& def, const QByteArray& buffer) const {
    QByteArray b = buffer;
    // A buffer shorter than the key is zero-padded; bytes beyond the key length are not read by
    // normalKey.
    if (b.size() < def.length) b.append(def.length - b.size(), '\0');
    return normalKey(def, b.constData(), def.length);
}

int RecordFile::firstNotBelow(const Index& ix, const QByteArray& key) {
    // A binary search over the sorted order: with values 3, 5, 5, 8, key 5 gives position 1 and
    // key 6 gives position 3.
    const auto it = std::lower_bound(ix.order.begin(), ix.order.end(), key, [&ix](int r, const QByteArray& k) {
        return compareBytes(ix.values[size_t(r)], k) < 0;
    });
    return int(it - ix.order.begin());
}

bool RecordFile::holdsAt(const Index& ix, int pos, const QByteArray& key) {
    // pos equals the order size when every value is below the key; that case answers false.
    return pos < int(ix.order.size()) && compareBytes(ix.values[size_t(ix.order[size_t(pos)])], key) == 0;
}

int RecordFile::getEqual(int keyNumber, const QByteArray& keyBuffer, QByteArray* record) {
    if (!isOpen()) return FileNotOpen;
    Index* ix = index(keyNumber);
    if (!ix) return InvalidKeyNumber;
    const QByteArray key = keyFromBuffer(ix->def, keyBuffer);
    const int pos = firstNotBelow(*ix, key);
    // A miss clears the position, so a following getNext answers InvalidPositioning.
    if (!holdsAt(*ix, pos, key)) {
        forget();
        return KeyNotFound;
    }
    return deliver(keyNumber, pos, record);
}

int RecordFile::getGreaterOrEqual(int keyNumber, const QByteArray& keyBuffer, QByteArray* record) {
    if (!isOpen()) return FileNotOpen;
    Index* ix = index(keyNumber);
    if (!ix) return InvalidKeyNumber;
    const QByteArray key = keyFromBuffer(ix->def, keyBuffer);
    // A key above every value gives position m_count, which deliver turns into EndOfFile.
    return deliver(keyNumber, firstNotBelow(*ix, key), record);
}

int RecordFile::update(const QByteArray& record) {
    if (!isOpen()) return FileNotOpen;
    if (m_current < 0) return InvalidPositioning;
    if (record.size() != m_layout.recordLength) return DataBufferLength;
    if (m_readOnly) return AccessDenied;

    // New key values; a unique key must not take a value another record holds.
    std::vector<QByteArray> newValues;
    // Tracks whether any index needs re-sorting after the write.
    bool keysChanged = false;
    for (Index& ix : m_indexes) {
        QByteArray v = normalKey(ix.def, record.constData() + ix.def.offset, ix.def.length);
        // Only a changed value is looked up, so a record that keeps its own unique value does not
        // collide with itself.
        if (compareBytes(v, ix.values[size_t(m_current)]) != 0) {
            keysChanged = true;
            if (!ix.def.duplicates && holdsAt(ix, firstNotBelow(ix, v), v)) return DuplicateKey;
        }
        newValues.push_back(v);
    }

    const qint64 at = m_dataStart + qint64(m_current) * m_layout.recordLength;
    // The lock covers only this record's bytes and is released when lock leaves scope, at any
    // return below.
    RangeLock lock(m_fd, at, m_layout.recordLength);
    if (!lock.locked()) return RecordLocked;
    QByteArray onDisk;
    const int status = readRecord(m_current, &onDisk);
    if (status != Ok) return status;
    // Compares against the bytes the last get delivered; if another program rewrote the record
    // meanwhile, nothing is written.
    if (onDisk != m_readImage) return RecordChanged;
    if (::pwrite(m_fd, record.constData(), size_t(record.size()), at) != record.size()) return IoError;
    // The written bytes become the comparison image, so a second update without a fresh get still
    // passes.
    m_readImage = record;

    if (keysChanged) {
        // Each index is re-sorted, since the record's place may move in any of them.
        for (size_t i = 0; i < m_indexes.size(); ++i) {
            m_indexes[i].values[size_t(m_current)] = newValues[i];
            sortIndex(m_indexes[i]);
        }
        const Index* ix = index(m_keyNumber);
        // m_pos follows the record to its new place in the current key's order, so a following
        // getNext continues after the record itself.
        m_pos = int(std::find(ix->order.begin(), ix->order.end(), m_current) - ix->order.begin());
    }
    return Ok;
}

}  // namespace records
