// INI file with the rules of the Windows profile functions.
#include "platform/text/inifile.h"
#include "testfiles.h"

#include <QtTest>

namespace {

using testfiles::readBytes;
using testfiles::writeBytes;

}  // namespace

// Each test writes raw bytes to a file in a temporary directory, loads it with text::IniFile and
// then checks either lookups or the exact bytes written back; rows of one test share the default
// file name, so each row overwrites the previous file.
class TestIniFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString file(const QString& name = QStringLiteral("test.ini")) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Rows pin the lookup rules: sections and keys match without regard to case, blanks around
    // names and values are trimmed, one matching pair of double or single quotes is stripped, only
    // the first '=' splits key from value, and the first matching section and key win.
    void lookup_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");
        const QByteArray basic = "[Rovidoz]\r\nDBName=ROVIDOZ\r\n";
        QTest::newRow("plain") << basic << "Rovidoz" << "DBName" << true << "ROVIDOZ";
        QTest::newRow("case of section and key") << basic << "ROVIDOZ" << "dbname" << true << "ROVIDOZ";
        QTest::newRow("missing key") << basic << "Rovidoz" << "DSName" << false << "";
        QTest::newRow("missing section") << basic << "Control" << "DBName" << false << "";
        QTest::newRow("empty value") << QByteArray("[S]\r\nk=\r\n") << "S" << "k" << true << "";
        QTest::newRow("trimmed") << QByteArray("[ S ]\r\n  k  =  a b  \r\n") << "S" << "k" << true << "a b";
        QTest::newRow("double quotes") << QByteArray("[S]\r\nk= \"a; b\" \r\n") << "S" << "k" << true << "a; b";
        QTest::newRow("single quotes") << QByteArray("[S]\r\nk='x'\r\n") << "S" << "k" << true << "x";
        // Only the outer pair goes: ""x"" reads as "x" with its inner quotes kept.
        QTest::newRow("one pair only") << QByteArray("[S]\r\nk=\"\"x\"\"\r\n") << "S" << "k" << true << "\"x\"";
        QTest::newRow("unbalanced quote kept") << QByteArray("[S]\r\nk=\"x\r\n") << "S" << "k" << true << "\"x";
        QTest::newRow("mixed quotes kept") << QByteArray("[S]\r\nk=\"x'\r\n") << "S" << "k" << true << "\"x'";
        QTest::newRow("value with equals") << QByteArray("[S]\r\nk=a=b\r\n") << "S" << "k" << true << "a=b";
        QTest::newRow("backslashes") << QByteArray("[S]\r\nk=\\\\server\\share\\daten\r\n") << "S" << "k" << true
                                     << "\\\\server\\share\\daten";
        QTest::newRow("first key wins") << QByteArray("[S]\r\nk=1\r\nK=2\r\n") << "S" << "k" << true << "1";
        QTest::newRow("first section wins") << QByteArray("[S]\r\nk=1\r\n[T]\r\n[s]\r\nk=2\r\n") << "S" << "k" << true << "1";
        // A later section with the same name is not searched, even when the first one has no such
        // key.
        QTest::newRow("key only in later twin section") << QByteArray("[S]\r\n[s]\r\nk=2\r\n") << "S" << "k" << false << "";
        QTest::newRow("comment is no key") << QByteArray("[S]\r\n;k=1\r\n") << "S" << "k" << false << "";
        QTest::newRow("key before any section") << QByteArray("k=1\r\n[S]\r\n") << "S" << "k" << false << "";
        QTest::newRow("key of next section") << QByteArray("[S]\r\n[T]\r\nk=1\r\n") << "S" << "k" << false << "";
        QTest::newRow("LF line ends") << QByteArray("[S]\nk=1\nj=2") << "S" << "j" << true << "2";
        // Bytes are read in the Windows code page 1252, so these single bytes must come back as
        // the umlaut and German quotes of the expected string.
        QTest::newRow("cp1252 bytes") << QByteArray("[Firma]\r\nFirmaName=M\xFCller \x84" "Bau\x93\r\n") << "Firma"
                                      << "FirmaName" << true << QString::fromUtf8("Müller „Bau“");
    }
    // Checks both lookups: the optional one is empty when nothing is found, and the overload with
    // a fallback returns that fallback instead.
    void lookup() {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(bool, found);
        QFETCH(QString, value);
        writeBytes(file(), content);
        text::IniFile ini(file());
        QVERIFY(ini.load());
        const std::optional<QString> v = ini.value(section, key);
        QCOMPARE(v.has_value(), found);
        if (found) QCOMPARE(*v, value);
        QCOMPARE(ini.value(section, key, QStringLiteral("fallback")), found ? value : QStringLiteral("fallback"));
    }

    // Rows compare exact bytes after one setValue and save, so they pin where lines go and what
    // stays untouched: comments, blank lines, other keys and backslashes are kept as they were.
    void editing_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        const QByteArray handmade =
            "; Einstellungen\r\n"
            "[Rovidoz]\r\n"
            "  dbname = ALT  \r\n"
            "Eigener=Wert ; bleibt\r\n"
            "DBVerzeichnis=\\\\server\\share\\daten\r\n"
            "\r\n"
            "; Ende Rovidoz\r\n"
            "[Control]\r\n"
            "X=1\r\n";
        // The matched line is rewritten as key=value with the file's own key spelling: "  dbname =
        // ALT  " becomes "dbname=NEU", and the caller's "DBName" is not used.
        QTest::newRow("replace in place, file's key spelling")
            << handmade << "ROVIDOZ" << "DBName" << "NEU"
            << QByteArray(handmade).replace("  dbname = ALT  \r\n", "dbname=NEU\r\n");
        // An equal value leaves the padded line and every other byte unchanged.
        QTest::newRow("same value leaves the line as it is")
            << handmade << "Rovidoz" << "DBName" << "ALT" << handmade;
        // A new key goes after the section's last key line, so the blank line and the "; Ende
        // Rovidoz" comment stay between it and [Control].
        QTest::newRow("missing key after the last key line")
            << handmade << "Rovidoz" << "DSName" << "ROVIDOZ"
            << QByteArray(handmade).replace("daten\r\n\r\n", "daten\r\nDSName=ROVIDOZ\r\n\r\n");
        QTest::newRow("missing key at the end of the last section")
            << handmade << "Control" << "RavezuzNotebook" << "0" << handmade + "RavezuzNotebook=0\r\n";
        // An unknown section is appended at the end of the file with its header and the key.
        QTest::newRow("missing section at the end")
            << handmade << "Replikation" << "NetzDBName" << "ROVIDOZ"
            << handmade + "[Replikation]\r\nNetzDBName=ROVIDOZ\r\n";
        // With no key lines the new key follows the header directly, ahead of the comment.
        QTest::newRow("section without keys")
            << QByteArray("[S]\r\n; nur Kommentar\r\n[T]\r\n") << "S" << "k" << "v"
            << QByteArray("[S]\r\nk=v\r\n; nur Kommentar\r\n[T]\r\n");
        QTest::newRow("first of twin sections")
            << QByteArray("[S]\r\na=1\r\n[s]\r\nk=2\r\n") << "S" << "k" << "3"
            << QByteArray("[S]\r\na=1\r\nk=3\r\n[s]\r\nk=2\r\n");
        QTest::newRow("empty file") << QByteArray() << "S" << "k" << "v" << QByteArray("[S]\r\nk=v\r\n");
        // Every line is written back with CRLF, including the untouched "# x" line.
        QTest::newRow("LF file written with CRLF")
            << QByteArray("[S]\nk=1\n# x\n") << "S" << "k" << "2" << QByteArray("[S]\r\nk=2\r\n# x\r\n");
        // Setting the value the line already reads as, blanks included, gives the line back byte
        // for byte.
        QTest::newRow("quoted value with blanks stays quoted")
            << QByteArray("[S]\r\nk=\"  a  \"\r\n") << "S" << "k" << "  a  " << QByteArray("[S]\r\nk=\"  a  \"\r\n");
        // Leading or trailing blanks would be trimmed on reading, so such values are written
        // inside double quotes: " b " is stored as "\" b \"".
        QTest::newRow("blanks at the ends are written in quotes")
            << QByteArray("[S]\r\nk=a\r\n") << "S" << "k" << " b " << QByteArray("[S]\r\nk=\" b \"\r\n");
        QTest::newRow("new key with blanks in quotes")
            << QByteArray("[S]\r\n") << "S" << "k" << "x " << QByteArray("[S]\r\nk=\"x \"\r\n");
        // A value that already starts and ends with quotes is wrapped in double quotes, so reading
        // strips only the added pair and returns 'x'.
        QTest::newRow("a value in quotes keeps them")
            << QByteArray("[S]\r\n") << "S" << "k" << "'x'" << QByteArray("[S]\r\nk=\"'x'\"\r\n");
        // Anything else is written unquoted and unescaped; ä is stored as the single code-page
        // byte 0xE4.
        QTest::newRow("value written raw")
            << QByteArray("[S]\r\n") << "S" << "k" << QString::fromUtf8("\\\\srv\\a;b,c \"ä\"")
            << QByteArray("[S]\r\nk=\\\\srv\\a;b,c \"\xE4\"\r\n");
    }
    void editing() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        writeBytes(file(), before);
        text::IniFile ini(file());
        QVERIFY(ini.load());
        QVERIFY(ini.setValue(section, key, value));
        QVERIFY2(ini.save(), qPrintable(ini.errorString()));
        QCOMPARE(readBytes(file()), after);
    }

    // Characters outside the code page and line breaks are refused; a CR LF in a value would start
    // a new line that reads back as a section header.
    void refusesWhatTheFileCannotHold_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("omega") << QString::fromUtf8("Ω") << QString::fromUtf8("Das Zeichen „Ω“");
        QTest::newRow("emoji") << QString::fromUtf8("😀") << QString::fromUtf8("Das Zeichen „😀“");
        QTest::newRow("line break") << QStringLiteral("a\r\n[Evil]") << QStringLiteral("Zeilenumbruch");
    }
    // Both replacing an existing key and adding a new one are refused, and toBytes shows the
    // in-memory content still equals the loaded bytes.
    void refusesWhatTheFileCannotHold() {
        QFETCH(QString, value);
        QFETCH(QString, message);
        const QByteArray before = "[S]\r\nk=alt\r\n";
        writeBytes(file(), before);
        text::IniFile ini(file());
        QVERIFY(ini.load());
        QVERIFY(!ini.setValue(QStringLiteral("S"), QStringLiteral("k"), value));
        QVERIFY2(ini.errorString().contains(message), qPrintable(ini.errorString()));
        QVERIFY(!ini.setValue(QStringLiteral("S"), QStringLiteral("neu"), value));
        QCOMPARE(ini.toBytes(), before);
    }

    // Whatever is written reads back as it was set.
    void valuesReadBackAsSet_data() {
        // Rows cover blanks at either end, values that look quoted, a lone quote, inner quotes and
        // the empty string; each row is named by its own value.
        QTest::addColumn<QString>("value");
        for (const char* v : {"  zwei Blanks vorn", "hinten ", "\"x\"", "'y'", "\"halb", "a \"b\" c", ""})
            QTest::newRow(v) << QString::fromUtf8(v);
    }
    // A second IniFile reads the saved file, so the check covers both the quoting done on writing
    // and the stripping done on reading; the fallback "fehlt" would show a lost key.
    void valuesReadBackAsSet() {
        QFETCH(QString, value);
        writeBytes(file(), "[S]\r\nk=alt\r\n");
        text::IniFile ini(file());
        QVERIFY(ini.load());
        QVERIFY(ini.setValue(QStringLiteral("S"), QStringLiteral("k"), value));
        QVERIFY(ini.save());
        text::IniFile again(file());
        QVERIFY(again.load());
        QCOMPARE(again.value(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("fehlt")), value);
    }

    // A file saved as UTF-8 with a byte-order mark (a Windows editor) keeps
    // its first section and is written back in the code page; a line the
    // code page cannot hold refuses the save and leaves the file unchanged.
    void utf8WithByteOrderMark_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");  // empty: the save is refused
        // The byte-order mark is dropped, the two UTF-8 bytes of ü become one code-page byte, and
        // the new DBName follows ServerName in [Rovidoz].
        QTest::newRow("umlaut") << QByteArray("\xEF\xBB\xBF[Rovidoz]\r\nServerName=srv\r\n[Firma]\r\nFirmaName=M\xC3\xBCller\r\n")
                                << QByteArray("[Rovidoz]\r\nServerName=srv\r\nDBName=X\r\n[Firma]\r\nFirmaName=M\xFCller\r\n");
        QTest::newRow("LF only") << QByteArray("\xEF\xBB\xBF[Rovidoz]\nServerName=srv\n")
                                 << QByteArray("[Rovidoz]\r\nServerName=srv\r\nDBName=X\r\n");
        QTest::newRow("comment the code page cannot hold")
            << QByteArray("\xEF\xBB\xBF; \xCE\xA9 Einstellungen\r\n[Rovidoz]\r\nServerName=srv\r\n") << QByteArray();
        // The check mark sits in a line the test never sets, yet it still blocks the save.
        QTest::newRow("foreign key line")
            << QByteArray("\xEF\xBB\xBF[Rovidoz]\r\nServerName=srv\r\nNotiz=\xE2\x9C\x93\r\n") << QByteArray();
    }
    void utf8WithByteOrderMark() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        writeBytes(file(), before);
        text::IniFile ini(file());
        QVERIFY(ini.load());
        QCOMPARE(ini.value(QStringLiteral("Rovidoz"), QStringLiteral("ServerName"), QString()), QStringLiteral("srv"));
        QVERIFY(ini.setValue(QStringLiteral("Rovidoz"), QStringLiteral("DBName"), QStringLiteral("X")));
        // setValue succeeds even for the refused rows; the error only appears on save, its message
        // begins with the offending character in German quotes, and the file keeps its original
        // bytes, mark included.
        if (after.isEmpty()) {
            QVERIFY(!ini.save());
            QVERIFY2(ini.errorString().startsWith(QStringLiteral("Das Zeichen „")), qPrintable(ini.errorString()));
            QCOMPARE(readBytes(file()), before);
        } else {
            QVERIFY2(ini.save(), qPrintable(ini.errorString()));
            QCOMPARE(readBytes(file()), after);
        }
    }

    // A file that was readable by group and others ends up readable and writable by its owner only
    // after a save.
    void savesOwnerOnly() {
        const QString path = file(QStringLiteral("perm.ini"));
        writeBytes(path, "[S]\r\n");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        text::IniFile ini(path);
        QVERIFY(ini.load());
        QVERIFY(ini.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
        QVERIFY(ini.save());
        // The mask holds the nine owner, group and other bits, so the ReadUser and WriteUser flags
        // Qt also reports for the current user do not enter the comparison.
        const QFile::Permissions alle = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                        QFile::ExeOwner;
        QCOMPARE(QFile::permissions(path) & alle, QFile::ReadOwner | QFile::WriteOwner);
    }

    // A missing file loads as empty without error; setValue works in memory, and only save fails
    // when the parent folder does not exist, leaving a message in errorString.
    void missingFileAndFailedSave() {
        text::IniFile missing(file(QStringLiteral("gibtsnicht.ini")));
        QVERIFY(missing.load());
        QVERIFY(!missing.value(QStringLiteral("S"), QStringLiteral("k")).has_value());

        text::IniFile nowhere(m_dir.filePath(QStringLiteral("kein/ordner/x.ini")));
        QVERIFY(nowhere.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
        QVERIFY(!nowhere.save());
        QVERIFY(!nowhere.errorString().isEmpty());
    }
};

QTEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
