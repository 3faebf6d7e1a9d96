#include "frame/splashform.h"

#include "core/datenmodul.h"
#include "core/dbcheck.h"
#include "core/folders.h"
#include "core/inidaten.h"
#include "core/tools.h"
#include "frame/anwendung.h"
#include "frame/dbinstform.h"
#include "frame/tools.h"
#include "platform/dialogs/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// The start-up's progress bar: repainted after every step before any event
// loop runs, so it paints itself plainly instead of through the style.
class Fortschrittsbalken : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect().adjusted(0, 0, -1, -1);
        p.fillRect(r, palette().base());
        const int spanne = std::max(1, maximum() - minimum());
        const int breite = int(qint64(r.width() - 1) * (value() - minimum()) / spanne);
        if (breite > 0) p.fillRect(QRect(r.left() + 1, r.top() + 1, breite, r.height() - 1), palette().highlight());
        p.setPen(palette().mid().color());
        p.drawRect(r);
    }
};

}  // namespace

TSplashForm::TSplashForm(TDatenModul& datenModul, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_dm(datenModul) {
    setObjectName(QStringLiteral("SplashForm"));
    setFixedSize(249, 283);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    imgH = new QWidget(this);
    imgH->setObjectName(QStringLiteral("imgH"));
    layout->addWidget(imgH, 1);
    Label1 = new QLabel(QStringLiteral("Das Programm wird gestartet..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1);
    ProgressBar1 = new Fortschrittsbalken(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    layout->addWidget(ProgressBar1);
    DialogZeigen = [](TDBInstForm& form) { form.exec(); };
    ServerTesten = [](TDBInstForm& form) { form.TestServer(); };
    FensterZentrieren(this);
}

void TSplashForm::paintEvent(QPaintEvent*) {
    // White inner panel with the picture: a quiet gradient and the program's name.
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect bild = imgH->geometry();
    QLinearGradient g(bild.topLeft(), bild.bottomLeft());
    g.setColorAt(0, QColor(0xE6, 0xFF, 0xE6));
    g.setColorAt(1, QColor(0x9C, 0xC8, 0x9C));
    p.fillRect(bild, g);
    p.setPen(QColor(0x20, 0x40, 0x20));
    QFont f = font();
    f.setPointSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(bild, Qt::AlignCenter, QStringLiteral("Aufmaß"));
    p.setPen(Qt::gray);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TSplashForm::StatusSchritt(int n, const QString& text) {
    ProgressBar1->setValue(std::min(ProgressBar1->maximum(), ProgressBar1->value() + n));
    Label1->setText(text);
    // Only what changed is painted again, at once (no event loop runs yet).
    Label1->repaint();
    ProgressBar1->repaint();
    if (NachSchritt) NachSchritt();
}

int TSplashForm::Fortschritt() const { return ProgressBar1->value(); }
QString TSplashForm::Status() const { return Label1->text(); }

void TSplashForm::log(const QString& zeile) const {
    if (IniDaten.debug) DebugSchreiben(zeile);
}

void TSplashForm::Initialisieren() {
    // Dates are always written "dd.MM.yyyy" here, whatever the system says.
    StatusSchritt(3, QStringLiteral("INI-Datei prüfen bzw. installieren."));
    QDir().mkpath(RavezuzDatenVerzeichnis());
    IniVorbelegen();
    // An empty file is what a first start ended midway leaves: created anew.
    if (QFileInfo(IniDateiPfad()).size() == 0) IniAnlegen();
    IniLesen();
    if (IniDaten.debug) {
        DebugAnlegen();
        log(QStringLiteral("Splash 71 DebugFile angelegt"));
        if (!IniLetzterFehler().isEmpty()) log(IniLetzterFehler());
    }
    // A stored password that cannot be read is not used and not overwritten.
    if (const QString meldung = IniPasswortMeldung(); !meldung.isEmpty()) dialogs::error(meldung);
    passwortSchritt();
    log(QStringLiteral("Splash 126 Grundeinstellungen setzen."));
    StatusSchritt(3, QStringLiteral("Grundeinstellungen setzen."));

    serverPruefen();
    try {
        weiter();
    } catch (const std::exception& e) {
        // Settings left as they were in the dialog fail again for the reason
        // told before it: each reason is told once.
        if (schonGesagt(e)) throw StartBeendet();
        throw;
    }
}

bool TSplashForm::schonGesagt(const std::exception& e) const {
    if (m_gesagt.isEmpty()) return false;
    if (const auto* verweigert = dynamic_cast<const data::ConnectFailed*>(&e))
        return verweigert->explanation(ServerEinstellungsNamen()) == m_gesagt;
    const auto* db = dynamic_cast<const data::DbError*>(&e);
    return db && db->message() == m_gesagt;
}

void TSplashForm::weiter() {
    if (IniDaten.Entwicklerversion) {
        log(QStringLiteral("Splash 222 DBInstform erzeugen - Entwicklerversion"));
        TDBInstForm zweite;
        DialogZeigen(zweite);
    }

    log(QStringLiteral("Splash 228 ROVIDOZ.INI auswerten."));
    StatusSchritt(3, QStringLiteral("ROVIDOZ.INI auswerten."));
    m_dm.DatenbankIniSetzen();
    log(QStringLiteral("Splash 232 Datenbank anmelden."));
    StatusSchritt(3, QStringLiteral("Datenbank anmelden."));
    log(QStringLiteral("Splash 236 Datenbank aktualisieren."));
    StatusSchritt(3, QStringLiteral("Datenbank aktualisieren."));
    // What stays for a later start does not stop this one: told once.
    for (const QString& hinweis : DBCheck(m_dm.Verbindung(), DatenbankName())) dialogs::warning(hinweis);
    log(QStringLiteral("Splash 240 Datenbank öffnen."));
    StatusSchritt(3, QStringLiteral("Datenbank öffnen."));
    tabellenOeffnen();
    log(QStringLiteral("Splash 300 Programmstart."));
    StatusSchritt(3, QStringLiteral("Programmstart."));
}

void TSplashForm::passwortSchritt() {
    // A plain password typed into the file becomes the scrambled one; a
    // plain password beside a stored one is thrown away.
    if (IniPasswortUebernehmen()) IniSchreiben();
}

void TSplashForm::serverPruefen() {
    log(QStringLiteral("Splash 133 DBInstform erzeugen"));
    TDBInstForm form;
    ServerTesten(form);
    const int status = form.ServerStatus;
    const QString ende = QStringLiteral("). Bitte im nachfolgenden Dialog einstellen und testen.");
    const QString keineVerbindung = QStringLiteral("Keine Verbindung zur Datenbank (");
    switch (status) {
    case 0:
        log(QStringLiteral("Splash 144 Datenbanknamen zuweisen. 0"));
        StatusSchritt(50, QStringLiteral("Datenbanknamen zuweisen."));
        m_dm.SitzungenEinstellen();
        log(QStringLiteral("Splash 157 Tabellen erzeugen. 0"));
        StatusSchritt(3, QStringLiteral("Tabellen erzeugen."));
        // With `update` set only a database that lacks a table gets them
        // (a first start that was ended midway): one look at the catalogue.
        if (!IniDaten.update || m_dm.TabellenFehlen()) m_dm.CreateDatenbank(installationsDialog());
        break;
    case 1:
    case 2: {
        // A data folder in which this user may make no file: no setting of
        // the dialog can mend it, and the database cannot be read without.
        if (const auto& hindernis = form.Schreibhindernis(); status == 1 && hindernis) {
            const QString text = QStringLiteral("Die Datenbank „%1“ kann nicht geöffnet werden. ")
                                     .arg(QFileInfo(ServerEinstellungenAusIni().sqliteFile()).absoluteFilePath()) +
                                 hindernis->explanationThen(QStringLiteral("Bis dahin kann das Programm nicht starten."));
            log(QStringLiteral("Splash 166 ") + text);
            throw data::DbError(text);
        }
        const QString text =
            (status == 1 ? keineVerbindung : QStringLiteral("Keine Datenbanken registriert oder keine ausreichenden Rechte ("))
            + QString::number(status) + ende;
        log((status == 1 ? QStringLiteral("Splash 166 ") : QStringLiteral("Splash 174 ")) + text);
        // A setting the engine cannot use, or the server's reason for
        // refusing the connection, is named before the rest.
        if (const QString grund = ServerEinstellungenAusIni().settingsError(); status == 1 && !grund.isEmpty()) {
            dialogs::error(grund);
            m_gesagt = grund;
        } else if (status == 1 && !form.Verbindungsgrund().isEmpty()) {
            dialogs::error(form.Verbindungsgrund());
            m_gesagt = form.Verweigerung()->explanation(ServerEinstellungsNamen());
        }
        dialogs::information(text);
        DialogZeigen(form);
        break;
    }
    case 4:
        log(QStringLiteral("Splash 182 Datenbank anlegen. 4"));
        StatusSchritt(3, QStringLiteral("Datenbank anlegen. 4a"));
        form.DBAnlegen(DatenbankName(), IniDaten.DBVerzeichnis, true);
        // Made by another start meanwhile (two first starts at once): it is there.
        if (form.DtoErgebnis != 0 && form.DtoErgebnis != dbadmin::DatabaseExists) {
            const QString text = keineVerbindung + QString::number(status) + ende;
            log(QStringLiteral("Splash 188 ") + text);
            dialogs::information(text);
            DialogZeigen(form);
        } else {
            log(QStringLiteral("Splash 195 Datenbank anlegen. 4b"));
            StatusSchritt(3, QStringLiteral("Datenbank anlegen."));
            m_dm.SitzungenEinstellen();
            log(QStringLiteral("Tabellen erzeugen. 4b"));
            StatusSchritt(3, QStringLiteral("Tabellen erzeugen."));
            m_dm.CreateDatenbank(installationsDialog());
        }
        break;
    default:
        break;
    }
    form.DisConn();
    log(QStringLiteral("Splash 217 DBInstForm release"));
}

std::function<void()> TSplashForm::installationsDialog() {
    return [this]() {
        TDBInstForm form;
        DialogZeigen(form);
    };
}

void TSplashForm::tabellenOeffnen() {
    struct Schritt {
        data::DataSet* tabelle;
        const char* status;
        const char* zeile;
    };
    const Schritt vorher[] = {
        {m_dm.TabProjekt, "Datenbank Projekt öffnen.", "Splash 246 Datenbank Projekt öffnen."},
        {m_dm.TabPosition, "Datenbank Position öffnen.", "Splash 250 Datenbank Position öffnen."},
        {m_dm.TabTitel, "Datenbank Titel öffnen.", "Splash 254 Datenbank Titel öffnen."},
        {m_dm.TabLos, "Datenbank Los öffnen.", "Splash 258 Datenbank Los öffnen."},
        {m_dm.TabPosMenge, "Datenbank Positionsmengen öffnen.", "Splash 262 Datenbank Positionsmengen öffnen."},
        {m_dm.TabBerechnung, "Datenbank Berechnung öffnen.", "Splash 266 Datenbank Berechnung öffnen."},
        {m_dm.TabBlatt, "Datenbank Aufmaßblatt öffnen.", "270 Datenbank Aufmaßblatt öffnen."},
        {m_dm.TabRaum, "Datenbank Raum öffnen.", "274 Datenbank Raum öffnen."},
    };
    const Schritt nachher[] = {
        {m_dm.TabRavezuzPos, "Datenbank Aufmaßposition öffnen.", "Splash 283 Datenbank Aufmaßposition öffnen."},
        {m_dm.TabErfass, "Datenbank Baustellenerfassung öffnen.", "Splash 287 Datenbank Baustellenerfassung öffnen."},
        {m_dm.TabMonteur, "Datenbank Monteur öffnen.", "Splash 291 Datenbank Monteur öffnen."},
    };
    // Each table is opened once: closing and opening it again would read the
    // whole project list a second time.
    auto oeffnen = [this](const Schritt& s) {
        log(QString::fromUtf8(s.zeile));
        StatusSchritt(3, QString::fromUtf8(s.status));
        s.tabelle->open();
    };
    // No project is open yet: the detail tables and lookup lists open
    // without rows until the main window attaches the project the user opens.
    m_dm.ProjektLoesen();
    for (const Schritt& s : vorher) oeffnen(s);
    log(QStringLiteral("Splash 279 Query Raum öffnen."));
    StatusSchritt(3, QStringLiteral("Query Raum öffnen."));
    m_dm.QRaum->open();
    m_dm.QBlatt->open();
    for (const Schritt& s : nachher) oeffnen(s);
}
