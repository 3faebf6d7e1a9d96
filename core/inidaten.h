#pragma once
// The configuration record of both programs and its settings file
// "ROVIDOZ.INI".
//
// The measurement program keeps the file in the settings folder
// (RavezuzDatenVerzeichnis), creates it with every default when missing and
// writes the whole record back on the few commands that change settings.
// The replication program reads a smaller record from the copy in the
// Windows directory and writes nothing.
//
// A settings file never stops the program: a missing file or key gives the
// read default, an unreadable stored password reads as empty, and the text
// of such a problem is kept for the debug log (IniLetzterFehler).
#include "platform/data/connection.h"

#include <QString>
#include <optional>

// Section of the firm name and the program switches; the same in both programs.
inline const QString kFirmaSektion = QStringLiteral("Firma");
inline const QString kIniDateiName = QStringLiteral("ROVIDOZ.INI");

struct TIniRecord {
    // [Rovidoz]
    QString ServerName;
    QString ServerAdminPassword;  // typed by hand; the start-up moves it into ServerAP1
    QString ServerAdminUser;
    QString ServerAP1;            // plain here, scrambled in the file
    QString DBName;
    QString DSName;
    QString DBVerzeichnis;
    QString DBUNCVerzeichnis;
    QString ProgVerzeichnis;
    QString MasterVerzeichnis;
    QString MasterDatei;
    // firm section
    QString FirmaName;
    QString Version;
    QString VersionDatum;  // not kept in the file
    // [Ansicht]
    bool AnsichtBerechZeile = true;
    bool AnsichtRavezuz = false;
    bool AnsichtDruckvorschau = false;
    QString AnsichtTabelle;
    // [Control]
    bool ControlKopieLoeschen = false;
    bool ControlKopieErhoehen = true;
    bool ControlTRueberschreiben = true;
    bool ControlZeit = false;
    qint32 ControlZeileNr = 1;
    qint32 ControlAnzahl = 0;
    // firm section
    bool update = true;
    bool Entwicklerversion = false;
    bool debug = false;
    // [Control]
    bool Satzsperre = false;
    bool DatenExport = true;
    bool RavezuzBaustelle = false;
    bool RavezuzNotebook = false;
    bool DruckenPosOZ = false;
    bool PosManuell = false;
    QString LetzteBlattNr;
    bool RaumKopie = false;
    bool PositionsKopie = false;
    QString NachtragPosnr;
    QString NachtragText;
    // [Ansicht]
    qint32 FensterProjektBreite = 900;
    qint32 FensterProjektHoehe = 700;
    qint32 FensterRavezuzBreite = 900;
    qint32 FensterRavezuzHoehe = 700;
    qint32 FensterRavezuzZeilen = 6;
    qint32 FensterBerechBreite = 900;
    qint32 FensterBerechHoehe = 700;
    // [Replikation]
    QString NetzServerName;
    QString NetzServerAdminPassword;  // kept and written back as read
    QString NetzServerAdminUser;
    QString NetzServerAP1;            // plain here, scrambled in the file
    QString NetzDBName;
    QString NetzDSName;
    QString NetzDBVerzeichnis;
    QString NetzDBUNCVerzeichnis;

    bool operator==(const TIniRecord&) const = default;
};

extern TIniRecord IniDaten;

// RavezuzDatenVerzeichnis() + "/ROVIDOZ.INI".
QString IniDateiPfad();

// Loads the values of a new file into every field, the version text and
// date included. Reads no file.
void IniVorbelegen();
// IniVorbelegen, then writes the new settings file with owner-only access in
// one piece (a start ended midway leaves no file or an empty one, never a
// half one). On failure says "Ini-Datei konnte nicht angelegt werden".
void IniAnlegen();
// Reads every key but Version into IniDaten, with the read defaults.
// Never fails; IniLetzterFehler() tells what could not be read.
void IniLesen();
// Writes every field but the version date into the settings file, keeping
// every line it does not own. Refuses (message, file unchanged, false) a
// value the file cannot hold; a write failure is reported the same way.
bool IniSchreiben();
// The password step of the measurement program: a plain password typed into
// the file (ServerAdminPassword) while no stored one (ServerAP1) is there
// becomes the password, ServerAP1; a plain one beside a stored one is thrown
// away. Changes IniDaten only; true when the file is to be written again
// (always, but when the plain key held nothing beside a stored password).
// Every program that logs in with the measurement program's settings reads
// its password so.
bool IniPasswortUebernehmen();

// What the last IniLesen/ReplIniLesen could not read (empty when all went
// well); never holds a password. For the debug log.
QString IniLetzterFehler();

// Stored form of a password: per character (cp1252 code − position) mod 256
// as two upper-case hex digits, positions counted from 1 ("abc" ↔ "606060").
// Nothing (and *fehler) for a character the code page cannot hold.
std::optional<QString> PasswortKodieren(const QString& klartext, QString* fehler = nullptr);
// The plain password; empty (and *fehler) when the text is not pairs of hex digits.
QString PasswortDekodieren(const QString& gespeichert, QString* fehler = nullptr);

// The replication program's record and reader.
struct TReplIniRecord {
    QString ServerName;
    QString ServerAdminUser;
    QString ServerAP1;
    QString NetzServerName;
    QString NetzServerAdminUser;
    QString NetzServerAP1;
    // Data folders of the local engine: the notebook's from [Rovidoz], the
    // network's from [Replikation] (used only when NetzServerName is empty).
    QString DBVerzeichnis;
    QString NetzDBVerzeichnis;
    QString Version;

    bool operator==(const TReplIniRecord&) const = default;
};

extern TReplIniRecord ReplIniDaten;

// WindowsVerzeichnis() + "/ROVIDOZ.INI".
QString ReplIniDateiPfad();
void ReplIniVorbelegen();
// Reads the keys of ReplIniDaten with the read defaults and unscrambling of IniLesen.
void ReplIniLesen();

// DBName as every part reads it: empty means the default "ROVIDOZ".
QString DatenbankName();

// The keys of stored passwords that the last IniLesen could not read
// ("ServerAP1", "NetzServerAP1"). Such a password counts as empty for this
// run; IniSchreiben keeps the stored text until a new password is set.
QStringList IniUnlesbarePasswoerter();
// The German message for them (empty when there are none).
QString IniPasswortMeldung();

// The database server and database of the record: server, user, the plain
// password, DBName and the data folder.
data::ServerSettings ServerEinstellungenAusIni();

// The settings file and its keys behind a connection, named in the messages
// about a refused connection: the measurement program's ([Rovidoz]), and the
// replication program's network side ([Replikation]) or notebook side
// ([Rovidoz]; both databases are always "ROVIDOZ").
data::SettingNames ServerEinstellungsNamen();
data::SettingNames ReplEinstellungsNamen(bool netz);

// The German message of a connection the server refused: why and what to
// do, the engine's text below it.
QString Verbindungsfehler(const data::ConnectFailed& e);
