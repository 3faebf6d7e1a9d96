// The configuration record and "ROVIDOZ.INI": new file, read defaults,
// hand-edited files, scrambled passwords, refusals.
#include "core/folders.h"
#include "core/inidaten.h"
#include "scripteddialogs.h"
#include "testfiles.h"

#include <QtTest>

namespace {

using testfiles::readBytes;
using testfiles::writeBytes;

// Turns each "\n" of a C string into the "\r\n" line ends the file uses, so expected bytes can be
// written one line per key.
QByteArray crlf(const char* lines) { return QByteArray(lines).replace("\n", "\r\n"); }

// All nine owner, group and other bits; masking with them drops QFile's per-user flags, so only
// the file mode is compared.
constexpr QFile::Permissions kAlleRechte = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::WriteOther | QFile::ExeOther;

// Reads one IniDaten field by name, so data rows can name the field to check; any name not listed
// gives an invalid QVariant.
QVariant feld(const QString& name) {
    const TIniRecord& r = IniDaten;
    if (name == "ControlZeileNr") return r.ControlZeileNr;
    if (name == "FensterProjektBreite") return r.FensterProjektBreite;
    if (name == "debug") return r.debug;
    if (name == "update") return r.update;
    if (name == "DatenExport") return r.DatenExport;
    if (name == "ControlKopieErhoehen") return r.ControlKopieErhoehen;
    if (name == "FirmaName") return r.FirmaName;
    if (name == "DBName") return r.DBName;
    if (name == "LetzteBlattNr") return r.LetzteBlattNr;
    return QVariant();
}

}  // namespace

class TestIniDaten : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    QTemporaryDir m_system;
    QTemporaryDir m_wd;
    // A new one is made in init and deleted in cleanup, so every test sees only its own dialogs.
    ScriptedDialogs* m_dialogs = nullptr;
    QString m_ini;

    // The path is made canonical, so expected paths match the current-directory paths the code
    // writes, even when the temporary folder is reached through a symbolic link.
    QString wd() const { return QDir(m_wd.path()).canonicalPath(); }

private Q_SLOTS:
    void initTestCase() {
        // Points Qt's config locations at the temporary folders before the path is asked for, so
        // the real user configuration is never read or written.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_DIRS", m_system.path().toUtf8());
        QVERIFY(QDir::setCurrent(m_wd.path()));
        m_ini = m_home.path() + "/Rovidoz/ROVIDOZ.INI";
        QCOMPARE(IniDateiPfad(), m_ini);
    }
    void init() {
        // Every test starts with an empty Rovidoz folder, so no file written by an earlier test is
        // read.
        QDir(m_home.path() + "/Rovidoz").removeRecursively();
        QVERIFY(QDir().mkpath(m_home.path() + "/Rovidoz"));
        m_dialogs = new ScriptedDialogs;
        // Resets IniDaten to the new-file values.
        IniVorbelegen();
    }
    void cleanup() {
        delete m_dialogs;
        m_dialogs = nullptr;
    }

    void newFile() {
        IniAnlegen();
        QVERIFY(m_dialogs->texts().isEmpty());
        const QByteArray w = wd().toUtf8();
        // The expected new file: fixed section and key order, CRLF line ends, empty strings as
        // empty values and flags as 0 or 1, with every @ replaced by the working directory.
        const QByteArray expected = crlf(
            "[Rovidoz]\n"
            "ServerName=\n"
            "ServerAdminPassword=\n"
            "ServerAP1=\n"
            "ServerAdminUser=\n"
            "DBName=ROVIDOZ\n"
            "DSName=ROVIDOZ\n"
            "DBVerzeichnis=@/daten\n"
            "DBUNCVerzeichnis=@/daten\n"
            "ProgVerzeichnis=@\n"
            "MasterVerzeichnis=C:\\PROGRAMME\\QUORBEX\\DATA\\BASE\n"
            "MasterDatei=Quorbex\n"
            "[Firma]\n"
            "FirmaName=\n"
            "Version=2.5.0.81\n"
            "Entwicklerversion=0\n"
            "debug=0\n"
            "update=1\n"
            "[Ansicht]\n"
            "AnsichtBerechZeile=1\n"
            "AnsichtRavezuz=0\n"
            "AnsichtDruckvorschau=0\n"
            "AnsichtTabelle=Einzelmenge\n"
            "FensterProjektBreite=900\n"
            "FensterProjektHoehe=700\n"
            "FensterRavezuzBreite=900\n"
            "FensterRavezuzHoehe=700\n"
            "FensterRavezuzZeilen=6\n"
            "FensterBerechBreite=900\n"
            "FensterBerechHoehe=700\n"
            "[Control]\n"
            "ControlKopieLoeschen=0\n"
            "ControlKopieErhoehen=1\n"
            "ControlTRueberschreiben=1\n"
            "ControlZeit=0\n"
            "ControlZeileNr=1\n"
            "ControlAnzahl=0\n"
            "Satzsperre=0\n"
            "DatenExport=1\n"
            "RavezuzBaustelle=0\n"
            "RavezuzNotebook=0\n"
            "DruckenPosOZ=0\n"
            "PosManuell=0\n"
            "LetzteBlattNr=\n"
            "RaumKopie=0\n"
            "PositionsKopie=0\n"
            "NachtragPosnr=Nachtrag\n"
            "NachtragText=Nachtragsposition\n"
            "[Replikation]\n"
            "NetzServerName=\n"
            "NetzServerAdminPassword=\n"
            "NetzServerAP1=\n"
            "NetzServerAdminUser=\n"
            "NetzDBName=ROVIDOZ\n"
            "NetzDSName=ROVIDOZ\n"
            "NetzDBVerzeichnis=@/daten\n"
            "NetzDBUNCVerzeichnis=@/daten\n").replace("@", w);
        QCOMPARE(readBytes(m_ini), expected);
        // A new file is readable and writable by its owner only.
        QCOMPARE(QFile::permissions(m_ini) & kAlleRechte, QFile::ReadOwner | QFile::WriteOwner);

        // Read back, the record is the new-file record.
        const TIniRecord neu = IniDaten;
        // The record is cleared, but Version and VersionDatum are carried over by hand before the
        // read, so the comparison covers what the file supplies.
        IniDaten = TIniRecord();
        IniDaten.Version = neu.Version;
        IniDaten.VersionDatum = neu.VersionDatum;
        IniLesen();
        QVERIFY(IniDaten == neu);
        QCOMPARE(IniDaten.VersionDatum, QStringLiteral("15.07.2011"));
        QVERIFY(IniLetzterFehler().isEmpty());
    }

    void readDefaults_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("section header only") << QByteArray("[Rovidoz]\r\n");
        QTest::newRow("no file") << QByteArray();
    }
    void readDefaults() {
        QFETCH(QByteArray, content);
        if (!content.isNull()) writeBytes(m_ini, content);
        // Read defaults equal the new-file values except for two things: the two control flags are
        // off when absent, and the data folders are built from the working directory.
        TIniRecord expected = IniDaten;  // new-file values
        expected.ControlKopieErhoehen = false;
        expected.ControlTRueberschreiben = false;
        expected.DBVerzeichnis = wd() + "/daten";
        expected.DBUNCVerzeichnis = UncPfad(wd() + "/daten");
        // Foreign values are set first, so the check proves that IniLesen sets these fields even
        // when the file leaves them out.
        IniDaten.DBName = "etwas anderes";
        IniDaten.FensterProjektBreite = 1;
        IniLesen();
        QVERIFY(IniDaten == expected);
        QCOMPARE(IniDaten.DBName, QStringLiteral("ROVIDOZ"));
        QVERIFY(IniDaten.update && IniDaten.DatenExport);
        QCOMPARE(IniDaten.FensterRavezuzZeilen, 6);
        QCOMPARE(IniDaten.FensterBerechBreite, 900);
        QCOMPARE(IniDaten.FensterBerechHoehe, 700);
        QVERIFY(IniLetzterFehler().isEmpty());
    }

    void deletedLinesReadAsZero() {
        IniAnlegen();
        QByteArray bytes = readBytes(m_ini);
        // A new file writes both flags as 1; with their lines deleted they read as off, while
        // DatenExport, still present, stays on.
        bytes.replace("ControlKopieErhoehen=1\r\n", "").replace("ControlTRueberschreiben=1\r\n", "");
        writeBytes(m_ini, bytes);
        IniLesen();
        QVERIFY(!IniDaten.ControlKopieErhoehen);
        QVERIFY(!IniDaten.ControlTRueberschreiben);
        QVERIFY(IniDaten.DatenExport);
    }

    void parsing_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // An unreadable or empty number gives ControlZeileNr's default of 1, blanks around a
        // number are tolerated, and "1,5" reads as 1.
        QTest::newRow("number not a number") << QByteArray("[Control]\r\nControlZeileNr=abc\r\n") << "ControlZeileNr" << QVariant(1);
        QTest::newRow("number") << QByteArray("[Control]\r\nControlZeileNr=2\r\n") << "ControlZeileNr" << QVariant(2);
        QTest::newRow("number negative") << QByteArray("[Control]\r\nControlZeileNr= -3 \r\n") << "ControlZeileNr" << QVariant(-3);
        QTest::newRow("number empty") << QByteArray("[Control]\r\nControlZeileNr=\r\n") << "ControlZeileNr" << QVariant(1);
        QTest::newRow("number decimal") << QByteArray("[Control]\r\nControlZeileNr=1,5\r\n") << "ControlZeileNr" << QVariant(1);
        QTest::newRow("number beyond 32 bit") << QByteArray("[Ansicht]\r\nFensterProjektBreite=4294968196\r\n")
                                              << "FensterProjektBreite" << QVariant(900);
        QTest::newRow("number quoted") << QByteArray("[Ansicht]\r\nFensterProjektBreite=\"1024\"\r\n")
                                       << "FensterProjektBreite" << QVariant(1024);
        // Any nonzero number, such as 2 or -1, turns a flag on. Text that is no number keeps the
        // flag's default: off for debug, on for update. Section and key names match regardless of
        // case.
        QTest::newRow("flag 2") << QByteArray("[Firma]\r\ndebug=2\r\n") << "debug" << QVariant(true);
        QTest::newRow("flag x") << QByteArray("[Firma]\r\ndebug=x\r\n") << "debug" << QVariant(false);
        QTest::newRow("flag x default on") << QByteArray("[Firma]\r\nupdate=x\r\n") << "update" << QVariant(true);
        QTest::newRow("flag 0") << QByteArray("[firma]\r\nUPDATE=0\r\n") << "update" << QVariant(false);
        QTest::newRow("flag -1") << QByteArray("[Control]\r\nDatenExport=-1\r\n") << "DatenExport" << QVariant(true);
        QTest::newRow("flag written by the file 1") << QByteArray("[Control]\r\nControlKopieErhoehen=1\r\n")
                                                    << "ControlKopieErhoehen" << QVariant(true);
        // Quotes are stripped, and a quoted value keeps its semicolon and comma; the single byte
        // \xFC reads as ü. Single quotes are stripped too, and the inner blanks kept.
        QTest::newRow("text quoted") << QByteArray("[Firma]\r\nFirmaName=\"Bau; M\xFC" "ller, Nord\"\r\n") << "FirmaName"
                                     << QVariant(QString::fromUtf8("Bau; Müller, Nord"));
        QTest::newRow("text single quoted") << QByteArray("[Control]\r\nLetzteBlattNr=' B 12 '\r\n") << "LetzteBlattNr"
                                            << QVariant(QStringLiteral(" B 12 "));
        // A key that is present but empty reads as empty, not as the default ROVIDOZ.
        QTest::newRow("text present but empty") << QByteArray("[Rovidoz]\r\nDBName=\r\n") << "DBName" << QVariant(QString());
        // A key is read only from its own section.
        QTest::newRow("firm key in wrong section") << QByteArray("[Rovidoz]\r\nFirmaName=X\r\n") << "FirmaName"
                                                   << QVariant(QString());
    }
    void parsing() {
        QFETCH(QByteArray, content);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        writeBytes(m_ini, content);
        IniLesen();
        QCOMPARE(feld(field), expected);
    }

    void handEditedFileKeepsItsLines() {
        // The file has comments, blank lines, a lowercase key with blanks around "=", a key the
        // program does not know and single-byte non-ASCII text, and it lacks RavezuzNotebook.
        const QByteArray original = crlf(
            "; Einstellungen von Hand gepflegt\n"
            "[Rovidoz]\n"
            "ServerName=dbserver:5433\n"
            "ServerAdminPassword=\n"
            "ServerAP1=606060\n"
            "ServerAdminUser=aufmass\n"
            "dbname = ROVIDOZ\n"
            "DSName=ROVIDOZ\n"
            "DBVerzeichnis=\\\\server\\share\\daten\n"
            "DBUNCVerzeichnis=\\\\server\\share\\daten\n"
            "ProgVerzeichnis=/opt/aufmass\n"
            "MasterVerzeichnis=/srv/quorbex\n"
            "MasterDatei=Zarq\n"
            "Eigener=Schl\xFC" "ssel ; bleibt\n"
            "\n"
            "[Firma]\n"
            "FirmaName=\"Bau; M\xFC" "ller, Nord\"\n"
            "Version=2.5.0.81\n"
            "Entwicklerversion=0\n"
            "debug=1\n"
            "update=0\n"
            "\n"
            "[Ansicht]\n"
            "AnsichtBerechZeile=0\n"
            "AnsichtRavezuz=1\n"
            "AnsichtDruckvorschau=0\n"
            "AnsichtTabelle=Formel\n"
            "FensterProjektBreite=1280\n"
            "FensterProjektHoehe=1024\n"
            "FensterRavezuzBreite=900\n"
            "FensterRavezuzHoehe=700\n"
            "FensterRavezuzZeilen=8\n"
            "FensterBerechBreite=900\n"
            "FensterBerechHoehe=700\n"
            "[Control]\n"
            "ControlKopieLoeschen=0\n"
            "ControlKopieErhoehen=1\n"
            "ControlTRueberschreiben=0\n"
            "ControlZeit=1\n"
            "ControlZeileNr=10\n"
            "ControlAnzahl=1\n"
            "Satzsperre=0\n"
            "DatenExport=1\n"
            "RavezuzBaustelle=0\n"
            "DruckenPosOZ=1\n"
            "PosManuell=0\n"
            "LetzteBlattNr=B-7\n"
            "RaumKopie=1\n"
            "PositionsKopie=0\n"
            "NachtragPosnr=NT\n"
            "NachtragText=Nachtr\xE4" "ge \x84" "alt\x93\n"
            "\n"
            "; Ende der Steuerung\n"
            "[Replikation]\n"
            "NetzServerName=zentrale\n"
            "NetzServerAdminPassword=\n"
            "NetzServerAP1=\n"
            "NetzServerAdminUser=repl\n"
            "NetzDBName=ROVIDOZ\n"
            "NetzDSName=ROVIDOZ\n"
            "NetzDBVerzeichnis=\\\\zentrale\\daten\n"
            "NetzDBUNCVerzeichnis=\\\\zentrale\\daten\n");
        writeBytes(m_ini, original);
        // Group and other read bits are added, so the check after the save shows that saving
        // narrows them to the owner.
        QVERIFY(QFile::setPermissions(m_ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

        IniLesen();
        // The stored 606060 reads back as abc, by the rule of the password cases.
        QCOMPARE(IniDaten.ServerAP1, QStringLiteral("abc"));
        QCOMPARE(IniDaten.FirmaName, QString::fromUtf8("Bau; Müller, Nord"));
        QCOMPARE(IniDaten.DBVerzeichnis, QStringLiteral("\\\\server\\share\\daten"));
        QCOMPARE(IniDaten.NachtragText, QString::fromUtf8("Nachträge „alt“"));
        QVERIFY(IniDaten.debug && !IniDaten.update && !IniDaten.RavezuzNotebook);

        // Saving keeps the file's own lines, comments and order, and shows no dialog.
        QVERIFY(IniSchreiben());
        QVERIFY(m_dialogs->texts().isEmpty());
        // The missing key goes after the last key line of [Control], before
        // its blank line and comment; every other byte stays.
        const QByteArray appended = QByteArray(original).replace(
            "NachtragText=Nachtr\xE4" "ge \x84" "alt\x93\r\n",
            "NachtragText=Nachtr\xE4" "ge \x84" "alt\x93\r\nRavezuzNotebook=0\r\n");
        QCOMPARE(readBytes(m_ini), appended);
        QCOMPARE(QFile::permissions(m_ini) & kAlleRechte, QFile::ReadOwner | QFile::WriteOwner);

        // A changed field replaces its line and nothing else.
        IniDaten.LetzteBlattNr = "B-8";
        QVERIFY(IniSchreiben());
        QCOMPARE(readBytes(m_ini), QByteArray(appended).replace("LetzteBlattNr=B-7", "LetzteBlattNr=B-8"));
    }

    void passwords_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("stored");
        // The stored form takes each character's byte minus its 1-based position, cut to 8 bits,
        // as two uppercase hex digits: a, b and c give 0x61-1, 0x62-2 and 0x63-3, each 0x60, so
        // 606060.
        QTest::newRow("abc") << "abc" << "606060";
        QTest::newRow("empty") << "" << "";
        // Worked: 1-1 gives 00, 1-2 wraps to FF, 2-3 wraps to FF.
        QTest::newRow("code below position") << QString("\x01\x01\x02") << "00FFFF";
        // ä is 0xE4, and 0xE4-1 gives E3; ß is 0xDF, and 0xDF-2 gives DD.
        QTest::newRow("umlauts") << QString::fromUtf8("äß") << "E3DD";
        QTest::newRow("euro") << QString::fromUtf8("€") << "7F";
        // A zero byte is encoded like any other character: 0-1 wraps to FF.
        QTest::newRow("zero byte first") << QString(QChar(0)) << "FF";
        QString lang;
        QString langKodiert;
        // Positions past 255 follow the same masked rule; for example i = 300 gives 'A'+14 = 79,
        // and 79-300 = -221, masked to 0x23.
        for (int i = 1; i <= 300; ++i) {
            lang += QChar('A' + i % 26);
            langKodiert += QStringLiteral("%1").arg(((65 + i % 26) - i) & 0xFF, 2, 16, QChar('0')).toUpper();
        }
        QTest::newRow("300 characters") << lang << langKodiert;
    }
    void passwords() {
        QFETCH(QString, plain);
        QFETCH(QString, stored);
        QString fehler;
        const std::optional<QString> kodiert = PasswortKodieren(plain, &fehler);
        QVERIFY(kodiert.has_value());
        QCOMPARE(*kodiert, stored);
        QCOMPARE(PasswortDekodieren(stored, &fehler), plain);
        QVERIFY(fehler.isEmpty());
    }

    void storedPasswordsReadBack() {
        // A control character, umlauts, the euro sign and a blank must all survive a save and a
        // read.
        const QString geheim = QString::fromUtf8("Gehe\x01m-äÖ€ 1");
        IniAnlegen();
        IniDaten.ServerAP1 = geheim;
        IniDaten.NetzServerAP1 = "abc";
        QVERIFY(IniSchreiben());
        const QByteArray bytes = readBytes(m_ini);
        QVERIFY(bytes.contains("\r\nNetzServerAP1=606060\r\n"));
        // The stored file does not contain the password as plain text.
        QVERIFY(!bytes.contains("Gehe"));
        IniDaten = TIniRecord();
        IniLesen();
        QCOMPARE(IniDaten.ServerAP1, geheim);
        QCOMPARE(IniDaten.NetzServerAP1, QStringLiteral("abc"));
    }

    void invalidStoredPassword_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not hex") << "6G6060";
        QTest::newRow("odd length") << "60606";
        QTest::newRow("blank inside") << " 06060";
        QTest::newRow("sign") << "+16060";
    }
    void invalidStoredPassword() {
        QFETCH(QString, stored);
        QString fehler;
        // A malformed stored value decodes to an empty string and sets an error text.
        QCOMPARE(PasswortDekodieren(stored, &fehler), QString());
        QVERIFY(!fehler.isEmpty());

        writeBytes(m_ini, "[Rovidoz]\r\nServerAP1=" + stored.toLatin1() +
                              "\r\nDBName=X\r\n[Replikation]\r\nNetzServerAP1=606060\r\n");
        IniDaten.ServerAP1 = "alt";
        IniLesen();  // never throws
        // The bad ServerAP1 becomes empty, replacing "alt", while the other keys, the good
        // NetzServerAP1 included, are still read.
        QCOMPARE(IniDaten.ServerAP1, QString());
        QCOMPARE(IniDaten.DBName, QStringLiteral("X"));
        QCOMPARE(IniDaten.NetzServerAP1, QStringLiteral("abc"));
        // The error names the bad key but neither the other key nor the stored text, and no dialog
        // is shown.
        QVERIFY(IniLetzterFehler().contains("ServerAP1"));
        QVERIFY(!IniLetzterFehler().contains("NetzServerAP1"));
        QVERIFY(!IniLetzterFehler().contains(stored));
        QVERIFY(m_dialogs->texts().isEmpty());

        // A later read with a good value clears the last error.
        writeBytes(m_ini, "[Rovidoz]\r\nServerAP1=606060\r\n");
        IniLesen();
        QVERIFY(IniLetzterFehler().isEmpty());
    }

    // An unreadable stored password is used as empty for this run, never
    // written back empty by a later save, and told in German; a new password
    // replaces it.
    void unreadablePasswordKept_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("server") << QByteArray("ServerAP1");
        QTest::newRow("replication") << QByteArray("NetzServerAP1");
    }
    void unreadablePasswordKept() {
        QFETCH(QByteArray, key);
        writeBytes(m_ini, "[Rovidoz]\r\nServerAP1=606060\r\nDBName=X\r\n[Replikation]\r\nNetzServerAP1=606060\r\n");
        QByteArray datei = readBytes(m_ini);
        // Only the key under test is spoiled; the other one stays decodable.
        datei.replace("\n" + key + "=606060", "\n" + key + "=ZZ9");
        writeBytes(m_ini, datei);
        IniLesen();
        const QString feld = key == "ServerAP1" ? IniDaten.ServerAP1 : IniDaten.NetzServerAP1;
        QCOMPARE(feld, QString());
        // Only the spoiled key is listed, and the message names it and asks for the password to be
        // entered again.
        QCOMPARE(IniUnlesbarePasswoerter(), QStringList{QString::fromLatin1(key)});
        QVERIFY(IniPasswortMeldung().contains(QString::fromLatin1(key)));
        QVERIFY(IniPasswortMeldung().contains(QStringLiteral("neu eingegeben")));

        IniDaten.FirmaName = "Firma";
        // An unrelated save writes FirmaName but keeps the unreadable line as ZZ9 instead of
        // writing it back empty.
        QVERIFY(IniSchreiben());
        QVERIFY2(readBytes(m_ini).contains("\r\n" + key + "=ZZ9\r\n"), readBytes(m_ini).constData());
        QVERIFY(readBytes(m_ini).contains("FirmaName=Firma"));

        (key == "ServerAP1" ? IniDaten.ServerAP1 : IniDaten.NetzServerAP1) = "abc";
        QVERIFY(IniSchreiben());
        QVERIFY(readBytes(m_ini).contains("\r\n" + key + "=606060\r\n"));
        QVERIFY(IniUnlesbarePasswoerter().isEmpty());
    }

    // An empty DBName means the default database everywhere.
    void emptyDatabaseName_data() {
        QTest::addColumn<QByteArray>("zeile");
        // An empty value, a quoted value of blanks only, and a missing key all make both
        // DatenbankName and the server settings use ROVIDOZ.
        QTest::newRow("empty") << QByteArray("DBName=");
        QTest::newRow("blanks") << QByteArray("DBName=\"  \"");
        QTest::newRow("missing") << QByteArray("DSName=X");
    }
    void emptyDatabaseName() {
        QFETCH(QByteArray, zeile);
        writeBytes(m_ini, "[Rovidoz]\r\n" + zeile + "\r\n");
        IniLesen();
        QCOMPARE(DatenbankName(), QStringLiteral("ROVIDOZ"));
        QCOMPARE(ServerEinstellungenAusIni().databaseName, QStringLiteral("ROVIDOZ"));
    }

    void refusesUnstorableCharacters_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("firm name omega") << "FirmaName" << QString::fromUtf8("Ω Bau") << QString::fromUtf8("Das Zeichen „Ω“");
        QTest::newRow("password emoji") << "ServerAP1" << QString::fromUtf8("pw😀") << QString::fromUtf8("Das Zeichen „😀“");
        // A line break is refused because the text after it would become a line of its own in the
        // file; the other two cases must name the offending character.
        QTest::newRow("sheet number line break") << "LetzteBlattNr" << "B\r\n[Firma]" << "Zeilenumbruch";
    }
    void refusesUnstorableCharacters() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        IniAnlegen();
        const QByteArray before = readBytes(m_ini);
        // DBName is changed as well, yet the bytes must match the earlier file afterwards, so a
        // refused save writes nothing at all.
        IniDaten.DBName = "NEU";  // written before the refused field
        if (field == "FirmaName") IniDaten.FirmaName = value;
        if (field == "ServerAP1") IniDaten.ServerAP1 = value;
        if (field == "LetzteBlattNr") IniDaten.LetzteBlattNr = value;
        QVERIFY(!IniSchreiben());
        // The refusal shows exactly one error dialog, naming the field and the reason.
        QCOMPARE(m_dialogs->messages().size(), 1);
        QCOMPARE(m_dialogs->messages().first().kind, dialogs::Kind::Error);
        QVERIFY2(m_dialogs->texts().first().contains(message), qPrintable(m_dialogs->texts().first()));
        QVERIFY(m_dialogs->texts().first().contains(field));
        QCOMPARE(readBytes(m_ini), before);
    }

    void creationFailsWithoutFolder() {
        // Without its folder the file cannot be created: a German message is shown and no file
        // appears.
        QVERIFY(QDir(m_home.path() + "/Rovidoz").removeRecursively());
        IniAnlegen();
        QCOMPARE(m_dialogs->texts(), QStringList{"Ini-Datei konnte nicht angelegt werden"});
        QVERIFY(!QFile::exists(m_ini));
        // Reading with no file gives the read defaults, so ControlKopieErhoehen is off.
        IniLesen();
        QVERIFY(!IniDaten.ControlKopieErhoehen);
        QCOMPARE(IniDaten.DBName, QStringLiteral("ROVIDOZ"));
    }

    void replicationReader() {
        // The replication file sits directly in the system config folder, without a Rovidoz
        // subfolder.
        const QString pfad = m_system.path() + "/ROVIDOZ.INI";
        QCOMPARE(ReplIniDateiPfad(), pfad);
        // The section is spelled "[ROVIDOZ]" in upper case and is still read as the server
        // section.
        writeBytes(pfad, crlf("[ROVIDOZ]\nServerName=notebook\nServerAdminUser=nb\nServerAP1=606060\n"
                              "ServerAdminPassword=klartext\n"
                              "[Replikation]\nNetzServerName=zentrale\nNetzServerAdminUser=netz\n"
                              "NetzServerAP1=ZZ\nNetzDBVerzeichnis=/srv/netz\n"));
        ReplIniVorbelegen();
        ReplIniLesen();
        TReplIniRecord expected;
        expected.ServerName = "notebook";
        expected.ServerAdminUser = "nb";
        expected.ServerAP1 = "abc";
        expected.NetzServerName = "zentrale";
        expected.NetzServerAdminUser = "netz";
        expected.NetzServerAP1 = "";  // unreadable: empty, noted for the log
        expected.DBVerzeichnis = QDir::currentPath() + "/daten";  // the read default
        expected.NetzDBVerzeichnis = "/srv/netz";
        expected.Version = "2.4.0.7";
        QVERIFY(ReplIniDaten == expected);
        QVERIFY(IniLetzterFehler().contains("NetzServerAP1"));
        // Reading the replication file does not create the user file.
        QVERIFY(!QFile::exists(m_ini));

        QVERIFY(QFile::remove(pfad));
        // Without the file, ServerName falls back to empty while Version keeps 2.4.0.7.
        ReplIniLesen();
        QCOMPARE(ReplIniDaten.ServerName, QString());
        QCOMPARE(ReplIniDaten.Version, QStringLiteral("2.4.0.7"));
    }
};

QTEST_MAIN(TestIniDaten)
#include "tst_inidaten.moc"
