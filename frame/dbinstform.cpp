/*
 * Runs the four-step database installation dialog: settings loaded from the INI data, saving them
 * back, testing the server and its databases and tables, and registering a database and creating
 * its tables, with every result written to a read-only log. The constructor builds all widgets in
 * bauen, then FormCreate sets the one-time scaling flag and the folder chooser; each
 * non-spontaneous show reloads the fields from IniDaten and scales the fixed size to the screen's
 * DPI once. The steps share one server session (m_session), one dictionary (m_dictionary), the
 * database and table name lists with their current indices, and DtoErgebnis, which holds the code
 * of the last operation. m_fuellen is raised around each programmatic refill of the list boxes so
 * that their row-change handlers don't run. TestServer, DBAnlegen, DisConn, DBTest and TabAnzahl
 * work from the INI settings or the stored lists rather than the visible controls.
 */
#include "frame/dbinstform.h"
#include "frame/anwendung.h"

#include "core/inidaten.h"
#include "core/schema.h"
#include "core/tools.h"
#include "platform/data/connection.h"
#include "platform/dialogs/dialogs.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kRovidoz = QStringLiteral("ROVIDOZ");

// Returns the same pointer it was given, so a widget can be created and named in one expression.
template <typename T>
T* benannt(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// A text-only tool button for the step actions, at least 90 pixels wide so the short captions line
// up.
QToolButton* knopf(const char* name, const QString& text, const QString& hinweis) {
    auto* b = benannt(new QToolButton, name);
    b->setText(text);
    b->setToolTip(hinweis);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(90);
    return b;
}

// autoDefault is off so that pressing Enter in the dialog doesn't trigger one of these small
// developer buttons.
QPushButton* entwicklerKnopf(const char* name, const QString& text, const QString& hinweis) {
    auto* b = benannt(new QPushButton(text), name);
    b->setToolTip(hinweis);
    b->setAutoDefault(false);
    b->setMaximumWidth(48);
    return b;
}

// The big white step number on the blue strip.
QLabel* schrittNummer(const QString& nummer) {
    auto* l = new QLabel(nummer);
    QFont f = l->font();
    f.setPointSize(28);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedWidth(40);
    // Without autoFillBackground the label would not paint the Window colour set below, and the
    // white number would sit on the dialog's own background.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 160));
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    return l;
}

// A step whose only control is one button beside its explanation.
QGroupBox* schrittMitKnopf(const char* name, const QString& titel, const QString& erklaerung, QToolButton* schalter) {
    auto* g = benannt(new QGroupBox(titel), name);
    auto* l = new QHBoxLayout(g);
    auto* t = new QLabel(erklaerung);
    t->setWordWrap(true);
    l->addWidget(t, 1);
    l->addWidget(schalter);
    return g;
}

// The three lists of step 3 are capped at 72 pixels so the log below keeps most of the height.
QListWidget* liste(const char* name) {
    auto* l = benannt(new QListWidget, name);
    l->setMaximumHeight(72);
    return l;
}

}  // namespace

// bauen must run before FormCreate, because FormCreate and everything after it use the widget
// pointers that bauen assigns.
TDBInstForm::TDBInstForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DBInstForm"));
    setWindowTitle(QStringLiteral("Installation der Datenbank"));
    bauen();
    FormCreate();
}

TDBInstForm::~TDBInstForm() = default;

void TDBInstForm::bauen() {
    auto* haupt = new QVBoxLayout(this);
    haupt->setContentsMargins(0, 0, 0, 0);
    haupt->setSpacing(0);

    Panel1 = benannt(new QWidget, "Panel1");
    auto* raster = new QGridLayout(Panel1);
    raster->setContentsMargins(0, 0, 6, 4);
    raster->setHorizontalSpacing(6);
    raster->setVerticalSpacing(0);
    // Panel1 takes all extra height; the control bar added later keeps its fixed 32 pixels.
    haupt->addWidget(Panel1, 1);

    // 1: settings
    auto* g1 = benannt(new QGroupBox(QStringLiteral(" Einstellungen aus der INI-Datei ")), "GroupBox1");
    auto* l1 = new QGridLayout(g1);
    l1->setVerticalSpacing(2);
    EditServer = benannt(new QLineEdit, "EditServer");
    EditUser = benannt(new QLineEdit, "EditUser");
    EditPassword = benannt(new QLineEdit, "EditPassword");
    EditPassword->setEchoMode(QLineEdit::Password);
    EditDaten = benannt(new QLineEdit, "EditDaten");
    EditUNC = benannt(new QLineEdit, "EditUNC");
    EditDBRavezuz = benannt(new QLineEdit, "EditDBRavezuz");
    // The database name is set in the settings dialog; here it is shown.
    EditDBRavezuz->setReadOnly(true);
    SpeedButton4 = benannt(new QToolButton, "SpeedButton4");
    SpeedButton4->setText(QStringLiteral("..."));
    SpeedButton4->setToolTip(QStringLiteral("Ordner wählen"));
    l1->addWidget(new QLabel(QStringLiteral("Servername")), 0, 0);
    l1->addWidget(EditServer, 0, 1);
    l1->addWidget(new QLabel(QStringLiteral("Benutzername")), 0, 2);
    l1->addWidget(EditUser, 0, 3);
    l1->addWidget(new QLabel(QStringLiteral("Passwort")), 0, 4);
    l1->addWidget(EditPassword, 0, 5);
    l1->addWidget(new QLabel(QStringLiteral("Datenpfad")), 1, 0);
    l1->addWidget(EditDaten, 1, 1, 1, 5);
    l1->addWidget(new QLabel(QStringLiteral("Daten-UNC")), 2, 0);
    l1->addWidget(EditUNC, 2, 1, 1, 4);
    l1->addWidget(SpeedButton4, 2, 5, Qt::AlignLeft);
    l1->addWidget(new QLabel(QStringLiteral("DB Rovidoz")), 3, 0);
    l1->addWidget(EditDBRavezuz, 3, 1);

    // 2: save
    SpeedButtonSpeichern = knopf("SpeedButtonSpeichern", QStringLiteral("&Speichern"), QStringLiteral("Daten in die INI-Datei speichern"));
    auto* g2 = schrittMitKnopf("GroupBox2", QStringLiteral(" Speichern der Einstellungen in der INI-Datei "),
                               QStringLiteral("Die Einstellungen für den Server und die Datenbank müssen in der Datei ROVIDOZ.INI gespeichert werden"),
                               SpeedButtonSpeichern);

    // 3: test
    auto* g3 = benannt(new QGroupBox(QStringLiteral(" Test der Datenbank ")), "GroupBox3");
    auto* l3 = new QGridLayout(g3);
    l3->setVerticalSpacing(2);
    ListBoxDBNames = liste("ListBoxDBNames");
    ListBoxTables = liste("ListBoxTables");
    ListBoxDDFEinst = liste("ListBoxDDFEinst");
    SpeedButtonTesten = knopf("SpeedButtonTesten", QStringLiteral("Testen"), QStringLiteral("Datenbank Mandant testen."));
    l3->addWidget(new QLabel(QStringLiteral("Datenbanken")), 0, 0);
    l3->addWidget(new QLabel(QStringLiteral("Tabellen")), 0, 1);
    l3->addWidget(new QLabel(QStringLiteral("Einstellungen")), 0, 2);
    l3->addWidget(ListBoxDBNames, 1, 0);
    l3->addWidget(ListBoxTables, 1, 1);
    l3->addWidget(ListBoxDDFEinst, 1, 2);
    l3->addWidget(SpeedButtonTesten, 1, 3, Qt::AlignTop);
    auto* werkzeuge = new QHBoxLayout;
    Label16 = benannt(new QLabel, "Label16");
    Edit1 = benannt(new QLineEdit, "Edit1");
    Button1 = entwicklerKnopf("Button1", QStringLiteral("+"), QStringLiteral("Tabelle hinzufügen"));
    Button2 = entwicklerKnopf("Button2", QStringLiteral("-"), QStringLiteral("Tabelle löschen"));
    Button3 = entwicklerKnopf("Button3", QStringLiteral("close"), QStringLiteral("Dictionary schließen"));
    Button4 = entwicklerKnopf("Button4", QStringLiteral("check"), QStringLiteral("Tabelle testen"));
    werkzeuge->addWidget(Label16, 1);
    werkzeuge->addWidget(Edit1, 1);
    for (QPushButton* b : {Button1, Button2, Button3, Button4}) werkzeuge->addWidget(b);
    l3->addLayout(werkzeuge, 2, 0, 1, 4);

    // 4: create
    SpeedButtonAnlegen = knopf("SpeedButtonAnlegen", QStringLiteral("Anlegen"), QStringLiteral("Datenbank Mandant anlegen."));
    auto* g4 = schrittMitKnopf("GroupBox4", QStringLiteral(" Anlegen der Datenbank "),
                               QStringLiteral("Vor dem Anlegen müssen Server, Datenbankname und Datenpfad korrekt eingestellt sein."),
                               SpeedButtonAnlegen);

    // Rows 0 to 3 pair a step number (i + 1) in column 0 with its group box in column 1; the log
    // follows in row 4.
    const QList<QGroupBox*> gruppen{g1, g2, g3, g4};
    for (int i = 0; i < gruppen.size(); ++i) {
        raster->addWidget(schrittNummer(QString::number(i + 1)), i, 0);
        raster->addWidget(gruppen[i], i, 1);
    }
    MemoProtokoll = benannt(new QPlainTextEdit, "MemoProtokoll");
    MemoProtokoll->setReadOnly(true);
    MemoProtokoll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The log row gets an empty number label so the blue strip continues down the left edge
    // without a gap.
    raster->addWidget(schrittNummer(QString()), 4, 0);
    raster->addWidget(MemoProtokoll, 4, 1);
    // Only the log row stretches, so any extra height goes to the log and not to the step boxes.
    raster->setRowStretch(4, 1);

    ControlBar1 = benannt(new QWidget, "ControlBar1");
    ControlBar1->setFixedHeight(32);
    auto* leiste = new QHBoxLayout(ControlBar1);
    leiste->setContentsMargins(4, 2, 4, 2);
    SpeedButtonBeenden = knopf("SpeedButtonBeenden", QStringLiteral("B&eenden"), QStringLiteral("DB Installationbeenden"));
    leiste->addStretch(1);
    leiste->addWidget(SpeedButtonBeenden);
    haupt->addWidget(ControlBar1);

    // This is the unscaled size; FormAnDpiAnpassen replaces it once, on the first show.
    setFixedSize(585, 499);

    // Typed server names turn upper case.
    connect(EditServer, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only on user edits, not on setText, so setting the upper-case text
        // below does not re-enter this handler; the early return skips text that is already upper
        // case.
        const QString gross = text.toUpper();
        if (gross == text) return;
        // setText moves the cursor to the end, so the position is saved and restored to let typing
        // continue in mid-text.
        const int pos = EditServer->cursorPosition();
        EditServer->setText(gross);
        EditServer->setCursorPosition(pos);
    });
    connect(SpeedButtonTesten, &QToolButton::clicked, this, &TDBInstForm::SpeedButtonTestenClick);
    connect(SpeedButtonAnlegen, &QToolButton::clicked, this, &TDBInstForm::SpeedButtonAnlegenClick);
    connect(SpeedButtonSpeichern, &QToolButton::clicked, this, &TDBInstForm::SpeedButtonSpeichernClick);
    connect(SpeedButtonBeenden, &QToolButton::clicked, this, &TDBInstForm::SpeedButtonBeendenClick);
    connect(SpeedButton4, &QToolButton::clicked, this, &TDBInstForm::SpeedButton4Click);
    // clear() and addItems() also change the current row, and clearing reports -1; both are
    // filtered out here so only a user's choice runs the click handler.
    connect(ListBoxDBNames, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_fuellen && row >= 0) ListBoxDBNamesClick();
    });
    connect(ListBoxTables, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_fuellen && row >= 0) ListBoxTablesClick();
    });
    connect(Button1, &QPushButton::clicked, this, &TDBInstForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TDBInstForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TDBInstForm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TDBInstForm::Button4Click);
}

// ---- small helpers ----

void TDBInstForm::protokoll(const QString& zeile) {
    MemoProtokoll->appendPlainText(zeile);
}

void TDBInstForm::debug(const QString& zeile) {
    // Writes to the debug log only when debugging is switched on in the INI data; otherwise the
    // line is dropped.
    if (IniDaten.debug) DebugSchreiben(zeile);
}

data::ServerSettings TDBInstForm::editEinstellungen() const {
    // Only the server name is trimmed; user, password and data path are taken exactly as typed.
    // The database name comes from DatenbankName, not from an edit field.
    data::ServerSettings s;
    s.serverName = EditServer->text().trimmed();
    s.user = EditUser->text();
    s.password = EditPassword->text();
    s.databaseName = DatenbankName();
    s.dataDir = EditDaten->text();
    return s;
}

void TDBInstForm::datenbankenLesen() {
    // The current index is reset because the new list may differ from the old one; callers that
    // want to keep a selection must save it first, as DBAnlegen does.
    m_datenbanken.clear();
    m_aktDatenbank = -1;
    m_session.databases(&m_datenbanken);
}

int TDBInstForm::dictionaryOeffnen() {
    // With no valid current database, DatabaseMissing is returned without calling the session;
    // otherwise the first failing call's code is returned, or the dictionary's open result.
    if (m_aktDatenbank < 0 || m_aktDatenbank >= m_datenbanken.size()) return dbadmin::DatabaseMissing;
    dbadmin::DatabaseInfo info;
    const QString name = m_datenbanken.at(m_aktDatenbank);
    if (const int r = m_session.databaseInfo(name, &info); r != dbadmin::Ok) return r;
    return m_dictionary.open(m_session.databaseSettings(name, info.dictionaryPath));
}

// ---- creation and show ----

void TDBInstForm::FormCreate() {
    // The flag lets FormAnDpiAnpassen scale exactly once; 96 is the DPI at which the fixed sizes
    // in bauen and FormAnDpiAnpassen are given.
    m_skalierungOffen = true;
    m_entwurfsDpi = 96;
    // The folder chooser is a replaceable function; SpeedButton4Click does nothing while it is
    // empty.
    m_ordnerWahl = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Daten-UNC"), start);
    };
    debug(QStringLiteral("DBInst 114 DBInstform erzeugt, Dictionary geöffnet"));
}

void TDBInstForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; only a show requested by the program reloads the fields, so edits survive such a
    // restore.
    if (!event->spontaneous()) FormShow();
}

// The fields are overwritten from IniDaten on each such show, so unsaved edits are lost. An
// invalid database name is reported in the log but does not block the dialog.
void TDBInstForm::FormShow() {
    EditServer->setText(IniDaten.ServerName);
    EditUser->setText(IniDaten.ServerAdminUser);
    EditPassword->setText(IniDaten.ServerAP1);
    EditDaten->setText(IniDaten.DBVerzeichnis);
    EditUNC->setText(IniDaten.DBUNCVerzeichnis);
    EditDBRavezuz->setText(IniDaten.DBName);
    if (!dbadmin::isValidDatabaseName(DatenbankName()))
        protokoll(QStringLiteral("Der Datenbankname „%1“ (DBName) ist ungültig: %2")
                      .arg(DatenbankName(), dbadmin::errorText(dbadmin::InvalidName)));
    // The developer row is both hidden and disabled, so its buttons can't be reached by keyboard
    // either.
    const bool entwickler = IniDaten.Entwicklerversion;
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button2, Button3, Button4, Label16, Edit1}) {
        w->setVisible(entwickler);
        w->setEnabled(entwickler);
    }
    FormAnDpiAnpassen();
}

void TDBInstForm::FormAnDpiAnpassen() {
    const QScreen* s = screen();
    // Without a screen the design DPI is passed, which leaves the sizes unchanged but still uses
    // up the one-time scaling.
    FormAnDpiAnpassen(s ? int(std::lround(s->logicalDotsPerInch())) : m_entwurfsDpi);
}

void TDBInstForm::FormAnDpiAnpassen(int dpi) {
    // The flag is cleared before the DPI check, so even an unscaled first show prevents any later
    // rescaling. Example at 144 DPI: panel width 570*144/96 = 855, bar height 32*144/96 = 48,
    // dialog 593*144/96 = 889 (integer division) by 526*144/96 = 789.
    if (!m_skalierungOffen) return;
    m_skalierungOffen = false;
    if (dpi == m_entwurfsDpi || dpi <= 0) return;
    Panel1->setFixedWidth(570 * dpi / m_entwurfsDpi);
    ControlBar1->setFixedHeight(32 * dpi / m_entwurfsDpi);
    setFixedSize(593 * dpi / m_entwurfsDpi, 526 * dpi / m_entwurfsDpi);
}

// ---- operations of the start-up ----

void TDBInstForm::TestServer() {
    // Uses the settings stored in the INI data, not the edit fields, and records the refusal and
    // write obstacle for Verbindungsgrund and later checks.
    ServerStatus = 0;
    const data::ServerSettings s = ServerEinstellungenAusIni();
    const dbadmin::ServerTest t = dbadmin::testServer(m_session, s);
    m_verweigerung = t.refusal;
    m_schreibhindernis = t.writeObstacle;
    // Only a ServerNoConnection status carries a failure code; every other status counts as a
    // connection (Ok), and its database list is taken over.
    const int r = t.status == dbadmin::ServerNoConnection ? t.result : int(dbadmin::Ok);
    DtoErgebnis = r;
    debug(QStringLiteral("DBInst 364 DBInst.TestServer: MySession.Connect: ") + QString::number(r));
    if (r != dbadmin::Ok) {
        ServerStatus = dbadmin::ServerNoConnection;
        debug(QStringLiteral("DBInst 369 DBInst.TestServer: keinen Server gefunden: ") + QString::number(r));
        return;
    }
    m_datenbanken = t.databases;
    m_aktDatenbank = -1;
    if (t.status == dbadmin::ServerNoDatabases) {
        ServerStatus = dbadmin::ServerNoDatabases;
        debug(QStringLiteral("DBInst 377 keine Datenbanken registriert oder keine Zugriffsrechte: ") + QString::number(r));
        return;
    }
    const int index = DBTest(DatenbankName());
    // DBTest returns a 1-based position, so 0 means not found, and it also leaves m_aktDatenbank
    // on the match. A found status without a matching name also ends as ServerNotRegistered.
    if (t.status == dbadmin::ServerFound && index > 0) {
        debug(QStringLiteral("DBInst 390 Datenbank ROVIDOZ gefunden, Index übergeben: ") + QString::number(index));
    } else {
        ServerStatus = dbadmin::ServerNotRegistered;
        debug(QStringLiteral("DBInst 385 Datenbank ROVIDOZ nicht gefunden: ") + QString::number(r));
    }
}

QString TDBInstForm::Verbindungsgrund() const {
    // Empty when there was no refusal or the refusal carries no explanation; otherwise the
    // formatted refusal text.
    return m_verweigerung && !m_verweigerung->explanation().isEmpty() ? Verbindungsfehler(*m_verweigerung) : QString();
}

void TDBInstForm::DBAnlegen(const QString& Name, const QString& Pfad, bool Dictionary) {
    // The Dictionary argument has no effect. After a successful registration the list is re-read,
    // and the previous current index is kept only if it is still within the new list, otherwise it
    // becomes -1.
    Q_UNUSED(Dictionary);
    DtoErgebnis = m_session.registerDatabase(Name, Pfad);
    if (DtoErgebnis == dbadmin::Ok) {
        const int alt = m_aktDatenbank;
        datenbankenLesen();
        m_aktDatenbank = alt < m_datenbanken.size() ? alt : -1;
    }
}

void TDBInstForm::DisConn() {
    // Without an open connection nothing happens and DtoErgebnis keeps its old value; a failed
    // disconnect is shown to the user as well as logged.
    if (!m_session.isConnected()) return;
    const int r = m_session.disconnect();
    DtoErgebnis = r;
    if (r != dbadmin::Ok) {
        const QString text = m_session.errorText(r);
        dialogs::information(QStringLiteral("Verbindung nicht abgebaut. Fehler: ") + text);
        debug(QStringLiteral("DBInst 448 Dictionary: Verbindung nicht abgebaut. Fehler:") + text + QLatin1Char(' ') + QString::number(r));
    } else {
        debug(QStringLiteral("DBInst 451 Dictionary: Verbindung abgebaut. ") + QStringLiteral("0"));
    }
}

// Sets m_aktDatenbank to each index it visits, so on a match it points at that name. On a miss it
// is left at the last entry, or unchanged when the list is empty. Example: list {A, B} and Name
// "B" gives m_aktDatenbank 1 and returns 2.
int TDBInstForm::DBTest(const QString& Name) {
    for (int i = 0; i < m_datenbanken.size(); ++i) {
        m_aktDatenbank = i;
        if (m_datenbanken.at(i) == Name) return i + 1;
    }
    return 0;
}

int TDBInstForm::TabAnzahl(const QString& Name) {
    // DBTest is called only to set m_aktDatenbank, which dictionaryOeffnen then reads; the count
    // is that of the table list m_dictionary returns.
    DBTest(Name);
    dictionaryOeffnen();
    m_dictionary.tables(&m_tabellen);
    return int(m_tabellen.size());
}

// ---- the four steps ----

void TDBInstForm::SpeedButtonTestenClick() {
    // Unlike TestServer, this test connects with the values in the edit fields, so it can be run
    // before the settings are saved.
    ServerStatus = 0;
    MemoProtokoll->clear();
    int r = m_session.connect(editEinstellungen());
    DtoErgebnis = r;
    if (r != dbadmin::Ok) {
        protokoll(QStringLiteral("Keine Verbindung hergestellt. Fehler: ") + m_session.errorText(r));
        ServerStatus = dbadmin::ServerNoConnection;
        return;
    }
    protokoll(QStringLiteral("Verbindung hergestellt zu: ") + m_session.serverName());
    datenbankenLesen();
    // The guard stops the row-change handlers while the three lists are emptied and the database
    // list is refilled.
    m_fuellen = true;
    ListBoxDBNames->clear();
    ListBoxTables->clear();
    ListBoxDDFEinst->clear();
    ListBoxDBNames->addItems(m_datenbanken);
    m_fuellen = false;
    // The list holds the databases this login may connect to: one that is
    // there but refuses it is named with the server's reason.
    if (!m_datenbanken.contains(DatenbankName()) &&
        m_session.probeDatabase(DatenbankName()) == dbadmin::ConnectFailed) {
        protokoll(QStringLiteral("Keine Verbindung zur Datenbank „%1“. Fehler: ").arg(DatenbankName()) +
                  m_session.errorText(dbadmin::ConnectFailed));
        ServerStatus = dbadmin::ServerNoConnection;
        return;
    }
    if (m_datenbanken.isEmpty()) {
        protokoll(QStringLiteral("Keine Datenbanken registriert oder nicht genügend Rechte zum Bearbeiten."));
        ServerStatus = dbadmin::ServerNoDatabases;
        return;
    }
    protokoll(QString::number(m_datenbanken.size()) + QStringLiteral(" Datenbanken sind bereits registriert."));
    // Here the list is known to be non-empty, and a name that wasn't listed did not refuse the
    // probe, so -1 only means not registered.
    const int index = int(m_datenbanken.indexOf(DatenbankName()));
    if (index < 0) {
        protokoll(QStringLiteral("Datenbank nicht vorhanden. Bitte mit Schritt 4 - Anlegen - fortfahren."));
        ServerStatus = dbadmin::ServerNotRegistered;
        return;
    }
    m_aktDatenbank = index;
    const QString name = m_datenbanken.at(index);
    protokoll(QStringLiteral("Datenbank vorhanden: ") + name);
    dbadmin::DatabaseInfo info;
    m_session.databaseInfo(name, &info);
    // A server has no folders: the data path stays as typed.
    if (!info.dictionaryPath.isEmpty()) {
        EditDaten->setText(info.dictionaryPath);
        protokoll(info.dictionaryPath + QStringLiteral(" als Datenpfad gespeichert"));
    }
    // The dictionary is opened with the UNC folder from the edit field; dictionaryOeffnen, used
    // elsewhere, passes the registered dictionary path instead.
    r = m_dictionary.open(m_session.databaseSettings(name, EditUNC->text()));
    DtoErgebnis = r;
    protokoll(QStringLiteral("Dictionary: ") + m_dictionary.errorText(r));
}

void TDBInstForm::SpeedButtonAnlegenClick() {
    // Without a test before, the session connects with the typed settings.
    if (!m_session.isConnected()) {
        const int r = m_session.connect(editEinstellungen());
        DtoErgebnis = r;
        if (r != dbadmin::Ok) {
            protokoll(QStringLiteral("Fehler: ") + m_session.errorText(r));
            return;
        }
        datenbankenLesen();
    }
    // Registers the name from the settings with the data path as typed in step 1, whether or not
    // it was saved.
    const int r = m_session.registerDatabase(DatenbankName(), EditDaten->text());
    DtoErgebnis = r;
    if (r != dbadmin::Ok) protokoll(QStringLiteral("Fehler: ") + m_session.errorText(r));
    // A database that is there already gets its missing tables; without a
    // database nothing is created.
    if (r != dbadmin::Ok && r != dbadmin::DatabaseExists) return;
    // Only a fresh registration gets the success line; for an existing database the error line
    // above has already been logged before the tables are made.
    if (r == dbadmin::Ok) protokoll(QStringLiteral("DB Rovidoz anlegen: ") + m_session.errorText(dbadmin::Ok));
    datenbankenLesen();
    tabellenErzeugen();
}

void TDBInstForm::tabellenErzeugen() {
    // The tables are created through a connection built from the INI settings, so they must be
    // saved in step 2 for edited values to take effect here.
    const data::ServerSettings s = ServerEinstellungenAusIni();
    try {
        data::Connection verbindung(s);
        DatenbankSchema schema(verbindung);
        if (IniDaten.debug) schema.setDebugSchreiben([](const QString& zeile) { DebugSchreiben(zeile); });
        // This dialog is open already: a missing dictionary gets its message only.
        schema.CreateDatenbank();
    } catch (const std::exception& e) {
        // Any failure while connecting or creating the schema is caught here, written to the log
        // and shown in an error dialog, so the dialog stays open.
        const QString text = FehlerText(e);
        protokoll(QStringLiteral("Fehler: ") + text);
        dialogs::error(text);
    }
}

void TDBInstForm::SpeedButtonSpeichernClick() {
    // The database name is not written, since its field is read-only here; IniSchreiben then
    // stores everything in the INI file.
    IniDaten.ServerName = EditServer->text();
    IniDaten.ServerAdminUser = EditUser->text();
    IniDaten.ServerAP1 = EditPassword->text();
    IniDaten.DBVerzeichnis = EditDaten->text();
    IniDaten.DBUNCVerzeichnis = EditUNC->text();
    IniSchreiben();
}

void TDBInstForm::SpeedButtonBeendenClick() { close(); }

void TDBInstForm::SpeedButton4Click() {
    if (!m_ordnerWahl) return;
    QString ordner = m_ordnerWahl(this, EditUNC->text());
    // Trailing slashes and backslashes are stripped while more than one character remains, so
    // "C:\daten\" becomes "C:\daten" but a root "/" stays as it is.
    if (ordner.isEmpty()) return;
    while (ordner.size() > 1 && (ordner.endsWith(QLatin1Char('/')) || ordner.endsWith(QLatin1Char('\\')))) ordner.chop(1);
    EditUNC->setText(ordner);
}

void TDBInstForm::ListBoxDBNamesClick() {
    // The table list and the settings list are emptied under the guard, and the stored table state
    // is reset before the new database is read.
    m_fuellen = true;
    ListBoxDDFEinst->clear();
    ListBoxTables->clear();
    m_fuellen = false;
    m_tabellen.clear();
    m_aktTabelle = -1;
    // A name that is shown but no longer in m_datenbanken leaves both lists empty and the current
    // database unchanged.
    const QListWidgetItem* item = ListBoxDBNames->currentItem();
    if (!item) return;
    const int index = int(m_datenbanken.indexOf(item->text()));
    if (index < 0) return;
    m_aktDatenbank = index;
    dbadmin::DatabaseInfo info;
    m_session.databaseInfo(item->text(), &info);
    // Registration flags do not exist here.
    ListBoxDDFEinst->addItems({QStringLiteral("Datenpfad: ") + info.dataPath, QStringLiteral("DDF-Pfad: ") + info.dictionaryPath,
                               QStringLiteral("Flags: 0")});
    DtoErgebnis = dictionaryOeffnen();
    // Fetching the table names does not depend on whether the dictionary opened; the open's code
    // is left in DtoErgebnis.
    m_dictionary.tables(&m_tabellen);
    m_fuellen = true;
    ListBoxTables->addItems(m_tabellen);
    m_fuellen = false;
}

void TDBInstForm::ListBoxTablesClick() {
    // The row is checked against m_tabellen, not the widget, so a row the stored list lacks is
    // ignored.
    const int row = ListBoxTables->currentRow();
    if (row < 0 || row >= m_tabellen.size()) return;
    m_aktTabelle = row;
    const QString name = m_tabellen.at(row);
    Label16->setText(name);
    // The name is compared in upper case, so these two table names match in any case; other tables
    // leave Edit1 as it was.
    if (name.toUpper() == QLatin1String("AFAANLAGE")) Edit1->setText(QStringLiteral("AFAANL"));
    else if (name.toUpper() == QLatin1String("AFATABELLE")) Edit1->setText(QStringLiteral("AFATAB"));
}

// ---- developer tools ----

void TDBInstForm::Button1Click() {
    // Adds the table of the program's layout named in Edit1.
    const data::TableDef* def = schema::table(Edit1->text().trimmed());
    // A name without a definition in the program's schema gives TableMissing and no call to the
    // dictionary; the result is always logged with the "Fehler:" prefix, even when it is Ok.
    const int r = def ? m_dictionary.addTable(*def) : int(dbadmin::TableMissing);
    DtoErgebnis = r;
    protokoll(QStringLiteral("Fehler: ") + m_dictionary.errorText(r));
}

void TDBInstForm::Button2Click() {
    // Without a selected table nothing is dropped and TableMissing is logged.
    if (m_aktTabelle < 0 || m_aktTabelle >= m_tabellen.size()) {
        DtoErgebnis = dbadmin::TableMissing;
    } else {
        DtoErgebnis = m_dictionary.dropTable(m_tabellen.at(m_aktTabelle));
    }
    protokoll(QStringLiteral("Fehler: ") + m_dictionary.errorText(DtoErgebnis));
}

void TDBInstForm::Button3Click() {
    // Reopens through dictionaryOeffnen for the current database, then empties the table list, the
    // selection and the label, so a table must be picked again.
    DtoErgebnis = dictionaryOeffnen();
    m_fuellen = true;
    ListBoxTables->clear();
    m_fuellen = false;
    m_tabellen.clear();
    m_aktTabelle = -1;
    Label16->clear();
}

void TDBInstForm::Button4Click() {
    const QString name = Edit1->text();
    // Edit1 is read as a database name here; DBTest's 1-based result is converted back with index
    // - 1 when the stored name is logged.
    const int index = DBTest(name);
    if (index > 0) {
        protokoll(QStringLiteral("Datenbank ") + name + QStringLiteral(" vorhanden: ") + m_datenbanken.at(index - 1));
        protokoll(QStringLiteral("Anzahl Tabellen: ") + QString::number(TabAnzahl(name)));
    } else {
        protokoll(QStringLiteral("Datenbank ") + name + QStringLiteral(" nicht vorhanden. Bitte mit Schritt 4 - Anlegen - fortfahren."));
    }
}
