/*
 * Holds the program's settings in two global records and moves them between the records and two
 * settings files. IniLesen and ReplIniLesen read through Leser, which falls back to a default for
 * every missing or unreadable key and notes failures in a shared error text. schreiben writes the
 * main record through Schreiber, which stops at the first refused value so nothing is saved then.
 * Passwords are stored encoded and decoded into the records; keys whose entry could not be decoded
 * are listed so a later write leaves those entries as stored. IniSchreiben writes whatever
 * IniDaten holds, so it follows IniLesen or IniVorbelegen.
 */
#include "core/inidaten.h"

#include "core/folders.h"
#include "platform/dialogs/dialogs.h"
#include "platform/text/cp1252.h"
#include "platform/text/inifile.h"

#include <QFileDevice>
#include <QSaveFile>

// The records the rest of the program reads; IniLesen and IniVorbelegen fill the first,
// ReplIniLesen and ReplIniVorbelegen the second.
TIniRecord IniDaten;
TReplIniRecord ReplIniDaten;

namespace {

const QString kRovidoz = QStringLiteral("Rovidoz");
const QString kAnsicht = QStringLiteral("Ansicht");
const QString kControl = QStringLiteral("Control");
const QString kReplikation = QStringLiteral("Replikation");

// Version values put into the records by the two Vorbelegen functions; IniLesen reads no version
// from the file.
const QString kVersion = QStringLiteral("2.5.0.81");
const QString kVersionDatum = QStringLiteral("15.07.2011");
const QString kReplVersion = QStringLiteral("2.4.0.7");

const QString kStandardDB = QStringLiteral("ROVIDOZ");
const QString kDatenOrdner = QStringLiteral("/daten");

// The settings file holds a password, so only its owner may read it.
constexpr QFileDevice::Permissions kNurBesitzer = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Keys whose stored password could not be decoded during the last read; Schreiber::passwort
// consults it to leave those entries untouched.
QStringList& unlesbar() {
    static QStringList keys;
    return keys;
}

// Failure texts of the last read, one per line; cleared at the start of IniLesen and ReplIniLesen.
QString& letzterFehler() {
    static QString text;
    return text;
}

// Joins texts with a newline, so several failures of one read are all kept.
void fehlerMerken(const QString& text) {
    QString& f = letzterFehler();
    if (!f.isEmpty()) f += QLatin1Char('\n');
    f += text;
}

// Reading with the profile functions' rules.
class Leser {
public:
    // The file is loaded once; when loading fails the failure is noted and the contents cleared,
    // so every read below yields its default.
    explicit Leser(const QString& pfad) : m_ini(pfad) {
        if (!m_ini.load()) {
            fehlerMerken(QStringLiteral("Ini-Datei „%1“ konnte nicht gelesen werden: %2").arg(pfad, m_ini.errorString()));
            m_ini.clear();
        }
    }
    QString text(const QString& sektion, const QString& schluessel, const QString& vorgabe) const {
        return m_ini.value(sektion, schluessel, vorgabe);
    }
    // A value that is not a whole decimal number falls back to the default: "12" gives 12, "12abc"
    // or "ja" gives vorgabe.
    qint32 zahl(const QString& sektion, const QString& schluessel, qint32 vorgabe) const {
        const std::optional<QString> v = m_ini.value(sektion, schluessel);
        if (!v) return vorgabe;
        bool ok = false;
        const qint32 n = v->toInt(&ok, 10);
        return ok ? n : vorgabe;
    }
    // Any non-zero number is true and 0 false; a missing or non-numeric value gives vorgabe.
    bool flag(const QString& sektion, const QString& schluessel, bool vorgabe) const {
        return zahl(sektion, schluessel, vorgabe ? 1 : 0) != 0;
    }
    // A password that cannot be decoded yields empty text, is reported under its key and
    // remembered in the unreadable list.
    QString passwort(const QString& sektion, const QString& schluessel) const {
        QString fehler;
        const QString klar = PasswortDekodieren(text(sektion, schluessel, QString()), &fehler);
        if (!fehler.isEmpty()) {
            fehlerMerken(QStringLiteral("%1: %2").arg(schluessel, fehler));
            unlesbar() << schluessel;
        }
        return klar;
    }

private:
    text::IniFile m_ini;
};

// Writing: the first refused value stops it, nothing reaches the disk then.
class Schreiber {
public:
    explicit Schreiber(text::IniFile& ini) : m_ini(ini) {}
    void text(const QString& sektion, const QString& schluessel, const QString& wert) {
        // Only the first refusal is kept; once one value failed, later values are not set.
        if (m_fehler.isEmpty() && !m_ini.setValue(sektion, schluessel, wert)) m_fehler = m_ini.errorString();
    }
    void zahl(const QString& sektion, const QString& schluessel, qint32 wert) {
        text(sektion, schluessel, QString::number(wert));
    }
    void flag(const QString& sektion, const QString& schluessel, bool wert) {
        text(sektion, schluessel, wert ? QStringLiteral("1") : QStringLiteral("0"));
    }
    void passwort(const QString& sektion, const QString& schluessel, const QString& klar) {
        if (!m_fehler.isEmpty()) return;
        // A stored password that could not be read stays as stored until
        // the user gives a new one.
        if (klar.isEmpty() && unlesbar().contains(schluessel)) return;
        // Writing a new value makes the key readable again, so it leaves the list before encoding.
        unlesbar().removeAll(schluessel);
        QString fehler;
        const std::optional<QString> kodiert = PasswortKodieren(klar, &fehler);
        // When the clear text cannot be converted for encoding, the error names the key and the
        // password is not set.
        if (!kodiert) {
            m_fehler = QStringLiteral("%1 (Eintrag „%2“)").arg(fehler, schluessel);
            return;
        }
        text(sektion, schluessel, *kodiert);
    }
    const QString& fehler() const { return m_fehler; }

private:
    text::IniFile& m_ini;
    QString m_fehler;
};

bool schreiben(bool neu, QString* meldung);

// Value of one hex digit in either case, or -1 for any other character.
int hexZiffer(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

}  // namespace

// The settings file lies in the per-user settings folder, the replication file in the machine-wide
// folder; both carry the same file name.
QString IniDateiPfad() { return RavezuzDatenVerzeichnis() + QLatin1Char('/') + kIniDateiName; }
QString ReplIniDateiPfad() { return WindowsVerzeichnis() + QLatin1Char('/') + kIniDateiName; }
QString IniLetzterFehler() { return letzterFehler(); }

// Each code-page byte minus its 1-based position, modulo 256, written as two upper-case hex
// digits: "A" is 0x41, minus 1 gives 0x40, stored as "40". The output has twice as many characters
// as there are bytes.
std::optional<QString> PasswortKodieren(const QString& klartext, QString* fehler) {
    const std::optional<QByteArray> codes = text::toCp1252(klartext, fehler);
    if (!codes) return std::nullopt;
    QString out;
    out.reserve(codes->size() * 2);
    for (qsizetype i = 0; i < codes->size(); ++i) {
        const unsigned v = (static_cast<unsigned char>(codes->at(i)) - unsigned(i + 1)) & 0xFFu;
        out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// Reverses PasswortKodieren: each pair of hex digits plus its 1-based pair number, modulo 256,
// gives one byte, so "40" as pair 1 gives 0x41, "A". An odd length or a non-hex digit yields empty
// text and a message, the latter with the 1-based pair number: "4G" reports pair 1.
QString PasswortDekodieren(const QString& gespeichert, QString* fehler) {
    if (gespeichert.size() % 2 != 0) {
        if (fehler) *fehler = QStringLiteral("Das gespeicherte Passwort hat eine ungerade Zahl von Ziffern.");
        return QString();
    }
    QByteArray codes;
    codes.reserve(gespeichert.size() / 2);
    for (qsizetype k = 0; k < gespeichert.size() / 2; ++k) {
        const int hi = hexZiffer(gespeichert.at(2 * k));
        const int lo = hexZiffer(gespeichert.at(2 * k + 1));
        if (hi < 0 || lo < 0) {
            if (fehler)
                *fehler = QStringLiteral("Das gespeicherte Passwort ist an Stelle %1 keine Hexadezimalzahl.").arg(k + 1);
            return QString();
        }
        codes.append(static_cast<char>((uint(hi * 16 + lo) + uint(k + 1)) & 0xFFu));
    }
    return text::fromCp1252(codes);
}

// Builds a fresh record, so every member not set here keeps its type's default, and replaces
// IniDaten as a whole; the paths follow the current working directory.
void IniVorbelegen() {
    const QString wd = ArbeitsVerzeichnis();
    TIniRecord r;
    r.DBName = kStandardDB;
    r.DSName = kStandardDB;
    r.DBVerzeichnis = wd + kDatenOrdner;
    // Here the UNC form is taken of the working directory and the data folder appended, while
    // IniLesen takes the UNC form of the whole data folder.
    r.DBUNCVerzeichnis = UncPfad(wd) + kDatenOrdner;
    r.ProgVerzeichnis = wd;
    r.MasterVerzeichnis = QStringLiteral("C:\\PROGRAMME\\QUORBEX\\DATA\\BASE");
    r.MasterDatei = QStringLiteral("Quorbex");
    r.Version = kVersion;
    r.VersionDatum = kVersionDatum;
    r.AnsichtTabelle = QStringLiteral("Einzelmenge");
    r.NachtragPosnr = QStringLiteral("Nachtrag");
    r.NachtragText = QStringLiteral("Nachtragsposition");
    r.NetzDBName = kStandardDB;
    r.NetzDSName = kStandardDB;
    r.NetzDBVerzeichnis = wd + kDatenOrdner;
    r.NetzDBUNCVerzeichnis = UncPfad(wd) + kDatenOrdner;
    IniDaten = r;  // the member defaults are the new-file flags and numbers
}

// Clears the unreadable list so every password is encoded anew, then writes without loading the
// old file; on failure only a fixed message is shown.
void IniAnlegen() {
    IniVorbelegen();
    unlesbar().clear();
    // The whole new file in one write: an empty or missing file is all a
    // start ended midway can leave, and the next start creates it anew.
    QString fehler;
    if (!schreiben(true, &fehler)) dialogs::error(QStringLiteral("Ini-Datei konnte nicht angelegt werden"));
}

// Each key falls back to a default built from the working directory or a fixed value; the record
// is updated field by field, so members not read here, such as the version, keep their values.
void IniLesen() {
    letzterFehler().clear();
    unlesbar().clear();
    const QString wd = ArbeitsVerzeichnis();
    const QString datenOrdner = wd + kDatenOrdner;
    const QString uncDatenOrdner = UncPfad(datenOrdner);
    const Leser l(IniDateiPfad());
    TIniRecord& r = IniDaten;

    r.ServerName = l.text(kRovidoz, QStringLiteral("ServerName"), QString());
    r.ServerAdminPassword = l.text(kRovidoz, QStringLiteral("ServerAdminPassword"), QString());
    r.ServerAdminUser = l.text(kRovidoz, QStringLiteral("ServerAdminUser"), QString());
    // Only this encoded entry is decoded; ServerAdminPassword above is read as plain text.
    r.ServerAP1 = l.passwort(kRovidoz, QStringLiteral("ServerAP1"));
    r.DBName = l.text(kRovidoz, QStringLiteral("DBName"), kStandardDB);
    r.DSName = l.text(kRovidoz, QStringLiteral("DSName"), kStandardDB);
    r.DBVerzeichnis = l.text(kRovidoz, QStringLiteral("DBVerzeichnis"), datenOrdner);
    r.DBUNCVerzeichnis = l.text(kRovidoz, QStringLiteral("DBUNCVerzeichnis"), uncDatenOrdner);
    r.ProgVerzeichnis = l.text(kRovidoz, QStringLiteral("ProgVerzeichnis"), wd);
    r.MasterVerzeichnis = l.text(kRovidoz, QStringLiteral("MasterVerzeichnis"), QStringLiteral("C:\\PROGRAMME\\QUORBEX\\DATA\\BASE"));
    r.MasterDatei = l.text(kRovidoz, QStringLiteral("MasterDatei"), QStringLiteral("Quorbex"));

    r.FirmaName = l.text(kFirmaSektion, QStringLiteral("FirmaName"), QString());

    r.AnsichtBerechZeile = l.flag(kAnsicht, QStringLiteral("AnsichtBerechZeile"), true);
    r.AnsichtRavezuz = l.flag(kAnsicht, QStringLiteral("AnsichtRavezuz"), false);
    r.AnsichtDruckvorschau = l.flag(kAnsicht, QStringLiteral("AnsichtDruckvorschau"), false);
    r.AnsichtTabelle = l.text(kAnsicht, QStringLiteral("AnsichtTabelle"), QStringLiteral("Einzelmenge"));

    r.ControlKopieLoeschen = l.flag(kControl, QStringLiteral("ControlKopieLoeschen"), false);
    r.ControlKopieErhoehen = l.flag(kControl, QStringLiteral("ControlKopieErhoehen"), false);
    r.ControlTRueberschreiben = l.flag(kControl, QStringLiteral("ControlTRueberschreiben"), false);
    r.ControlZeit = l.flag(kControl, QStringLiteral("ControlZeit"), false);
    r.ControlZeileNr = l.zahl(kControl, QStringLiteral("ControlZeileNr"), 1);
    r.ControlAnzahl = l.zahl(kControl, QStringLiteral("ControlAnzahl"), 0);

    // These three flags live in the firm section, beside FirmaName.
    r.update = l.flag(kFirmaSektion, QStringLiteral("update"), true);
    r.Entwicklerversion = l.flag(kFirmaSektion, QStringLiteral("Entwicklerversion"), false);
    r.debug = l.flag(kFirmaSektion, QStringLiteral("debug"), false);

    r.Satzsperre = l.flag(kControl, QStringLiteral("Satzsperre"), false);
    r.DatenExport = l.flag(kControl, QStringLiteral("DatenExport"), true);
    r.RavezuzBaustelle = l.flag(kControl, QStringLiteral("RavezuzBaustelle"), false);
    r.RavezuzNotebook = l.flag(kControl, QStringLiteral("RavezuzNotebook"), false);
    r.DruckenPosOZ = l.flag(kControl, QStringLiteral("DruckenPosOZ"), false);
    r.PosManuell = l.flag(kControl, QStringLiteral("PosManuell"), false);
    r.LetzteBlattNr = l.text(kControl, QStringLiteral("LetzteBlattNr"), QString());
    r.RaumKopie = l.flag(kControl, QStringLiteral("RaumKopie"), false);
    r.PositionsKopie = l.flag(kControl, QStringLiteral("PositionsKopie"), false);
    r.NachtragPosnr = l.text(kControl, QStringLiteral("NachtragPosnr"), QStringLiteral("Nachtrag"));
    r.NachtragText = l.text(kControl, QStringLiteral("NachtragText"), QStringLiteral("Nachtragsposition"));

    r.FensterProjektBreite = l.zahl(kAnsicht, QStringLiteral("FensterProjektBreite"), 900);
    r.FensterProjektHoehe = l.zahl(kAnsicht, QStringLiteral("FensterProjektHoehe"), 700);
    r.FensterRavezuzBreite = l.zahl(kAnsicht, QStringLiteral("FensterRavezuzBreite"), 900);
    r.FensterRavezuzHoehe = l.zahl(kAnsicht, QStringLiteral("FensterRavezuzHoehe"), 700);
    r.FensterRavezuzZeilen = l.zahl(kAnsicht, QStringLiteral("FensterRavezuzZeilen"), 6);
    r.FensterBerechBreite = l.zahl(kAnsicht, QStringLiteral("FensterBerechBreite"), 900);
    r.FensterBerechHoehe = l.zahl(kAnsicht, QStringLiteral("FensterBerechHoehe"), 700);

    r.NetzServerName = l.text(kReplikation, QStringLiteral("NetzServerName"), QString());
    r.NetzServerAdminPassword = l.text(kReplikation, QStringLiteral("NetzServerAdminPassword"), QString());
    r.NetzServerAdminUser = l.text(kReplikation, QStringLiteral("NetzServerAdminUser"), QString());
    r.NetzServerAP1 = l.passwort(kReplikation, QStringLiteral("NetzServerAP1"));
    r.NetzDBName = l.text(kReplikation, QStringLiteral("NetzDBName"), kStandardDB);
    r.NetzDSName = l.text(kReplikation, QStringLiteral("NetzDSName"), kStandardDB);
    r.NetzDBVerzeichnis = l.text(kReplikation, QStringLiteral("NetzDBVerzeichnis"), datenOrdner);
    r.NetzDBUNCVerzeichnis = l.text(kReplikation, QStringLiteral("NetzDBUNCVerzeichnis"), uncDatenOrdner);
}

// Loads the file first so the new values are set into its current contents; any failure shows its
// text in an error dialog and returns false.
bool IniSchreiben() {
    QString fehler;
    if (schreiben(false, &fehler)) return true;
    dialogs::error(fehler);
    return false;
}

namespace {

// Writes the record into the settings file (`neu`: a new file, nothing
// read); false with the German text of the failure.
bool schreiben(bool neu, QString* meldung) {
    // For a new file the keys below are set into a file object that was never loaded.
    text::IniFile ini(IniDateiPfad());
    if (!neu && !ini.load()) {
        *meldung = QStringLiteral("Ini-Datei konnte nicht gelesen werden:\n%1").arg(ini.errorString());
        return false;
    }
    const TIniRecord& r = IniDaten;
    Schreiber s(ini);

    s.text(kRovidoz, QStringLiteral("ServerName"), r.ServerName);
    s.text(kRovidoz, QStringLiteral("ServerAdminPassword"), r.ServerAdminPassword);
    // Passwords go through Schreiber::passwort, which encodes them and skips entries that could
    // not be read.
    s.passwort(kRovidoz, QStringLiteral("ServerAP1"), r.ServerAP1);
    s.text(kRovidoz, QStringLiteral("ServerAdminUser"), r.ServerAdminUser);
    s.text(kRovidoz, QStringLiteral("DBName"), r.DBName);
    s.text(kRovidoz, QStringLiteral("DSName"), r.DSName);
    s.text(kRovidoz, QStringLiteral("DBVerzeichnis"), r.DBVerzeichnis);
    s.text(kRovidoz, QStringLiteral("DBUNCVerzeichnis"), r.DBUNCVerzeichnis);
    s.text(kRovidoz, QStringLiteral("ProgVerzeichnis"), r.ProgVerzeichnis);
    s.text(kRovidoz, QStringLiteral("MasterVerzeichnis"), r.MasterVerzeichnis);
    s.text(kRovidoz, QStringLiteral("MasterDatei"), r.MasterDatei);

    s.text(kFirmaSektion, QStringLiteral("FirmaName"), r.FirmaName);
    // The version is written here but not read back by IniLesen.
    s.text(kFirmaSektion, QStringLiteral("Version"), r.Version);

    s.flag(kAnsicht, QStringLiteral("AnsichtBerechZeile"), r.AnsichtBerechZeile);
    s.flag(kAnsicht, QStringLiteral("AnsichtRavezuz"), r.AnsichtRavezuz);
    s.flag(kAnsicht, QStringLiteral("AnsichtDruckvorschau"), r.AnsichtDruckvorschau);
    s.text(kAnsicht, QStringLiteral("AnsichtTabelle"), r.AnsichtTabelle);

    s.flag(kControl, QStringLiteral("ControlKopieLoeschen"), r.ControlKopieLoeschen);
    s.flag(kControl, QStringLiteral("ControlKopieErhoehen"), r.ControlKopieErhoehen);
    s.flag(kControl, QStringLiteral("ControlTRueberschreiben"), r.ControlTRueberschreiben);
    s.flag(kControl, QStringLiteral("ControlZeit"), r.ControlZeit);
    s.zahl(kControl, QStringLiteral("ControlZeileNr"), r.ControlZeileNr);
    s.zahl(kControl, QStringLiteral("ControlAnzahl"), r.ControlAnzahl);

    s.flag(kFirmaSektion, QStringLiteral("Entwicklerversion"), r.Entwicklerversion);
    s.flag(kFirmaSektion, QStringLiteral("debug"), r.debug);
    s.flag(kFirmaSektion, QStringLiteral("update"), r.update);

    s.flag(kControl, QStringLiteral("Satzsperre"), r.Satzsperre);
    s.flag(kControl, QStringLiteral("DatenExport"), r.DatenExport);
    s.flag(kControl, QStringLiteral("RavezuzBaustelle"), r.RavezuzBaustelle);
    s.flag(kControl, QStringLiteral("RavezuzNotebook"), r.RavezuzNotebook);
    s.flag(kControl, QStringLiteral("DruckenPosOZ"), r.DruckenPosOZ);
    s.flag(kControl, QStringLiteral("PosManuell"), r.PosManuell);
    s.text(kControl, QStringLiteral("LetzteBlattNr"), r.LetzteBlattNr);
    s.flag(kControl, QStringLiteral("RaumKopie"), r.RaumKopie);
    s.flag(kControl, QStringLiteral("PositionsKopie"), r.PositionsKopie);
    s.text(kControl, QStringLiteral("NachtragPosnr"), r.NachtragPosnr);
    s.text(kControl, QStringLiteral("NachtragText"), r.NachtragText);

    s.zahl(kAnsicht, QStringLiteral("FensterProjektBreite"), r.FensterProjektBreite);
    s.zahl(kAnsicht, QStringLiteral("FensterProjektHoehe"), r.FensterProjektHoehe);
    s.zahl(kAnsicht, QStringLiteral("FensterRavezuzBreite"), r.FensterRavezuzBreite);
    s.zahl(kAnsicht, QStringLiteral("FensterRavezuzHoehe"), r.FensterRavezuzHoehe);
    s.zahl(kAnsicht, QStringLiteral("FensterRavezuzZeilen"), r.FensterRavezuzZeilen);
    s.zahl(kAnsicht, QStringLiteral("FensterBerechBreite"), r.FensterBerechBreite);
    s.zahl(kAnsicht, QStringLiteral("FensterBerechHoehe"), r.FensterBerechHoehe);

    s.text(kReplikation, QStringLiteral("NetzServerName"), r.NetzServerName);
    s.text(kReplikation, QStringLiteral("NetzServerAdminPassword"), r.NetzServerAdminPassword);
    s.passwort(kReplikation, QStringLiteral("NetzServerAP1"), r.NetzServerAP1);
    s.text(kReplikation, QStringLiteral("NetzServerAdminUser"), r.NetzServerAdminUser);
    s.text(kReplikation, QStringLiteral("NetzDBName"), r.NetzDBName);
    s.text(kReplikation, QStringLiteral("NetzDSName"), r.NetzDSName);
    s.text(kReplikation, QStringLiteral("NetzDBVerzeichnis"), r.NetzDBVerzeichnis);
    s.text(kReplikation, QStringLiteral("NetzDBUNCVerzeichnis"), r.NetzDBUNCVerzeichnis);

    // Checked before saving: a refused value leaves the file on disk as it was.
    if (!s.fehler().isEmpty()) {
        *meldung = s.fehler() + QStringLiteral("\nDie Einstellungen wurden nicht gespeichert.");
        return false;
    }
    // Saved with read and write permission for the owner only.
    if (!ini.save(kNurBesitzer)) {
        *meldung = QStringLiteral("Ini-Datei konnte nicht geschrieben werden:\n%1").arg(ini.errorString());
        return false;
    }
    return true;
}

}  // namespace

// Starts from a default-constructed record and sets only the replication version.
void ReplIniVorbelegen() {
    ReplIniDaten = TReplIniRecord();
    ReplIniDaten.Version = kReplVersion;
}

// Reads the machine-wide file. It clears the same error text and unreadable list as IniLesen, so
// afterwards both describe this file only, and IniSchreiben and IniPasswortMeldung see that list.
void ReplIniLesen() {
    letzterFehler().clear();
    unlesbar().clear();
    const Leser l(ReplIniDateiPfad());
    TReplIniRecord& r = ReplIniDaten;
    r.ServerName = l.text(kRovidoz, QStringLiteral("ServerName"), QString());
    r.ServerAdminUser = l.text(kRovidoz, QStringLiteral("ServerAdminUser"), QString());
    r.ServerAP1 = l.passwort(kRovidoz, QStringLiteral("ServerAP1"));
    r.NetzServerName = l.text(kReplikation, QStringLiteral("NetzServerName"), QString());
    r.NetzServerAdminUser = l.text(kReplikation, QStringLiteral("NetzServerAdminUser"), QString());
    r.NetzServerAP1 = l.passwort(kReplikation, QStringLiteral("NetzServerAP1"));
    // Both data folders default to the working directory's data folder.
    const QString datenOrdner = ArbeitsVerzeichnis() + kDatenOrdner;
    r.DBVerzeichnis = l.text(kRovidoz, QStringLiteral("DBVerzeichnis"), datenOrdner);
    r.NetzDBVerzeichnis = l.text(kReplikation, QStringLiteral("NetzDBVerzeichnis"), datenOrdner);
}

// A blank or whitespace-only name falls back to the standard database name.
QString DatenbankName() {
    const QString name = IniDaten.DBName.trimmed();
    return name.isEmpty() ? kStandardDB : name;
}

// Moves a plain-text password into the encoded field: with ServerAP1 empty it takes
// ServerAdminPassword, even an empty one, and returns true; with ServerAP1 set, a plain password
// is dropped and true returned; only when ServerAP1 is set and the plain one empty does nothing
// change and false come back.
bool IniPasswortUebernehmen() {
    if (IniDaten.ServerAP1.isEmpty()) {
        IniDaten.ServerAP1 = IniDaten.ServerAdminPassword;
        IniDaten.ServerAdminPassword.clear();
        return true;
    }
    if (IniDaten.ServerAdminPassword.isEmpty()) return false;
    IniDaten.ServerAdminPassword.clear();
    return true;
}

// A copy of the keys whose stored password could not be decoded in the last read.
QStringList IniUnlesbarePasswoerter() { return unlesbar(); }

// Empty when every password was readable; otherwise names all unreadable keys, comma-separated,
// and the file.
QString IniPasswortMeldung() {
    if (unlesbar().isEmpty()) return QString();
    return QStringLiteral("Das gespeicherte Passwort (%1) in „%2“ kann nicht gelesen werden und muss neu eingegeben "
                          "werden. Bis dahin wird ohne Passwort angemeldet; der gespeicherte Eintrag bleibt erhalten.")
        .arg(unlesbar().join(QStringLiteral(", ")), kIniDateiName);
}

// The file and key names a connection failure can cite; the last is the database key.
data::SettingNames ServerEinstellungsNamen() {
    return {kIniDateiName, QStringLiteral("ServerName"), QStringLiteral("ServerAdminUser"), QStringLiteral("ServerAP1"),
            QStringLiteral("DBName")};
}

// netz selects the replication section's keys; neither set names a database key, so that slot
// stays empty.
data::SettingNames ReplEinstellungsNamen(bool netz) {
    if (netz)
        return {kIniDateiName, QStringLiteral("NetzServerName"), QStringLiteral("NetzServerAdminUser"),
                QStringLiteral("NetzServerAP1"), QString()};
    return {kIniDateiName, QStringLiteral("ServerName"), QStringLiteral("ServerAdminUser"), QStringLiteral("ServerAP1"),
            QString()};
}

// Prefers the explanation built from the key names, appending the database's own message when
// present; with no explanation the message is returned alone.
QString Verbindungsfehler(const data::ConnectFailed& e) {
    QString text = e.explanation(ServerEinstellungsNamen());
    if (text.isEmpty()) return e.message();
    if (!e.message().isEmpty()) text += QStringLiteral("\n\nMeldung der Datenbank: ") + e.message();
    return text;
}

// The server name is trimmed, user and password taken as stored; the password is the decoded
// ServerAP1, not the plain ServerAdminPassword.
data::ServerSettings ServerEinstellungenAusIni() {
    data::ServerSettings s;
    s.serverName = IniDaten.ServerName.trimmed();
    s.user = IniDaten.ServerAdminUser;
    s.password = IniDaten.ServerAP1;
    s.databaseName = DatenbankName();
    s.dataDir = IniDaten.DBVerzeichnis;
    return s;
}
