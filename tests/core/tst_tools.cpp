// Shared routines: ERP text conversion, padding, OZ formatting, lists, grid
// columns and the debug log.
#include "core/folders.h"
#include "core/tools.h"
#include "platform/text/cp1252.h"
#include "scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QtTest>

// QtTest runs each private slot as a test function in declaration order; a slot ending in _data
// fills the table of rows that the slot of the same name then reads with QFETCH, once for every
// row.
class TestTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs raw bytes from an ERP file with the text OemNachAnsi must return. The rows
    // cover mapped letters, bytes that must not be taken for a similar letter, plain ASCII that
    // passes unchanged, high bytes outside the mapping that keep their own value, an embedded zero
    // byte and the empty array.
    void oemNachAnsi_data() {
        QTest::addColumn<QByteArray>("oem");
        QTest::addColumn<QString>("ansi");
        QTest::newRow("umlauts") << QByteArray("\x84\x81\xE1") << QStringLiteral("äüß");
        QTest::newRow("capitals") << QByteArray("\x8E\x99\x9A\x94") << QStringLiteral("ÄÖÜö");
        QTest::newRow("cube is not ue") << QByteArray("m\xFC") << QStringLiteral("m³");
        QTest::newRow("square") << QByteArray("m\xFD") << QStringLiteral("m²");
        QTest::newRow("plain text") << QByteArray("Wand 12,5 m") << QStringLiteral("Wand 12,5 m");
        QTest::newRow("other high bytes stay") << QByteArray("\xA7\xE4") << QStringLiteral("\u00A7\u00E4");
        // Bytes 0x80-0x9F outside the table are the code page's characters,
        // never control characters that the settings could not hold.
        QTest::newRow("euro and quotes") << QByteArray("\x80\x82\x93\x9F") << QStringLiteral("\u20AC\u201A\u201C\u0178");
        // The two-argument QByteArray constructor is needed because the literal would otherwise
        // end at the zero byte. The expected QString appends QChar(0) for the same reason, so the
        // row proves that conversion does not cut the text at a zero.
        QTest::newRow("zero byte keeps length") << QByteArray("a\0b", 3) << QString(QStringLiteral("a")) + QChar(0) + "b";
        // QCOMPARE on QString compares contents, so a null result and an empty result both satisfy
        // this row.
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void oemNachAnsi() {
        QFETCH(QByteArray, oem);
        QFETCH(QString, ansi);
        QCOMPARE(OemNachAnsi(oem), ansi);
    }

    // Whatever the ERP file holds, the converted text can be written back in
    // the code page (settings file, reports) and keeps its length.
    void oemNachAnsiJedesByte() {
        QByteArray alle;
        // The loop starts at 1, so all 255 non-zero byte values go through one call; the zero byte
        // has its own row in oemNachAnsi_data.
        for (int b = 1; b < 256; ++b) alle.append(char(b));
        const QString text = OemNachAnsi(alle);
        // The sizes must be equal: one character per byte, with no byte dropped and none widened
        // into two UTF-16 units.
        QCOMPARE(text.size(), alle.size());
        QString fehler;
        // has_value() on the optional result means every converted character could be encoded by
        // toCp1252; if it cannot, the text written into fehler becomes the failure message.
        QVERIFY2(text::toCp1252(text, &fehler).has_value(), qPrintable(fehler));
    }

    // Padding appends the fill character on the right up to the length. A longer string is
    // returned whole and never cut, and an empty string becomes fill only: "" with length 3 gives
    // three blanks.
    void rechtsAuffuellen_data() {
        QTest::addColumn<QString>("s");
        QTest::addColumn<int>("laenge");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << "1234" << 10 << "1234      ";
        QTest::newRow("longer stays whole") << "123456789012" << 10 << "123456789012";
        QTest::newRow("exact") << "12345" << 5 << "12345";
        QTest::newRow("empty") << "" << 3 << "   ";
    }
    void rechtsAuffuellen() {
        QFETCH(QString, s);
        QFETCH(int, laenge);
        QFETCH(QString, expected);
        QCOMPARE(RechtsAuffuellen(s, laenge, QLatin1Char(' ')), expected);
    }

    // The mask's characters only mark groups. A new group starts wherever the mask character
    // changes, and a dot goes between groups, so "xxyyyzzz" and "aabbbaaa" both split 2-3-3. The
    // output never runs past the mask ("123" under "1" gives "1") and stops when the number runs
    // out ("01" under "1122" gives "01" with no dot). An empty mask gives "".
    void ozFormatieren_data() {
        QTest::addColumn<QString>("maske");
        QTest::addColumn<QString>("posNr");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two groups") << "1122" << "0102" << "01.02";
        QTest::newRow("one character") << "1" << "7" << "7";
        QTest::newRow("number longer than mask") << "1" << "123" << "1";
        QTest::newRow("three groups") << "xxyyyzzz" << "abcdefgh" << "ab.cde.fgh";
        QTest::newRow("same split other mask") << "aabbbaaa" << "12345678" << "12.345.678";
        QTest::newRow("number shorter than mask") << "1122" << "01" << "01";
        QTest::newRow("empty mask") << "" << "0102" << "";
    }
    void ozFormatieren() {
        QFETCH(QString, maske);
        QFETCH(QString, posNr);
        QFETCH(QString, expected);
        QCOMPARE(OzFormatieren(maske, posNr), expected);
    }

    // Every element, the last one included, is followed by a semicolon, so one empty element still
    // gives ";". Semicolons and quotes inside elements are copied unchanged.
    void listeVerbinden_data() {
        QTest::addColumn<QStringList>("liste");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two") << QStringList{"a", "b"} << "a;b;";
        QTest::newRow("one empty") << QStringList{""} << ";";
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("no quoting") << QStringList{"x;y", "\"z\""} << "x;y;\"z\";";
    }
    void listeVerbinden() {
        QFETCH(QStringList, liste);
        QFETCH(QString, expected);
        // zeile starts out non-empty so that each row proves ListeVerbinden replaces the target
        // string and does not append to it.
        QString zeile = QStringLiteral("old");
        ListeVerbinden(liste, zeile);
        QCOMPARE(zeile, expected);
    }

    // With a duplicate name the later index wins (2, not 0). An unknown name, a name that differs
    // only in case and an empty list all give 0, which is also the index of the first column, so a
    // caller gets the same value for "first" and "not found".
    void spaltenIndex() {
        const QStringList spalten{"zeile", "text", "zeile"};
        QCOMPARE(SpaltenIndex(spalten, "zeile"), 2);
        QCOMPARE(SpaltenIndex(spalten, "text"), 1);
        QCOMPARE(SpaltenIndex(spalten, "Zeile"), 0);  // case-sensitive
        QCOMPARE(SpaltenIndex(spalten, "fehlt"), 0);
        QCOMPARE(SpaltenIndex({}, "zeile"), 0);
    }

    // A line is the date as dd.MM.yyyy, then the time only if it is not exactly midnight, then ":
    // " and the message. 00:00:00 drops the time, while 00:00:01 keeps it.
    void debugZeile_data() {
        QTest::addColumn<QDateTime>("zeitpunkt");
        QTest::addColumn<QString>("expected");
        QTest::newRow("day time") << QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9)) << "05.03.2024 14:05:09: Splash 71";
        QTest::newRow("midnight") << QDateTime(QDate(2024, 3, 5), QTime(0, 0)) << "05.03.2024: Splash 71";
        QTest::newRow("just after midnight") << QDateTime(QDate(2024, 3, 5), QTime(0, 0, 1)) << "05.03.2024 00:00:01: Splash 71";
    }
    void debugZeile() {
        QFETCH(QDateTime, zeitpunkt);
        QFETCH(QString, expected);
        QCOMPARE(DebugZeile(zeitpunkt, QStringLiteral("Splash 71")), expected);
    }

    void debugLog() {
        QTemporaryDir dir;
        // XDG_CONFIG_HOME is set before the first call to RavezuzDatenVerzeichnis, so the folder
        // that call returns is resolved inside the temporary directory, which QTemporaryDir
        // deletes when dir goes out of scope.
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
        QVERIFY(QDir().mkpath(RavezuzDatenVerzeichnis()));
        const QString pfad = RavezuzDatenVerzeichnis() + "/DEBUG.TXT";
        {
            // An old log with content is prepared first, so the checks below prove that
            // DebugAnlegen empties an existing file instead of only creating new ones.
            QFile alt(pfad);
            QVERIFY(alt.open(QIODevice::WriteOnly));
            alt.write("alter Inhalt\r\n");
        }
        ScriptedDialogs dialoge;
        // Group and others are given read rights before DebugAnlegen, so the permission check can
        // only pass if DebugAnlegen takes those rights away.
        QFile(pfad).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                   QFileDevice::ReadGroup);
        DebugAnlegen();
        QCOMPARE(QFileInfo(pfad).size(), 0);
        // The log names servers and databases: readable by its owner only.
        QCOMPARE(QFileInfo(pfad).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup |
                                                  QFileDevice::WriteOther | QFileDevice::WriteGroup),
                 QFileDevice::Permissions());
        DebugSchreiben(QStringLiteral("Splash 71 DebugFile angelegt"));
        DebugSchreiben(QStringLiteral("DBInst 114 Größe"));
        // ScriptedDialogs records every message shown while it exists; an empty list proves that
        // creating and writing the log raised no message.
        QVERIFY(dialoge.texts().isEmpty());

        QFile datei(pfad);
        QVERIFY(datei.open(QIODevice::ReadOnly));
        const QByteArray inhalt = datei.readAll();
        // Each line ends in CRLF. Splitting on '\n' therefore leaves '\r' at the end of every
        // piece and an empty third piece after the final newline, hence the count of 3 and the \r
        // before $ in the pattern.
        const QList<QByteArray> zeilen = inhalt.split('\n');
        QCOMPARE(zeilen.size(), 3);
        QVERIFY(zeilen.at(2).isEmpty());
        // The time group is optional because DebugZeile leaves the time out at exactly midnight,
        // so the check also holds when it runs at that moment.
        const QRegularExpression form(QStringLiteral(R"(^\d\d\.\d\d\.\d{4}( \d\d:\d\d:\d\d)?: Splash 71 DebugFile angelegt\r$)"));
        QVERIFY2(form.match(QString::fromLatin1(zeilen.at(0))).hasMatch(), zeilen.at(0).constData());
        // Single-byte text, not UTF-8.
        QVERIFY(zeilen.at(1).endsWith(QByteArray(": DBInst 114 Gr\xF6\xDF" "e\r")));
    }

    void debugLogUnwritable() {
        // The settings folder's name is taken by a file: nothing can be created
        // in it, whatever the rights of the test.
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
        {
            QFile sperre(RavezuzDatenVerzeichnis());
            QVERIFY(sperre.open(QIODevice::WriteOnly));
        }

        ScriptedDialogs dialoge;
        DebugAnlegen();
        DebugSchreiben(QStringLiteral("Splash 72"));
        DebugSchreiben(QStringLiteral("Splash 73"));
        // One message for the failed creation, then one for each DebugSchreiben call: every write
        // reports its own failure and is not silently dropped after the first.
        QCOMPARE(dialoge.texts(), (QStringList{"DebugFile konnte nicht angelegt werden",
                                               "In die DebugFile konnte nicht geschrieben werden",
                                               "In die DebugFile konnte nicht geschrieben werden"}));
    }

    // Slots run in declaration order, so this last slot sees QuorbexKommnr after every other slot
    // in the class; none of them assigns it.
    void quorbexKommnrStartsEmpty() { QVERIFY(QuorbexKommnr.isEmpty()); }
};

// QTEST_MAIN supplies main(); the .moc include is needed because a Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(TestTools)
#include "tst_tools.moc"
