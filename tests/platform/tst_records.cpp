// Record manager: key orders, positioning, end of file, updates in place with
// their conflict checks, foreign files.
#include "platform/records/recordfile.h"
#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace records;

namespace {

// Records of 16 bytes: name (LString, 8 incl. length byte, duplicates) at 0,
// code (LString, 5, unique) at 8, number (int16, unique) at 13, free byte 15.
constexpr int kLen = 16;

// The offsets, lengths and kinds match the layout described above; the last flag is true only for
// key 0, the key whose values may repeat.
FileLayout layout() {
    FileLayout l;
    l.recordLength = kLen;
    l.keys << KeyDef{0, 0, 8, KeyKind::LString, true} << KeyDef{1, 8, 5, KeyKind::LString, false}
           << KeyDef{2, 13, 2, KeyKind::Integer, false};
    return l;
}

// The length goes in one byte before the text, so this holds only for strings under 256 bytes;
// every use here is far shorter.
QByteArray lstr(const QByteArray& s) { return char(s.size()) + s; }

// Builds a record on zeroed bytes, so unused bytes after each string stay zero; the number is
// stored low byte first, and the tag in the free byte names the record in the expected orders.
QByteArray rec(const QByteArray& name, const QByteArray& code, qint16 number, char tag) {
    QByteArray r(kLen, '\0');
    r.replace(0, name.size() + 1, lstr(name));
    r.replace(8, code.size() + 1, lstr(code));
    r[13] = char(quint16(number) & 0xff);
    r[14] = char(quint16(number) >> 8);
    r[15] = tag;
    return r;
}

// Physical order is a to e. Key 1 orders e, b, d, c, a: "a" first, then "c1  " before "c10"
// because a blank sorts below the digit 0, then "c2", "c3". Key 2 orders -300, -2, 5, 7, 300 as
// signed values.
QList<QByteArray> sample() {
    return {rec("Meier", "c3", 5, 'a'), rec("Adam", "c1  ", -2, 'b'), rec("Meier", "c2", 300, 'c'),
            rec("Zorn", "c10", 7, 'd'), rec("Meier", "a", -300, 'e')};
}

using testfiles::readBytes;

// Walks a key from its first record collecting tags; a walk that stops with any status but end of
// file appends "!" and that status, so an error shows in the compared string.
QString tags(RecordFile& f, int key) {
    QString out;
    QByteArray r;
    int st = f.getFirst(key, &r);
    while (st == Ok) {
        out += QChar(r[15]);
        st = f.getNext(&r);
    }
    if (st != EndOfFile) out += QStringLiteral("!%1").arg(st);
    return out;
}

}  // namespace

class TestRecords : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of the test file in the temporary directory, which lives as long as the test object.
    QString m_path;

private Q_SLOTS:
    // Qt Test calls init before each test function, so each starts from a freshly written file
    // with the five sample records, whatever the previous test changed.
    void init() {
        m_path = m_dir.filePath(QStringLiteral("test.dat"));
        QCOMPARE(createFile(m_path, layout(), sample()), int(Ok));
    }

    void keyOrders_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("order");
        // Duplicates in physical order; shorter string first; signed integers.
        QTest::newRow("name, duplicates") << 0 << "baced";
        QTest::newRow("code, length-prefixed") << 1 << "ebdca";
        QTest::newRow("signed integer") << 2 << "ebadc";
    }
    void keyOrders() {
        QFETCH(int, key);
        QFETCH(QString, order);
        Session s;
        RecordFile f(s);
        QCOMPARE(f.open(m_path), int(Ok));
        QCOMPARE(tags(f, key), order);
        QByteArray r;
        // After end of file a further get next keeps reporting end of file rather than wrapping to
        // the start.
        QCOMPARE(f.getNext(&r), int(EndOfFile));  // stays at the end
        QCOMPARE(f.getFirst(3, &r), int(InvalidKeyNumber));
    }

    void positioning_data() {
        QTest::addColumn<bool>("greaterOrEqual");
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("keyBuffer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("fromThere");  // tags from the found record to the end
        // The tail makes the buffer much longer than any key; only the key's own bytes take part.
        const QByteArray tail(240, '\0');
        // Equality includes the length: "c1  " matches record b's padded code, while "c1" with its
        // shorter length is not found.
        QTest::newRow("equal padded") << false << 1 << lstr("c1  ") + tail << int(Ok) << "bdca";
        QTest::newRow("equal without padding") << false << 1 << lstr("c1") + tail << int(KeyNotFound) << "";
        // With duplicates, get equal lands on the first Meier in physical order, a, and the walk
        // then goes through c, e and d.
        QTest::newRow("equal first duplicate") << false << 0 << lstr("Meier") << int(Ok) << "aced";
        QTest::newRow("equal prefix only") << false << 0 << lstr("Meie") << int(KeyNotFound) << "";
        // 300 is 0x012C, low byte first as rec stores it, so this finds record c, the last on key
        // 2.
        QTest::newRow("equal integer") << false << 2 << QByteArray("\x2c\x01", 2) << int(Ok) << "c";
        // Get greater or equal lands on the first key not below the buffer: "c1 " sorts just
        // before "c1  ", and "M" before "Meier".
        QTest::newRow("ge between") << true << 1 << lstr("c1 ") << int(Ok) << "bdca";
        QTest::newRow("ge shorter first") << true << 0 << lstr("M") << int(Ok) << "aced";
        QTest::newRow("ge past end") << true << 0 << lstr("Zz") << int(EndOfFile) << "";
        // An empty buffer sorts before every key, so it positions on the first record.
        QTest::newRow("ge empty key") << true << 1 << QByteArray() << int(Ok) << "ebdca";
    }
    void positioning() {
        QFETCH(bool, greaterOrEqual);
        QFETCH(int, key);
        QFETCH(QByteArray, keyBuffer);
        QFETCH(int, status);
        QFETCH(QString, fromThere);
        Session s;
        RecordFile f(s);
        QCOMPARE(f.open(m_path), int(Ok));
        QByteArray r = "untouched";
        const int st = greaterOrEqual ? f.getGreaterOrEqual(key, keyBuffer, &r) : f.getEqual(key, keyBuffer, &r);
        QCOMPARE(st, status);
        // A failed search leaves the output buffer alone and sets no current record, so get next
        // fails and an update has nothing to replace.
        if (st != Ok) {
            QCOMPARE(r, QByteArray("untouched"));
            QVERIFY(f.getNext(&r) != Ok);
            QCOMPARE(f.update(rec("x", "y", 1, 'z')), int(InvalidPositioning));
            return;
        }
        QString seen;
        int next = Ok;
        while (next == Ok) {
            seen += QChar(r[15]);
            next = f.getNext(&r);
        }
        QCOMPARE(next, int(EndOfFile));
        QCOMPARE(seen, fromThere);
    }

    void emptyFile() {
        QCOMPARE(createFile(m_path, layout(), {}), int(Ok));
        Session s;
        RecordFile f(s);
        QCOMPARE(f.open(m_path), int(Ok));
        QByteArray r;
        QCOMPARE(f.getFirst(0, &r), int(EndOfFile));
        QCOMPARE(f.getGreaterOrEqual(0, lstr("A"), &r), int(EndOfFile));
        QCOMPARE(f.getNext(&r), int(EndOfFile));
    }

    // An update rewrites exactly that record; get next goes on after it.
    void updateInPlace() {
        // The whole file is read before and after, so any byte the updates touch besides the two
        // tags shows up.
        const QByteArray before = readBytes(m_path);
        Session s;
        RecordFile f(s);
        QCOMPARE(f.open(m_path), int(Ok));
        QByteArray r;
        QCOMPARE(f.getEqual(0, lstr("Meier"), &r), int(Ok));
        QCOMPARE(f.getNext(&r), int(Ok));
        QCOMPARE(r[15], 'c');
        r[15] = 'C';
        QCOMPARE(f.update(r), int(Ok));
        QCOMPARE(f.getNext(&r), int(Ok));
        QCOMPARE(r[15], 'e');
        r[15] = 'E';
        QCOMPARE(f.update(r), int(Ok));
        QCOMPARE(f.getNext(&r), int(Ok));
        QCOMPARE(r[15], 'd');
        QCOMPARE(f.getNext(&r), int(EndOfFile));

        const QByteArray after = readBytes(m_path);
        QCOMPARE(after.size(), before.size());
        // Records follow the header in physical order at the end of the file, so record c sits at
        // index 2 and record e at index 4 from the start of the data.
        const int data = before.size() - 5 * kLen;
        QByteArray expected = before;
        expected[data + 2 * kLen + 15] = 'C';
        expected[data + 4 * kLen + 15] = 'E';
        QCOMPARE(after, expected);
        // A fresh walk shows the updated records kept their places on key 0.
        QCOMPARE(tags(f, 0), QStringLiteral("baCEd"));
    }

    // A key change moves the record; a unique key refuses a value already held.
    void updateKeys() {
        Session s;
        RecordFile f(s);
        QCOMPARE(f.open(m_path), int(Ok));
        QByteArray r;
        QCOMPARE(f.getEqual(1, lstr("c3"), &r), int(Ok));
        const QByteArray before = readBytes(m_path);
        // "c10" is held by record d on the unique key 1, so the update is refused and the file
        // stays byte for byte as it was.
        QCOMPARE(f.update(rec("Meier", "c10", 5, 'a')), int(DuplicateKey));
        QCOMPARE(readBytes(m_path), before);
        // The code "a0" moves record a on key 1 to between "a" (record e) and "c1  " (record b),
        // and get next goes on from the new place.
        QCOMPARE(f.update(rec("Meier", "a0", 5, 'a')), int(Ok));
        QCOMPARE(f.getNext(&r), int(Ok));
        QCOMPARE(r[15], 'b');  // after "a0" on key 1 comes "c1  "
        QCOMPARE(tags(f, 1), QStringLiteral("eabdc"));
    }

    void updateRefusedWhenChangedOnDisk() {
        Session s;
        RecordFile f(s);
        QCOMPARE(f.open(m_path), int(Ok));
        QByteArray r;
        QCOMPARE(f.getFirst(0, &r), int(Ok));  // physical record 1, "Adam"
        {
            // Another program changes the free byte of that record.
            QFile other(m_path);
            QVERIFY(other.open(QIODevice::ReadWrite));
            // Records sit at the end of the file, so record 1 of 5 starts four records before the
            // end; 15 is its free byte.
            const qint64 at = other.size() - 4 * kLen + 15;
            other.seek(at);
            other.write("X");
        }
        const QByteArray changed = readBytes(m_path);
        r[15] = 'B';
        // The record on disk no longer matches the one read, so the update is refused with nothing
        // written.
        QCOMPARE(f.update(r), int(RecordChanged));
        QCOMPARE(readBytes(m_path), changed);
        // Read again, the update goes through.
        QCOMPARE(f.getFirst(0, &r), int(Ok));
        // Re-reading picks up the other program's byte, so the update then matches the disk.
        QCOMPARE(r[15], 'X');
        r[15] = 'B';
        QCOMPARE(f.update(r), int(Ok));
    }

    void updateRefusedWhileLocked() {
        Session s;
        RecordFile f(s);
        QCOMPARE(f.open(m_path), int(Ok));
        QByteArray r;
        QCOMPARE(f.getFirst(0, &r), int(Ok));
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        struct flock fl {};
        // Start 0 with length 0 locks the whole file, however far it grows.
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 0;
        // An open-file-description lock conflicts with locks taken through other open descriptions
        // even inside one process, which a process-owned lock would not; F_OFD_SETLK is specific
        // to Linux.
        QCOMPARE(::fcntl(fd, F_OFD_SETLK, &fl), 0);
        const QByteArray before = readBytes(m_path);
        r[15] = 'B';
        // The locked update writes nothing; once close releases the lock, the same record goes
        // through.
        QCOMPARE(f.update(r), int(RecordLocked));
        ::close(fd);
        QCOMPARE(readBytes(m_path), before);
        QCOMPARE(f.update(r), int(Ok));
    }

    void foreignFileRefusedNeverWritten() {
        const QString path = m_dir.filePath(QStringLiteral("foreign.dat"));
        QByteArray foreign(400, 'x');
        foreign.replace(0, 15, "AUFMASS-RECORDS");  // magic one byte short
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(foreign);
        }
        Session s;
        RecordFile f(s);
        // A refused open leaves the object closed, so reads and updates report that no file is
        // open, and the foreign bytes stay untouched.
        QCOMPARE(f.open(path), int(NotARecordFile));
        QVERIFY(!f.isOpen());
        QByteArray r;
        QCOMPARE(f.getFirst(0, &r), int(FileNotOpen));
        QCOMPARE(f.update(QByteArray(kLen, 'y')), int(FileNotOpen));
        QCOMPARE(readBytes(path), foreign);
    }

    void openErrors() {
        Session s;
        RecordFile f(s);
        QCOMPARE(f.open(QString()), int(InvalidFileName));
        QCOMPARE(f.open(m_dir.filePath(QStringLiteral("missing.dat"))), int(FileNotFound));
        // A truncated record means a damaged file.
        QFile file(m_path);
        // Cutting 3 bytes leaves a partial record at the end, which open reports as an I/O error.
        QVERIFY(file.resize(file.size() - 3));
        QCOMPARE(f.open(m_path), int(IoError));
        // close returns FileNotOpen, so none of the failed opens left the object open.
        QCOMPARE(f.close(), int(FileNotOpen));
    }

    // A file with more records than positions can address is damaged: refused
    // when opened, before any record is read (a sparse file takes no disk space).
    void oversizedFileRefused_data() {
        // The counts are 2^31, 2^32 - 1 and 2^32 + 3 records, the last giving 3 if kept in 32
        // bits; a trailing half record is refused too.
        QTest::addColumn<qint64>("records");
        QTest::addColumn<bool>("whole");
        QTest::newRow("2^31 records") << (qint64(1) << 31) << true;
        QTest::newRow("2^32 - 1 records") << (qint64(1) << 32) - 1 << true;
        QTest::newRow("2^32 + 3 records") << (qint64(1) << 32) + 3 << true;
        QTest::newRow("2^32 + 3 records and a half") << (qint64(1) << 32) + 3 << false;
    }
    void oversizedFileRefused() {
        QFETCH(qint64, records);
        QFETCH(bool, whole);
        // Records of 2 bytes with a key, so an index would be built.
        FileLayout l;
        l.recordLength = 2;
        l.keys << KeyDef{0, 0, 2, KeyKind::Integer, true};
        const QString path = m_dir.filePath(QStringLiteral("gross.dat"));
        QCOMPARE(createFile(path, l, {QByteArray(2, '\1')}), int(Ok));
        // The header size is the file size less the single 2-byte record createFile wrote.
        const qint64 header = QFileInfo(path).size() - 2;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        // ftruncate extends the file to the header plus the wanted records, plus one byte for the
        // half-record row.
        const bool resized = ::ftruncate(fd, off_t(header + records * 2 + (whole ? 0 : 1))) == 0;
        ::close(fd);
        QVERIFY(resized);

        Session s;
        RecordFile f(s);
        // The open fails, the object stays closed with a record count of 0, and get first leaves
        // the buffer untouched.
        QCOMPARE(f.open(path), int(IoError));
        QVERIFY(!f.isOpen());
        QCOMPARE(f.recordCount(), 0);
        QByteArray r("unchanged");
        QCOMPARE(f.getFirst(0, &r), int(FileNotOpen));
        QCOMPARE(r, QByteArray("unchanged"));
        FileLayout read;
        QList<QByteArray> all;
        QCOMPARE(readFile(path, &read, &all), int(IoError));
        QVERIFY(all.isEmpty());
        QVERIFY(QFile::remove(path));
    }

    void createRefusesDuplicatesOfUniqueKey() {
        QList<QByteArray> recs = sample();
        // "c2" is already record c's code, so the unique key 1 refuses the whole file and a
        // message is given.
        recs << rec("Neu", "c2", 99, 'f');
        QString message;
        QCOMPARE(createFile(m_path, layout(), recs, &message), int(DuplicateKey));
        QVERIFY(!message.isEmpty());
        // A record one byte shorter than the record length is refused.
        QCOMPARE(createFile(m_path, layout(), {QByteArray(kLen - 1, '\0')}), int(DataBufferLength));
    }

    // Keys of a file larger than one read block.
    void manyRecords() {
        QList<QByteArray> recs;
        // Names i % 7 repeat, while base-36 codes and numbers 1300 - i are unique.
        for (int i = 0; i < 1300; ++i)
            recs << rec(QByteArray::number(i % 7), QByteArray::number(i, 36), qint16(1300 - i), char('0' + i % 10));
        QCOMPARE(createFile(m_path, layout(), recs), int(Ok));
        Session s;
        RecordFile f(s);
        QCOMPARE(f.open(m_path), int(Ok));
        QCOMPARE(f.recordCount(), 1300);
        QByteArray r;
        // Number 1 belongs to i = 1299, the last record; as the smallest on key 2, getting it and
        // walking on visits all 1300.
        QCOMPARE(f.getEqual(2, QByteArray("\x01\x00", 2), &r), int(Ok));
        QCOMPARE(r, recs.last());
        int n = 1;
        while (f.getNext(&r) == Ok) ++n;
        QCOMPARE(n, 1300);
    }

    void stopClosesEverything() {
        Session s;
        RecordFile a(s);
        RecordFile b(s);
        QCOMPARE(a.open(m_path), int(Ok));
        QCOMPARE(b.open(m_path), int(Ok));
        // stop closes every file opened through the session.
        QCOMPARE(s.stop(), int(Ok));
        QVERIFY(!a.isOpen());
        QVERIFY(!b.isOpen());
        QCOMPARE(a.open(m_path), int(Ok));  // the session can be used again
    }
};

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
