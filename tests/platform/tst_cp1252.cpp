// Windows-1252 both ways: every byte survives, unknown characters are refused.
#include "platform/text/cp1252.h"

#include <QtTest>

// Checks the text::fromCp1252 and text::toCp1252 pair: single bytes decoding to their code points,
// all bytes round-tripping, and the error text given when a character has no byte in the code
// page.
class TestCp1252 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // All 256 byte values must decode to exactly 256 UTF-16 units and encode back to the same
    // bytes. toCp1252 signals refusal by an empty optional, so has_value() is the success check.
    void everyByteRoundTrips() {
        QByteArray all;
        for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
        const QString decoded = text::fromCp1252(all);
        QCOMPARE(decoded.size(), 256);
        const std::optional<QByteArray> back = text::toCp1252(decoded);
        QVERIFY(back.has_value());
        QCOMPARE(*back, all);
    }

    // Each row pairs a byte with the code point it must decode to. ASCII and 0xA0–0xFF keep their
    // own number, while most of 0x80–0x9F map to other characters, e.g. 0x80 to U+20AC.
    void decoding_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("codePoint");
        QTest::newRow("ascii") << 0x41 << 0x41;
        QTest::newRow("euro") << 0x80 << 0x20AC;
        QTest::newRow("low quote") << 0x84 << 0x201E;
        QTest::newRow("left quote") << 0x93 << 0x201C;
        QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
        QTest::newRow("nbsp") << 0xA0 << 0xA0;
        QTest::newRow("a umlaut") << 0xE4 << 0xE4;
        QTest::newRow("sharp s") << 0xDF << 0xDF;
        // The five undefined bytes become the control characters of the same number.
        QTest::newRow("undefined 81") << 0x81 << 0x81;
        QTest::newRow("undefined 8D") << 0x8D << 0x8D;
        QTest::newRow("undefined 8F") << 0x8F << 0x8F;
        QTest::newRow("undefined 90") << 0x90 << 0x90;
        QTest::newRow("undefined 9D") << 0x9D << 0x9D;
    }
    // Decodes one byte alone; it must give one QChar, and its unicode() value is compared as int
    // to match the column type.
    void decoding() {
        QFETCH(int, byte);
        QFETCH(int, codePoint);
        const QString s = text::fromCp1252(QByteArray(1, static_cast<char>(byte)));
        QCOMPARE(s.size(), 1);
        QCOMPARE(int(s.at(0).unicode()), codePoint);
    }

    // Each row gives text holding a character with no byte in the code page, and the part of the
    // error that must name it. The emoji lies outside the BMP, yet is expected as one code point
    // (U+1F600) rather than two surrogate halves.
    void refusal_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::newRow("omega") << QString::fromUtf8("Bau Ω GmbH") << QString::fromUtf8("„Ω“ (U+03A9)");
        QTest::newRow("emoji") << QString::fromUtf8("x😀") << QString::fromUtf8("„😀“ (U+1F600)");
        // A C1 control whose byte holds another character in this code page.
        QTest::newRow("C1 80") << QString(QChar(0x80)) << QString::fromUtf8("(U+0080)");
    }
    // On refusal the optional is empty and the error out-parameter is filled. It must start and
    // end with the fixed texts and contain the row's expected fragment.
    void refusal() {
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QString error;
        QVERIFY(!text::toCp1252(input, &error).has_value());
        QVERIFY2(error.contains(shown), qPrintable(error));
        QVERIFY(error.startsWith(QStringLiteral("Das Zeichen „")));
        QVERIFY(error.endsWith(QStringLiteral("kann in der Datei nicht gespeichert werden.")));
    }

    // Worked mapping: € gives 0x80, „ gives 0x84, ü gives 0xFC, “ gives 0x93 and Ž gives 0x8E;
    // ASCII letters and the space stay as they are.
    void encodesHighCharacters() {
        const std::optional<QByteArray> b = text::toCp1252(QString::fromUtf8("€„Müller“ Ž"));
        QVERIFY(b.has_value());
        QCOMPARE(*b, QByteArray("\x80\x84M\xFCller\x93 \x8E"));
    }
};

QTEST_MAIN(TestCp1252)
#include "tst_cp1252.moc"
