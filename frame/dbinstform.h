#pragma once
// The database installation dialog "Installation der Datenbank": tests the
// database server, registers the database and creates its tables. The
// start-up uses it without showing it (TestServer, DBAnlegen, DisConn) and
// shows it when the server cannot be reached, knows no database, the
// registration failed, and at every start in developer mode.
//
// An empty server name means the local engine: databases are the files in
// the data folder ("Datenpfad"); anything else is a PostgreSQL server
// ("host" or "host:port"). Folder paths, registration flags and the DSN name
// have no meaning on a server; the local engine's file is its dictionary.
#include "platform/dbadmin/dbadmin.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TDBInstForm : public QDialog {
    Q_OBJECT

public:
    explicit TDBInstForm(QWidget* parent = nullptr);
    ~TDBInstForm() override;

    // 0 database found, 1 no connection, 2 connected but no database
    // registered, 4 databases registered but not DBName.
    int ServerStatus = 0;
    // Result code of the last administration step, 0 for success.
    int DtoErgebnis = 0;

    // Tests the server of the saved settings (IniDaten) for DBName; the
    // session stays connected when it could connect.
    void TestServer();
    // After TestServer with status 1: why the server refused the
    // connection, in German (empty when it gave no reason).
    QString Verbindungsgrund() const;
    // The refusal itself (nullptr when the server refused nothing).
    const data::ConnectFailed* Verweigerung() const { return m_verweigerung ? &*m_verweigerung : nullptr; }
    // After TestServer with status 1 on the local engine: why this program
    // may make no file in the data folder (no setting can mend that).
    const std::optional<data::WriteAccess>& Schreibhindernis() const { return m_schreibhindernis; }
    // Registers the database Name on the connected server: on the local
    // engine the file in the folder Pfad (dictionary and data folder are one;
    // Dictionary has no meaning, the file is the dictionary).
    void DBAnlegen(const QString& Name, const QString& Pfad, bool Dictionary);
    // Disconnects the session when it is connected.
    void DisConn();
    // 1-based position of the registered database named exactly Name, 0 when
    // none; it becomes the current database (the last one when none matches).
    int DBTest(const QString& Name);
    // Number of tables in the dictionary of the database Name.
    int TabAnzahl(const QString& Name);

    bool isConnected() const { return m_session.isConnected(); }

    // Folder chooser of the browse button (tests replace it).
    using OrdnerWahl = std::function<QString(QWidget* parent, const QString& start)>;
    void setOrdnerWahl(OrdnerWahl wahl) { m_ordnerWahl = std::move(wahl); }

    // Enlarges the dialog once when the screen's resolution is not 96 dpi.
    void FormAnDpiAnpassen();
    void FormAnDpiAnpassen(int dpi);

public slots:
    void SpeedButtonTestenClick();
    void SpeedButtonAnlegenClick();
    void SpeedButtonSpeichernClick();
    void SpeedButtonBeendenClick();
    void SpeedButton4Click();
    void ListBoxDBNamesClick();
    void ListBoxTablesClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void bauen();
    void protokoll(const QString& zeile);
    static void debug(const QString& zeile);
    data::ServerSettings editEinstellungen() const;
    // The dictionary of the current database, opened on its dictionary path.
    int dictionaryOeffnen();
    void datenbankenLesen();
    // Creates the missing tables in the database of the saved settings.
    void tabellenErzeugen();

    dbadmin::Session m_session;
    dbadmin::Dictionary m_dictionary;
    QStringList m_datenbanken;  // the session's databases after a connect
    std::optional<data::ConnectFailed> m_verweigerung;  // TestServer's refused connection
    std::optional<data::WriteAccess> m_schreibhindernis;  // TestServer's data folder
    int m_aktDatenbank = -1;    // index into m_datenbanken
    QStringList m_tabellen;     // tables of the opened dictionary
    int m_aktTabelle = -1;
    bool m_skalierungOffen = true;
    int m_entwurfsDpi = 96;
    bool m_fuellen = false;
    OrdnerWahl m_ordnerWahl;

    // Widgets (objectNames as the members).
    QWidget* Panel1 = nullptr;
    QWidget* ControlBar1 = nullptr;
    QLineEdit* EditServer = nullptr;
    QLineEdit* EditUser = nullptr;
    QLineEdit* EditPassword = nullptr;
    QLineEdit* EditDaten = nullptr;
    QLineEdit* EditUNC = nullptr;
    QLineEdit* EditDBRavezuz = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButtonSpeichern = nullptr;
    QListWidget* ListBoxDBNames = nullptr;
    QListWidget* ListBoxTables = nullptr;
    QListWidget* ListBoxDDFEinst = nullptr;
    QToolButton* SpeedButtonTesten = nullptr;
    QLabel* Label16 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QToolButton* SpeedButtonAnlegen = nullptr;
    QPlainTextEdit* MemoProtokoll = nullptr;
    QToolButton* SpeedButtonBeenden = nullptr;
};
