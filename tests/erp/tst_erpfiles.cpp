// ERP file access: 6-byte reals, file names, record layouts through the
// writer and the reader, checked setters, status messages, the JSON form.
#include "erp/erpfiles.h"
#include "erp/erpjson.h"
#include "scripteddialogs.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace erp;

namespace {

// Copies exactly six bytes from the value's data pointer, so the writer's output can be compared
// as hex.
QByteArray bytes(const Real6& r) { return QByteArray(reinterpret_cast<const char*>(r.data()), 6); }

using testfiles::readBytes;

// Counts the entries in /proc/self/fd, which exists only on systems with procfs. The System flag
// widens the filter beyond plain files. The tests compare only differences between two calls.
int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::System).size()); }

// Sets only the kind byte, the project number and the position number. Every other byte stays as a
// freshly constructed TLtpRecord leaves it.
TLtpRecord position(const QByteArray& kommnr, char art, const QByteArray& posnr) {
    TLtpRecord r;
    r.setByte(TLtpRecord::Art, quint8(art));
    r.setText(TLtpRecord::Kommnr, kommnr);
    r.setText(TLtpRecord::Posnr, posnr);
    return r;
}

}  // namespace

// All test functions share one temporary directory, which is removed with the object. Files from
// an earlier test can still be there, so tests that need a known file create it with createFile or
// remove it first.
class TestErpFiles : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Points at the temporary directory with the master name "Quorbex". fileNames shows that this
    // name maps to QX_FKT_1.DAT and QX_LTP_1.DAT.
    ErpEinstellungen settings() const { return {m_dir.path(), QStringLiteral("Quorbex")}; }

private Q_SLOTS:
    // Each row has three parts: the value to write, the six bytes expected from the writer as hex,
    // and the value the reader returns for those bytes. The read-back value differs from the input
    // where precision or range is lost.
    void real6_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<double>("readBack");
        auto row = [](const char* name, double v, const char* hex, double back) {
            QTest::newRow(name) << v << QByteArray(hex) << back;
        };
        row("1", 1.0, "810000000000", 1.0);
        row("-1", -1.0, "810000000080", -1.0);
        row("0.5", 0.5, "800000000000", 0.5);
        row("2.5", 2.5, "820000000020", 2.5);
        row("10", 10.0, "840000000020", 10.0);
        row("12.5", 12.5, "840000000048", 12.5);
        row("0.1", 0.1, "7dcdcccccc4c", 0.10000000000002274);
        row("-0.1", -0.1, "7dcdcccccccc", -0.10000000000002274);
        row("zero", 0.0, "000000000000", 0.0);
        // The stored form keeps no sign for zero. Negative zero reads back as plain 0.0, and the
        // sign-bit check in real6 enforces this.
        row("negative zero", -0.0, "000000000000", 0.0);
        row("1e-40 too small", 1.0E-40, "000000000000", 0.0);
        // 2^-128 is the least nonzero magnitude the rows accept. The next row shows that 2^-129
        // becomes zero rather than rising to it.
        row("smallest", std::ldexp(1.0, -128), "010000000000", std::ldexp(1.0, -128));
        row("below smallest", std::ldexp(1.0, -129), "000000000000", 0.0);
        // The mantissa here is 2 - 2^-39 times 2^126, so 39 fraction bits are kept. Anything that
        // rounds past this value overflows, as real6Overflow shows.
        row("largest", std::ldexp(2.0 - std::ldexp(1.0, -39), 126), "ffffffffff7f",
            std::ldexp(2.0 - std::ldexp(1.0, -39), 126));
        // Rounding looks at the first dropped bit only, by magnitude.
        row("half rounds up", 1.0 + std::ldexp(1.0, -40), "810100000000", 1.0 + std::ldexp(1.0, -39));
        // Rounding works on the magnitude and the sign is stored apart. So -(1 + 2^-40) becomes
        // -(1 + 2^-39), the mirror of the row above.
        row("negative half rounds away", -(1.0 + std::ldexp(1.0, -40)), "810100000080",
            -(1.0 + std::ldexp(1.0, -39)));
        // The first dropped bit, 2^-40, is clear here. The lower set bit at 2^-50 is ignored, so
        // the value rounds down to exactly 1.0.
        row("below half rounds down", 1.0 + std::ldexp(1.0, -41) + std::ldexp(1.0, -50), "810000000000", 1.0);
        // Every kept fraction bit of 2 - 2^-45 is one and the first dropped bit is set. Rounding
        // up carries through all of them into the exponent, giving exactly 2.0.
        row("carry into exponent", 2.0 - std::ldexp(1.0, -45), "820000000000", 2.0);
    }
    // The writer and the reader are checked separately. The reader is fed from the expected hex,
    // not from the writer's output, so a fault in one cannot hide a fault in the other.
    void real6() {
        QFETCH(double, value);
        QFETCH(QByteArray, hex);
        QFETCH(double, readBack);
        const auto r = Real6Aus(value);
        QVERIFY(r.has_value());
        QCOMPARE(bytes(*r).toHex(), hex);
        const QByteArray raw = QByteArray::fromHex(hex);
        const double back = Real6Lesen(reinterpret_cast<const quint8*>(raw.constData()));
        QCOMPARE(back, readBack);
        // A read-back value may carry a negative sign bit only when the expected value is
        // negative, so zero never comes back as -0.0.
        QVERIFY(!std::signbit(back) || readBack < 0);
    }

    // When the first byte is zero, the value reads as 0.0 whatever the other five bytes hold.
    void real6ZeroExponent() {
        const quint8 raw[6] = {0, 0xff, 0xff, 0xff, 0xff, 0xff};
        QCOMPARE(Real6Lesen(raw), 0.0);
    }

    // The rows cover 2^127 in both signs, a value that only reaches 2^127 through rounding (first
    // dropped bit set), a huge finite value, infinity and NaN.
    void real6Overflow_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("2^127") << std::ldexp(1.0, 127);
        QTest::newRow("-2^127") << -std::ldexp(1.0, 127);
        QTest::newRow("rounds up to 2^127") << std::ldexp(2.0 - std::ldexp(1.0, -41), 126);
        QTest::newRow("1e300") << 1.0E300;
        QTest::newRow("infinity") << double(INFINITY);
        QTest::newRow("nan") << double(NAN);
    }
    // Slot 3 is first set to 4.0 so that a partial write by the refused setMenge call would show
    // up in the byte comparison.
    void real6Overflow() {
        QFETCH(double, value);
        QVERIFY(!Real6Aus(value).has_value());
        TLtpRecord r;
        r.setMenge(3, 4.0);
        const QByteArray before = r.daten();
        QVERIFY(!r.setMenge(3, value));
        QCOMPARE(r.daten(), before);
    }

    // Only the exact spellings "Quorbex" and "Zarq" map to file names. Other case and an empty
    // name give empty strings, and the name is joined to the folder with a slash.
    void fileNames_data() {
        QTest::addColumn<QString>("masterDatei");
        QTest::addColumn<QString>("fkt");
        QTest::addColumn<QString>("ltp");
        QTest::newRow("Quorbex") << "Quorbex" << "/erp/QX_FKT_1.DAT" << "/erp/QX_LTP_1.DAT";
        QTest::newRow("Zarq") << "Zarq" << "/erp/KMVFKT1.DAT" << "/erp/KMVLTP1.DAT";
        QTest::newRow("other case") << "quorbex" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void fileNames() {
        QFETCH(QString, masterDatei);
        QFETCH(QString, fkt);
        QFETCH(QString, ltp);
        const ErpEinstellungen e{QStringLiteral("/erp"), masterDatei};
        QCOMPARE(FktDateiName(e), fkt);
        QCOMPARE(LtpDateiName(e), ltp);
    }

    // Lowercase "quorbex" has no file name, so the result is 11. "Zarq" in the empty temporary
    // directory names a missing file, so the result is 12. A 250-character folder plus the file
    // name gives a path over 254 characters, so the result is 11.
    void openFailuresAreShown_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("masterDatei");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown family") << m_dir.path() << "quorbex" << "Btrieve-Fehler: 11";
        QTest::newRow("missing file") << m_dir.path() << "Zarq" << "Btrieve-Fehler: 12";
        QTest::newRow("path over 254") << QString(250, QLatin1Char('d')) << "Zarq" << "Btrieve-Fehler: 11";
    }
    // ScriptedDialogs captures the shown texts. A status of 0 shows nothing, so after the second
    // call the count is still one.
    void openFailuresAreShown() {
        QFETCH(QString, folder);
        QFETCH(QString, masterDatei);
        QFETCH(QString, message);
        ScriptedDialogs dialogs;
        ErpDateien erp({folder, masterDatei});
        erp.BtrieveStatus = erp.FktOeffnen();
        erp.BtrieveFehlerAnzeigen();
        QCOMPARE(dialogs.texts(), QStringList{message});
        erp.BtrieveStatus = 0;
        erp.BtrieveFehlerAnzeigen();
        QCOMPARE(dialogs.texts().size(), 1);
    }

    // An empty file opens with status 0. Asking it for the first record by key gives 9, the same
    // status the loops below treat as the normal end.
    void emptyProjectFileGivesNine() {
        QCOMPARE(records::createFile(FktDateiName(settings()), TFktRecord::layout(), {}), int(records::Ok));
        ScriptedDialogs dialogs;
        ErpDateien erp(settings());
        QCOMPARE(erp.FktOeffnen(), 0);
        erp.BtrieveStatus = erp.FktErster(TFktRecord::KeyKommnr);
        QCOMPARE(erp.BtrieveStatus, 9);
        erp.BtrieveFehlerAnzeigen();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Btrieve-Fehler: 9")});
    }

    // Written with the setters, read back through the record operations.
    void projectRecordRoundTrip() {
        // Three minimal project records plus one filled record make four records in the file.
        QList<QByteArray> recs;
        const char* names[] = {"Zander", "Müller & Söhne", "Baum"};
        // Project numbers are padded with blanks to ten characters. The search further down finds
        // a record only with the padded form.
        const char* numbers[] = {"4711      ", "12        ", "0815      "};
        const char* sites[] = {"Ulm", "Köln", "Aachen"};
        for (int i = 0; i < 3; ++i) {
            TFktRecord r;
            QVERIFY(r.setText(TFktRecord::Kommnr, numbers[i]));
            // setText takes raw bytes, so text is converted to DOS code page bytes with OemBytes
            // first.
            QVERIFY(r.setText(TFktRecord::Bezeichn, OemBytes(QString::fromUtf8(names[i]))));
            QVERIFY(r.setText(TFktRecord::Baustelle, OemBytes(QString::fromUtf8(sites[i]))));
            recs << r.daten();
        }
        TFktRecord full;
        QVERIFY(full.setText(TFktRecord::Kommnr, "4712      "));
        QVERIFY(full.setText(TFktRecord::Kdnr, "K-000000000042"));
        QVERIFY(full.setText(TFktRecord::Datum, "01.02.2003"));
        QVERIFY(full.setText(TFktRecord::Strasse, OemBytes(QStringLiteral("Große Straße 5"))));
        QVERIFY(full.setText(TFktRecord::Betr[4], OemBytes(QStringLiteral("Fläche 12 m² / 3 m³ Übermaß"))));
        QVERIFY(full.setText(TFktRecord::GaebOz, "11.22.3333"));
        // Sixteen bytes exceed the Kdnr field, so the setter returns false.
        QVERIFY(!full.setText(TFktRecord::Kdnr, QByteArray(16, 'x')));  // too long: refused
        recs << full.daten();
        QCOMPARE(records::createFile(FktDateiName(settings()), TFktRecord::layout(), recs), int(records::Ok));

        // Umlauts are stored as DOS bytes.
        const QByteArray file = readBytes(FktDateiName(settings()));
        // The records take up the last four record lengths of the file, whatever header comes
        // before them. data is where the first record starts, so the second record (Müller) begins
        // one record length later.
        const int data = file.size() - 4 * TFktRecord::Laenge;
        // A text field starts with a length byte followed by the characters. "Müller & Söhne" has
        // 14 characters, and ü and ö appear as the DOS bytes that OemText maps back in textFields.
        QCOMPARE(file.mid(data + TFktRecord::Laenge + TFktRecord::Bezeichn.offset, 16),
                 QByteArray("\x0eM\x81ller & S\x94hne", 16));

        ErpDateien erp(settings());
        QCOMPARE(erp.FktOeffnen(), 0);
        // A miss returns 4 and leaves the current record all zero bytes.
        QCOMPARE(erp.FktSuchen(QStringLiteral("4712")), 4);  // not padded: not found
        QCOMPARE(erp.FktRecord.daten(), QByteArray(TFktRecord::Laenge, '\0'));
        QCOMPARE(erp.FktSuchen(QStringLiteral("4712      ")), 0);
        QCOMPARE(erp.FktRecord.daten(), full.daten());
        QCOMPARE(OemText(erp.FktRecord.text(TFktRecord::Strasse)), QStringLiteral("Große Straße 5"));
        QCOMPARE(OemText(erp.FktRecord.text(TFktRecord::Betr[4])), QStringLiteral("Fläche 12 m² / 3 m³ Übermaß"));
        QCOMPARE(erp.FktRecord.text(TFktRecord::Kdnr), QByteArray("K-000000000042"));
        QCOMPARE(erp.FktRecord.text(TFktRecord::Anrede), QByteArray());

        // Walks from the first record under the given key until the status is no longer 0. A final
        // 9 is the normal end. Any other status is returned alone so the comparison fails and
        // shows it.
        auto list = [&erp](int key) {
            QStringList out;
            int st = erp.FktErster(key);
            while (st == 0) {
                out << OemText(erp.FktRecord.text(TFktRecord::Bezeichn));
                st = erp.FktNaechster();
            }
            return st == 9 ? out : QStringList{QString::number(st)};
        };
        // The full record has no Bezeichn, so it lists as an empty name and sorts first by name.
        // Under Kommnr its "4712" comes after 0815, 12 and 4711, so it comes last. Under Baustelle
        // its empty site comes before Aachen (Baum), Köln (Müller) and Ulm (Zander).
        QCOMPARE(list(TFktRecord::KeyName), (QStringList{"", "Baum", "Müller & Söhne", "Zander"}));
        QCOMPARE(list(TFktRecord::KeyKommnr), (QStringList{"Baum", "Müller & Söhne", "Zander", ""}));
        QCOMPARE(list(TFktRecord::KeyBaustelle), (QStringList{"", "Baum", "Müller & Söhne", "Zander"}));
        // Once past the end, asking for the next record keeps giving 9.
        QCOMPARE(erp.FktNaechster(), 9);
        QCOMPARE(erp.FktSchliessen(), 0);
        QCOMPARE(erp.BtrieveBeenden(), 0);
    }

    // The length byte, not the field size, decides how much text is returned. A count of 2 over
    // the stored "0010" gives "00", and a field never set gives an empty array.
    void textFields() {
        TLtpRecord r;
        QVERIFY(r.setText(TLtpRecord::Kommnr, "4711      "));
        QCOMPARE(r.text(TLtpRecord::Kommnr), QByteArray("4711      "));  // trailing blanks kept
        r.daten()[TLtpRecord::Posnr.offset] = 2;
        r.daten().replace(TLtpRecord::Posnr.offset + 1, 4, "0010");
        QCOMPARE(r.text(TLtpRecord::Posnr), QByteArray("00"));  // only n characters
        QCOMPARE(r.text(TLtpRecord::Titelnr), QByteArray());
        QCOMPARE(OemText(QByteArray("\x84\x81\xe1\xfc\xfd\x8e\x94\x99\x9a\x82")),
                 QString::fromUtf8("äüß³²ÄöÖÜ") + QChar(0x201A));  // other bytes: the code page's character
    }

    // The import's loop over one project, an update between two get-next
    // calls, every other byte of the file unchanged.
    void positionLoopAndUpdate() {
        // Seven position records are written: one before the project, five of project 4711, and
        // one after it.
        QList<QByteArray> recs;
        TLtpRecord before = position("4710      ", 'P', "0001");
        TLtpRecord los = position("4711      ", 'L', "");
        QVERIFY(los.setText(TLtpRecord::LosText1, OemBytes(QStringLiteral("Rohbau Süd"))));
        TLtpRecord titel = position("4711      ", 'T', "");
        QVERIFY(titel.setText(TLtpRecord::TitelText2, OemBytes(QStringLiteral("Maurerarbeiten"))));
        TLtpRecord p1 = position("4711      ", 'P', "0010");
        QVERIFY(p1.setText(TLtpRecord::PosText1, OemBytes(QStringLiteral("Außenwand"))));
        QVERIFY(p1.setText(TLtpRecord::Einheit, OemBytes(QStringLiteral("m²"))));
        QVERIFY(p1.setMenge(0, 12.5));
        QVERIFY(p1.setMenge(2, 5.0));
        QVERIFY(p1.setReal6(TLtpRecord::Preis, 47.5));
        // Field offsets are byte offsets and Real6 values are six bytes apart, so this addresses
        // the fifteenth value starting at Kosten.
        QVERIFY(p1.setReal6(TLtpRecord::Kosten + 6 * 14, -3.25));
        QVERIFY(p1.setReal6(TLtpRecord::Zeit[2], 0.75));
        p1.setByte(TLtpRecord::Kennung, 'N');
        // Writes byte 1400 directly. The final file comparison proves that the in-place update
        // keeps it.
        p1.daten()[1400] = 'q';  // an unused byte must survive the update
        TLtpRecord other = position("4711      ", 'X', "");
        TLtpRecord p2 = position("4711      ", 'P', "0020");
        // The raw setter stores -5 without the range check that setLfdnr applies; setLfdnr(-1) is
        // refused in runningNumberMustFit.
        p2.setLfdnrRoh(-5);
        TLtpRecord after = position("4712      ", 'P', "0010");
        // Physical order mixes the projects; key 0 keeps duplicates in that order.
        recs << after.daten() << los.daten() << before.daten() << titel.daten() << p1.daten() << other.daten()
             << p2.daten();
        const QString path = LtpDateiName(settings());
        QCOMPARE(records::createFile(path, TLtpRecord::layout(), recs), int(records::Ok));
        const QByteArray fileBefore = readBytes(path);

        ErpDateien erp(settings());
        QCOMPARE(erp.LtpOeffnen(), 0);
        QString kinds;
        // Positions at the first record whose key is at or above "4711      ". The loop ends on
        // the first record of another project, which still has status 0.
        int st = erp.LtpAbSuchen(QStringLiteral("4711      "));
        while (st == 0 && erp.LtpRecord.text(TLtpRecord::Kommnr) == "4711      ") {
            kinds += QLatin1Char(erp.LtpRecord.art());
            if (erp.LtpRecord.art() == 'P' && erp.LtpRecord.text(TLtpRecord::Posnr) == "0010") {
                const TLtpRecord& r = erp.LtpRecord;
                QCOMPARE(r.menge(0), 12.5);
                QCOMPARE(r.menge(2), 5.0);
                QCOMPARE(r.menge(40), 0.0);
                QCOMPARE(r.real6(TLtpRecord::Preis), 47.5);
                QCOMPARE(r.real6(TLtpRecord::Kosten + 6 * 14), -3.25);
                QCOMPARE(r.real6(TLtpRecord::Zeit[2]), 0.75);
                QCOMPARE(r.kennung(), 'N');
                QCOMPARE(OemText(r.text(TLtpRecord::PosText1)), QStringLiteral("Außenwand"));
                QCOMPARE(OemText(r.text(TLtpRecord::Einheit)), QStringLiteral("m²"));
                QString fehler;
                // Uebernehmen stores the running number and sets the taken-over byte to 1. Slot TR
                // 3 maps to slot 3, and LtpAendern writes the current record back where it was
                // read.
                QVERIFY(erp.LtpRecord.Uebernehmen(1234, &fehler));
                QVERIFY(erp.LtpRecord.setMengeFuer(QStringLiteral("TR"), 3, 7.5, &fehler));
                QCOMPARE(erp.LtpAendern(), 0);
            }
            if (erp.LtpRecord.art() == 'P' && erp.LtpRecord.text(TLtpRecord::Posnr) == "0020")
                QCOMPARE(erp.LtpRecord.lfdnr(), qint16(-5));
            st = erp.LtpNaechster();
        }
        QCOMPARE(st, 0);  // stopped at the next project's record
        QCOMPARE(erp.LtpRecord.text(TLtpRecord::Kommnr), QByteArray("4712      "));
        QCOMPARE(kinds, QStringLiteral("LTPXP"));
        // After the end the current record is zeroed. With no record read, LtpAendern refuses with
        // InvalidPositioning and writes nothing.
        QCOMPARE(erp.LtpNaechster(), 9);
        QCOMPARE(erp.LtpRecord.daten(), QByteArray(TLtpRecord::Laenge, '\0'));
        QCOMPARE(erp.LtpAendern(), int(records::InvalidPositioning));  // nothing read: nothing written

        QByteArray expected = fileBefore;
        // p1 is fifth of seven records, so it starts three record lengths before the end of the
        // file.
        const int at = fileBefore.size() - 3 * TLtpRecord::Laenge;  // p1 is the fifth of seven
        // The running number is stored low byte first. 1234 is 0x04D2, so the bytes are 0xD2 and
        // then 0x04.
        expected[at + TLtpRecord::Lfdnr] = char(1234 & 0xff);
        expected[at + TLtpRecord::Lfdnr + 1] = char(1234 >> 8);
        expected[at + TLtpRecord::Uebernommen] = 1;
        // Slot 3 lies 18 bytes (3 × 6) into Mengen. Besides these bytes, every byte of the file,
        // including byte 1400, must be unchanged.
        expected.replace(at + TLtpRecord::Mengen + 18, 6, bytes(*Real6Aus(7.5)));
        QCOMPARE(readBytes(path), expected);
    }

    // "ANG" always maps to slot 0 and ignores the number. "TR" maps numbers 1 to 40 to the slot of
    // the same number. Anything else gives -1.
    void quantitySlots_data() {
        QTest::addColumn<QString>("kennzeichen");
        QTest::addColumn<qint64>("mengenr");
        QTest::addColumn<int>("slot");
        QTest::newRow("offer") << "ANG" << qint64(0) << 0;
        QTest::newRow("offer ignores number") << "ANG" << qint64(7) << 0;
        QTest::newRow("first partial") << "TR" << qint64(1) << 1;
        QTest::newRow("last partial") << "TR" << qint64(40) << 40;
        QTest::newRow("partial 0") << "TR" << qint64(0) << -1;
        QTest::newRow("partial 41") << "TR" << qint64(41) << -1;
        QTest::newRow("negative") << "TR" << qint64(-1) << -1;
        QTest::newRow("unknown kind") << "XY" << qint64(1) << -1;
    }
    // A valid slot receives the same six bytes as the 2.5 row of real6 at Mengen + 6 × slot. A
    // refusal leaves the record unchanged and fills the error text.
    void quantitySlots() {
        QFETCH(QString, kennzeichen);
        QFETCH(qint64, mengenr);
        QFETCH(int, slot);
        QCOMPARE(TLtpRecord::MengenSlot(kennzeichen, mengenr), slot);
        TLtpRecord r = position("4711      ", 'P', "1");
        const QByteArray before = r.daten();
        QString fehler;
        QCOMPARE(r.setMengeFuer(kennzeichen, mengenr, 2.5, &fehler), slot >= 0);
        if (slot < 0) {
            QCOMPARE(r.daten(), before);
            QVERIFY(!fehler.isEmpty());
        } else {
            QByteArray expected = before;
            expected.replace(TLtpRecord::Mengen + 6 * slot, 6, QByteArray::fromHex("820000000020"));
            QCOMPARE(r.daten(), expected);
        }
    }

    // 32767, the largest qint16, is accepted. 32768 is refused with the number in the message, and
    // setLfdnr(-1) is refused too. Neither refusal changes the bytes.
    void runningNumberMustFit() {
        TLtpRecord r = position("4711      ", 'P', "1");
        QString fehler;
        QVERIFY(r.Uebernehmen(32767, &fehler));
        QCOMPARE(r.lfdnr(), qint16(32767));
        QCOMPARE(r.byte(TLtpRecord::Uebernommen), quint8(1));
        const QByteArray before = r.daten();
        QVERIFY(!r.Uebernehmen(32768, &fehler));
        QVERIFY(fehler.contains(QStringLiteral("32768")));
        QVERIFY(!r.setLfdnr(-1));
        QCOMPARE(r.daten(), before);
    }

    // Files still open when the object goes are closed, the session stopped.
    void filesReleasedOnEveryWayOut() {
        QCOMPARE(records::createFile(FktDateiName(settings()), TFktRecord::layout(), {}), int(records::Ok));
        QCOMPARE(records::createFile(LtpDateiName(settings()), TLtpRecord::layout(), {}), int(records::Ok));
        // Both files already exist and are empty, so each open adds exactly one descriptor.
        const int before = openDescriptors();
        {
            ErpDateien erp(settings());
            QCOMPARE(erp.FktOeffnen(), 0);
            QCOMPARE(erp.LtpOeffnen(), 0);
            QCOMPARE(openDescriptors(), before + 2);
        }
        // Destroying the object closes both files without an explicit close call.
        QCOMPARE(openDescriptors(), before);
        ErpDateien erp(settings());
        QCOMPARE(erp.FktOeffnen(), 0);
        // Ending the session also closes the file opened just before. Later calls report
        // FileNotOpen and hold no descriptor.
        QCOMPARE(erp.BtrieveBeenden(), 0);
        QCOMPARE(openDescriptors(), before);
        QCOMPARE(erp.FktErster(6), int(records::FileNotOpen));
    }

    // The file has three record lengths of 'P' bytes but no record-file structure. Opening it is
    // refused, later calls report FileNotOpen, and the bytes are never changed.
    void foreignFileNeverWritten() {
        const QString path = LtpDateiName(settings());
        QFile::remove(path);
        const QByteArray foreign(3 * TLtpRecord::Laenge, 'P');
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(foreign);
        }
        ErpDateien erp(settings());
        QCOMPARE(erp.LtpOeffnen(), int(records::NotARecordFile));
        QCOMPARE(erp.LtpAbSuchen(QStringLiteral("P")), int(records::FileNotOpen));
        QCOMPARE(erp.LtpAendern(), int(records::FileNotOpen));
        QCOMPARE(readBytes(path), foreign);
    }

    // JSON -> file -> JSON -> file gives the same bytes; padding, umlauts, raw bytes.
    void jsonRoundTrip() {
        // Short texts are padded, so "4711" is dumped as "4711      ". mengen is keyed by slot and
        // takes either a number or six raw bytes as hex. {"hex": ...} stores raw bytes in a field,
        // and "bytes" writes raw bytes at given offsets.
        const QByteArray json = R"({
          "datei": "positionen",
          "saetze": [
            {"art": "L", "kommnr": "4711", "losnr": "1", "lostext1": "Größe Süd"},
            {"art": "T", "kommnr": "4711", "losnr": "1", "titelnr": "01", "titeltext1": "m³ und m²"},
            {"art": "P", "kommnr": "4711", "posnr": "0010", "kennung": "N", "postext1": "Außenwand",
             "mengen": {"0": 12.5, "3": 0.1, "4": "00ffffffffff"}, "preis": -47.25, "sonstnetto3": 1e-3,
             "lfdnr": -3, "uebernommen": 1, "einheit": {"hex": "6d fd"}},
            {"art": {"hex": "00"}, "kommnr": "4711", "bytes": [{"offset": 1497, "hex": "7f"}]}
          ]})";
        const QJsonObject description = QJsonDocument::fromJson(json).object();
        QVERIFY(!description.isEmpty());
        const QString first = m_dir.filePath(QStringLiteral("a.dat"));
        const QString second = m_dir.filePath(QStringLiteral("b.dat"));
        QString fehler;
        QVERIFY2(ErpDateiSchreiben(description, first, &fehler), qPrintable(fehler));

        records::Session s;
        records::RecordFile f(s);
        QCOMPARE(f.open(first), 0);
        QByteArray raw;
        // The key has the stored field form: a length byte of 10 followed by the ten padded
        // characters.
        QCOMPARE(f.getGreaterOrEqual(0, QByteArray("\x0a" "4711      "), &raw), 0);
        TLtpRecord los;
        los.daten() = raw;
        // The lot text is read back as its DOS bytes, not as Unicode.
        QCOMPARE(los.text(TLtpRecord::LosText1), QByteArray("Gr\x94\xe1" "e S\x81" "d"));

        QJsonObject dump;
        QVERIFY2(ErpDateiLesen(first, &dump, &fehler), qPrintable(fehler));
        const QJsonArray saetze = dump.value("saetze").toArray();
        QCOMPARE(saetze.size(), 4);
        QCOMPARE(saetze[0].toObject().value("kommnr").toString(), QStringLiteral("4711      "));
        QCOMPARE(saetze[0].toObject().value("lostext1").toString(), QStringLiteral("Größe Süd"));
        const QJsonObject p = saetze[2].toObject();
        // The bytes given as hex for einheit are valid DOS text, so the dump shows them as text.
        QCOMPARE(p.value("einheit").toString(), QStringLiteral("m²"));  // raw bytes that are DOS text
        // The 0.1 written is dumped as it reads back from six bytes, the same value as the 0.1 row
        // of real6.
        QCOMPARE(p.value("mengen").toObject().value("3").toDouble(), 0.10000000000002274);
        // The raw quantity stays spaced hex in the dump, so writing the dump again can give the
        // same bytes.
        QCOMPARE(p.value("mengen").toObject().value("4").toString(), QStringLiteral("00 ff ff ff ff ff"));
        QCOMPARE(p.value("preis").toDouble(), -47.25);
        QCOMPARE(p.value("lfdnr").toInt(), -3);
        QVERIFY2(ErpDateiSchreiben(dump, second, &fehler), qPrintable(fehler));
        // Writing the dump must give a byte-identical file, and reading that file must give an
        // identical dump.
        QCOMPARE(readBytes(second), readBytes(first));
        QJsonObject again;
        QVERIFY(ErpDateiLesen(second, &again, &fehler));
        QCOMPARE(again, dump);
    }

    // Each row must be refused. In "duplicate project", "1" and "1 " both pad to the same project
    // number.
    void jsonRefusals_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("unknown field") << QByteArray(R"({"datei":"projekte","saetze":[{"kommnr":"1","xyz":"a"}]})");
        QTest::newRow("field of another kind") << QByteArray(R"({"datei":"positionen","saetze":[{"art":"L","preis":1}]})");
        QTest::newRow("text too long") << QByteArray(R"({"datei":"positionen","saetze":[{"art":"P","losnr":"123"}]})");
        QTest::newRow("no DOS byte") << QByteArray(R"({"datei":"projekte","saetze":[{"ort":"Besançon"}]})");
        QTest::newRow("slot 41") << QByteArray(R"({"datei":"positionen","saetze":[{"art":"P","mengen":{"41":1}}]})");
        QTest::newRow("overflow") << QByteArray(R"({"datei":"positionen","saetze":[{"art":"P","preis":1e300}]})");
        QTest::newRow("duplicate project") << QByteArray(R"({"datei":"projekte","saetze":[{"kommnr":"1"},{"kommnr":"1 "}]})");
        QTest::newRow("no kind of file") << QByteArray(R"({"saetze":[]})");
    }
    // The file is removed first so a file left by an earlier row cannot pass the check. A refusal
    // must leave no file at the path and must fill the error text.
    void jsonRefusals() {
        QFETCH(QByteArray, json);
        const QString path = m_dir.filePath(QStringLiteral("refused.dat"));
        QFile::remove(path);
        QString fehler;
        QVERIFY(!ErpDateiSchreiben(QJsonDocument::fromJson(json).object(), path, &fehler));
        QVERIFY(!fehler.isEmpty());
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestErpFiles)
#include "tst_erpfiles.moc"
