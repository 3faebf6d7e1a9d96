#pragma once
// Keyed files of fixed-length records: our own record manager in place of the
// ERP's. A file is a header (magic text, record length, key descriptions)
// followed by the records. Keys are built in memory when a file is opened;
// records are read from disk at every get, so changes of other programs are
// seen, and an update rewrites one record in place under a lock on its bytes.
//
// Every operation answers with a status number; 0 is success.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace records {

// Status numbers, chosen like those of the usual record managers.
enum Status : int {
    Ok = 0,
    InvalidOperation = 1,     // operation not allowed here
    IoError = 2,              // read/write failed or the file is damaged
    FileNotOpen = 3,
    KeyNotFound = 4,
    DuplicateKey = 5,         // an update would repeat a value of a unique key
    InvalidKeyNumber = 6,
    InvalidPositioning = 8,   // get next / update without a current record
    EndOfFile = 9,
    InvalidFileName = 11,     // empty or too long path
    FileNotFound = 12,
    DataBufferLength = 22,    // record buffer does not fit the file's record length
    NotARecordFile = 30,      // the file lacks our magic text: refused, never written
    AccessDenied = 46,        // update on a file opened read-only
    RecordChanged = 80,       // the record changed on disk since it was read; nothing written
    RecordLocked = 85,        // another program holds the lock on the record
};

// The magic text at the start of every file of ours.
inline constexpr char kMagic[16] = {'A', 'U', 'F', 'M', 'A', 'S', 'S', '-',
                                    'R', 'E', 'C', 'O', 'R', 'D', 'S', '1'};

enum class KeyKind : std::uint8_t {
    LString = 1,   // one length byte, then the characters; compared bytewise, shorter first
    Bytes = 2,     // fixed bytes compared as unsigned
    Integer = 3,   // signed little-endian integer of 1, 2, 4 or 8 bytes
};

struct KeyDef {
    int number = 0;          // key number used by the get operations
    int offset = 0;          // offset in the record
    int length = 0;          // bytes, the length byte of an LString included
    KeyKind kind = KeyKind::LString;
    bool duplicates = false; // duplicates keep their physical order
};

struct FileLayout {
    int recordLength = 0;
    QList<KeyDef> keys;
};

// Writes a new file (replacing an existing one) with the given records, each of
// exactly layout.recordLength bytes. Returns Ok, DuplicateKey, DataBufferLength,
// InvalidKeyNumber (bad key description) or IoError; *message says what failed.
int createFile(const QString& path, const FileLayout& layout, const QList<QByteArray>& records,
               QString* message = nullptr);

// Reads a whole file: its layout and the records in physical order (for the
// dump tool). Ok, FileNotFound, NotARecordFile or IoError.
int readFile(const QString& path, FileLayout* layout, QList<QByteArray>* records);

class RecordFile;

// A client's session: stop() closes every file still open through it.
class Session {
public:
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    int stop();

private:
    friend class RecordFile;
    std::vector<RecordFile*> m_open;
};

class RecordFile {
public:
    explicit RecordFile(Session& session);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens in normal shared mode (no lock held while open). A file already
    // open through this object is closed first.
    int open(const QString& path);
    int close();
    bool isOpen() const { return m_fd >= 0; }
    int recordLength() const { return m_layout.recordLength; }
    int recordCount() const { return m_count; }

    // Gets fill *record with the record's bytes on success and leave it alone
    // otherwise. getNext follows the key of the last positioning get.
    int getFirst(int keyNumber, QByteArray* record);
    int getNext(QByteArray* record);
    // keyBuffer holds the key value as the key stores it (an LString key: one
    // length byte and the characters; the rest of the buffer is ignored).
    int getEqual(int keyNumber, const QByteArray& keyBuffer, QByteArray* record);
    int getGreaterOrEqual(int keyNumber, const QByteArray& keyBuffer, QByteArray* record);
    // Rewrites the record that the last successful get delivered. The position
    // stays, so a following getNext continues after it.
    int update(const QByteArray& record);

private:
    struct Index {
        KeyDef def;
        std::vector<QByteArray> values;  // per record
        std::vector<int> order;          // record numbers in key order
    };

    Index* index(int keyNumber);
    QByteArray keyFromBuffer(const KeyDef& def, const QByteArray& buffer) const;
    void sortIndex(Index& ix);
    // Position in the key order of the first record whose key is not below `key`.
    static int firstNotBelow(const Index& ix, const QByteArray& key);
    // Whether the record at that position has exactly this key.
    static bool holdsAt(const Index& ix, int pos, const QByteArray& key);
    int readRecord(int recordNo, QByteArray* out);
    int deliver(int keyNumber, int pos, QByteArray* record);
    void forget();

    Session& m_session;
    int m_fd = -1;
    bool m_readOnly = false;
    FileLayout m_layout;
    qint64 m_dataStart = 0;
    int m_count = 0;
    std::vector<Index> m_indexes;
    // Position: the key path, the place in its order (-1 none, m_count after the
    // end) and the record last delivered with its bytes as they were read.
    int m_keyNumber = -1;
    int m_pos = -1;
    int m_current = -1;
    QByteArray m_readImage;
};

}  // namespace records
