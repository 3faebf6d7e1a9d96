/*
 * Builds the replication window: a network box and a notebook box side by side, each with a
 * project grid, a detail panel paging six grids and a site-capture grid, plus a row of buttons.
 * Every action runs through ausfuehren, which turns a Stoerung, an engine error or another
 * exception into one error dialog, closes sides whose connection is lost, and enables the two copy
 * buttons only while both sides are connected and writable and the network login succeeded. The
 * notebook is opened when the window is first shown, the network by the login button. A copy takes
 * the kommnr of the current project on its sending side, runs an Abgleich and then refreshes the
 * affected tables.
 */
#include "replication/formreplikation.h"

#include "core/inidaten.h"
#include "frame/dbbgrid.h"
#include "frame/tools.h"
#include "platform/dialogs/dialogs.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace repl {
namespace {

const QColor kStreifen(236, 255, 236);  // $ECFFEC

// The 45 fields of ERFASS that the notebook sends (all but lfdnr).
QStringList erfassFelder() {
    // Fourteen named fields, then raum01 to raum10, raumbez01 to raumbez10 and wert01 to wert10
    // (thirty, numbers padded to two digits), then uebergeben: 14 + 30 + 1 = 45.
    QStringList f{"kommnr", "blattnr", "blattbez1", "blattbez2", "datum",   "bearbeitet", "bemerkung",
                  "monteur", "lfdposnr", "posnr", "posbez1",   "posbez2", "einheit", "matbez"};
    for (const char* prefix : {"raum", "raumbez", "wert"})
        for (int i = 1; i <= 10; ++i) f << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i, 2, 10, QLatin1Char('0'));
    f << QStringLiteral("uebergeben");
    return f;
}

// Every grid is read-only, striped and selects whole rows.
TDBBGrid* raster(const QString& name, data::DataSource* quelle, QWidget* parent) {
    auto* g = new TDBBGrid(parent);
    g->setObjectName(name);
    g->setNurLesen(true);
    g->setDataSource(quelle);
    g->setAltColor(kStreifen);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    return g;
}

}  // namespace

TFormReplikation::TFormReplikation(TDatenModul* dm, QWidget* parent) : QWidget(parent), m_dm(dm) {
    setObjectName(QStringLiteral("FormReplikation"));
    setWindowTitle(QStringLiteral("Replikation Baustellenaufmass"));
    resize(834, 626);

    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(seite(QStringLiteral(" Netzwerk "), QStringLiteral("Netz"), dm->Netz(), false));
    splitter->addWidget(seite(QStringLiteral(" Notebook "), QStringLiteral("PC"), dm->PC(), true));
    layout->addWidget(splitter, 1);

    auto* leiste = new QHBoxLayout;
    auto knopf = [&](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        leiste->addWidget(b);
        return b;
    };
    BtnNetzlogin = knopf(QStringLiteral("BtnNetzlogin"), QStringLiteral("Netz - Login"));
    BtnNetzPC = knopf(QStringLiteral("BtnNetzPC"), QStringLiteral("Netz ---> Notebook"));
    // Filled with the 45 field names and kept hidden; it sits in the button row between the two
    // copy buttons.
    ListBoxErfass = new QListWidget(this);
    ListBoxErfass->setObjectName(QStringLiteral("ListBoxErfass"));
    ListBoxErfass->addItems(erfassFelder());
    ListBoxErfass->hide();
    leiste->addWidget(ListBoxErfass);
    BtnPCNetz = knopf(QStringLiteral("BtnPCNetz"), QStringLiteral("Netz <--- Notebook"));
    leiste->addStretch(1);
    BtnEnde = knopf(QStringLiteral("BtnEnde"), QStringLiteral("Beenden"));
    layout->addLayout(leiste);

    connect(BtnNetzlogin, &QPushButton::clicked, this, &TFormReplikation::BtnNetzloginClick);
    connect(BtnNetzPC, &QPushButton::clicked, this, &TFormReplikation::BtnNetzPCClick);
    connect(BtnPCNetz, &QPushButton::clicked, this, &TFormReplikation::BtnPCNetzClick);
    connect(BtnEnde, &QPushButton::clicked, this, &TFormReplikation::BtnEndeClick);
    // Both copies start disabled; only kopienFreigeben enables them.
    BtnNetzPC->setEnabled(false);
    BtnPCNetz->setEnabled(false);
}

// Builds one side's box; with notebook true the site-capture grid also shows the uebergeben
// column.
QGroupBox* TFormReplikation::seite(const QString& titel, const QString& praefix, TDatenModul::Seite& s, bool notebook) {
    auto* box = new QGroupBox(titel, this);
    box->setObjectName(QStringLiteral("GroupBox") + praefix);
    auto* v = new QVBoxLayout(box);

    using S = TDBBGrid::Spalte;
    // Named per side, e.g. DBBGridNetzProjekt; the header is bold and its last column takes the
    // spare width.
    TDBBGrid* projekt = raster(QStringLiteral("DBBGrid%1Projekt").arg(praefix), s.DSProjekt, box);
    projekt->setZeilenanzeiger(true);
    projekt->setSpalten({S{"kommnr", "Projektnr."}, S{"baustelle", "Baustelle"}, S{"bezeichn", "Kunde"}});
    QFont fett = projekt->horizontalHeader()->font();
    fett.setBold(true);
    projekt->horizontalHeader()->setFont(fett);
    projekt->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(projekt, 2);

    // Detail panel: six buttons of one group paging one grid per table.
    auto* panel = new QWidget(box);
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    auto* knoepfe = new QVBoxLayout;
    auto* gruppe = new QButtonGroup(panel);
    gruppe->setExclusive(true);
    auto* seiten = new QStackedWidget(panel);
    seiten->setObjectName(QStringLiteral("PageControl") + praefix);
    struct Detail {
        QString name;
        data::DataSource* quelle;
    };
    const QList<Detail> details{{QStringLiteral("Los"), s.DSLos},       {QStringLiteral("Titel"), s.DSTitel},
                                {QStringLiteral("Position"), s.DSPosition}, {QStringLiteral("Blatt"), s.DSBlatt},
                                {QStringLiteral("Raum"), s.DSRaum},     {QStringLiteral("Monteur"), s.DSMonteur}};
    for (const Detail& d : details) {
        auto* seite = new QWidget(seiten);
        seite->setObjectName(QStringLiteral("TabSheet%1%2").arg(praefix, d.name));
        auto* sl = new QVBoxLayout(seite);
        sl->setContentsMargins(0, 0, 0, 0);
        TDBBGrid* g = raster(QStringLiteral("DBBGrid%1%2").arg(praefix, d.name), d.quelle, seite);
        sl->addWidget(g);
        seiten->addWidget(seite);

        auto* b = new QToolButton(panel);
        b->setObjectName(QStringLiteral("SpeedButton%1%2").arg(praefix, d.name));
        b->setText(d.name);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setMinimumWidth(64);
        gruppe->addButton(b);
        knoepfe->addWidget(b);
        // Pages to this table's sheet when its button goes down; the exclusive group raises the
        // others.
        connect(b, &QToolButton::toggled, seiten, [seiten, seite](bool unten) {
            if (unten) seiten->setCurrentWidget(seite);
        });
        // Checked after the connection above, so the toggle fires and the Position sheet is the
        // one shown first.
        if (d.name == QLatin1String("Position")) b->setChecked(true);
    }
    knoepfe->addStretch(1);
    h->addLayout(knoepfe);
    h->addWidget(seiten, 1);
    v->addWidget(panel, 3);

    TDBBGrid* erfass = raster(QStringLiteral("DBBGrid%1Erfass").arg(praefix), s.DSErfass, box);
    QList<S> spalten{S{"kommnr", "Projektnr."}, S{"blattnr", "Blattnr."}, S{"datum", "Datum"}, S{"posnr", "Pos.Nr."}};
    if (notebook) spalten << S{"uebergeben", "Überg."};
    spalten << S{"posbez1", "Pos.Bezeichnung"};
    erfass->setSpalten(spalten);
    // Widths are set only for fields the grid shows: on the network side uebergeben is missing,
    // indexOf gives -1 and the width is skipped.
    for (const auto& [feld, breite] :
         {std::pair{"kommnr", 70}, {"blattnr", 60}, {"datum", 70}, {"posnr", 65}, {"uebergeben", 45}})
        if (const int i = int(erfass->SpaltenFelder().indexOf(QLatin1String(feld))); i >= 0) erfass->setColumnWidth(i, breite);
    erfass->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(erfass, 2);
    return box;
}

template <typename Fn>
void TFormReplikation::ausfuehren(Fn&& fn) {
    QString meldung;
    try {
        fn();
    } catch (const Stoerung& e) {
        if (e.seite() && e.schreibschutz())
            (*e.seite() == Datenbank::Netz ? m_dm->Netz() : m_dm->PC()).beschreibbar = false;
        meldung = e.message();
    } catch (const data::DbError& e) {
        meldung = QStringLiteral("Beim Zugriff auf die Datenbanken ist ein Fehler aufgetreten.\n\nMeldung der "
                                 "Datenbank: ") +
                  e.message();
    } catch (const std::exception& e) {
        meldung = QString::fromLocal8Bit(e.what());
    }
    verloreneSchliessen();
    kopienFreigeben();
    if (!meldung.isEmpty()) dialogs::error(meldung);
}

// Closes each side whose connection is lost; with the network unconnected the login flag is
// dropped, so a copy needs a new login.
void TFormReplikation::verloreneSchliessen() {
    for (TDatenModul::Seite* s : {&m_dm->Netz(), &m_dm->PC()})
        if (s->verbindung && s->verbindung->isLost()) s->schliessen();
    if (!m_dm->Netz().verbunden()) m_netzOffen = false;
}

void TFormReplikation::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show centres the window and opens the notebook; later shows do nothing more.
    if (m_gezeigt) return;
    m_gezeigt = true;
    FensterZentrieren(this);
    FormShow();
}

void TFormReplikation::FormShow() {
    // Defaults are filled in first, then overwritten by what the settings hold; the title shows
    // the version read.
    ReplIniVorbelegen();
    ReplIniLesen();
    setWindowTitle(QStringLiteral("Replikation Baustellenaufmass ") + ReplIniDaten.Version);
    ausfuehren([this] { m_dm->NotebookOeffnen(TDatenModul::NotebookEinstellungen(ReplIniDaten)); });
}

void TFormReplikation::kopienFreigeben() {
    const TDatenModul::Seite& netz = m_dm->Netz();
    const TDatenModul::Seite& pc = m_dm->PC();
    // Each condition is needed: m_netzOffen is set only when NetzOeffnen returned without
    // throwing, and a read-only side throws, so its copies stay disabled.
    const bool beide = m_netzOffen && netz.verbunden() && netz.beschreibbar && pc.verbunden() && pc.beschreibbar;
    BtnNetzPC->setEnabled(beide);
    BtnPCNetz->setEnabled(beide);
}

void TFormReplikation::BtnNetzloginClick() {
    // Cleared first so a login that throws leaves both copies disabled.
    m_netzOffen = false;
    ausfuehren([&] {
        m_dm->NetzOeffnen(TDatenModul::NetzEinstellungen(ReplIniDaten));
        m_netzOffen = true;
    });
}

// Does nothing for an unconnected side and refreshes only open tables; an engine error becomes a
// Stoerung of that side for the display step.
void TFormReplikation::auffrischen(Datenbank seite, const QList<data::TableDataSet*>& tabellen) {
    TDatenModul::Seite& s = seite == Datenbank::Netz ? m_dm->Netz() : m_dm->PC();
    if (!s.verbunden()) return;
    try {
        for (data::TableDataSet* t : tabellen)
            if (t->isActive()) t->refresh();
    } catch (const Stoerung&) {
        throw;
    } catch (const data::DbError& e) {
        throw stoerung(e, seite, s.verbindung->settings(), Vorgang::Anzeigen);
    }
}

void TFormReplikation::kopieren(TDatenModul::Seite& quelle, Abgleich::Ergebnis (Abgleich::*kopie)(const QString&),
                                const std::function<void()>& anzeigen) {
    ausfuehren([&] {
        TDatenModul::Seite& netz = m_dm->Netz();
        TDatenModul::Seite& pc = m_dm->PC();
        // Throws when either side has no open connection, naming the notebook first.
        VerbindungenPruefen(netz.verbindung.get(), pc.verbindung.get());
        // Without a project on the sending side there is nothing to copy.
        if (!quelle.Projekt->isActive() || quelle.Projekt->isEmpty()) return;
        const QString kommnr = quelle.Projekt->fieldByName(QStringLiteral("kommnr")).asString();
        // A fresh Abgleich over both connections for each copy; the hook below may prepare it,
        // e.g. set its Schritt callback, before it runs.
        Abgleich a(*netz.verbindung, *pc.verbindung);
        if (AbgleichVorbereiten) AbgleichVorbereiten(a);
        try {
            (a.*kopie)(kommnr);
        } catch (...) {
            // The copy's error is the one shown; a refresh failing after it
            // adds nothing, and a broken connection is not opened by it.
            verloreneSchliessen();
            // A refresh failure derived from std::exception is dropped here so the rethrow below
            // carries the copy's own error.
            try {
                anzeigen();
            } catch (const std::exception&) {
            }
            throw;
        }
        // After a successful copy a refresh failure reaches ausfuehren and is shown.
        anzeigen();
    });
}

void TFormReplikation::BtnNetzPCClick() {
    // Network to notebook writes master tables and fitters, so every notebook table is refreshed.
    kopieren(m_dm->Netz(), &Abgleich::NetzNachNotebook,
             [this] { auffrischen(Datenbank::Notebook, m_dm->PC().tabellen); });
}

void TFormReplikation::BtnPCNetzClick() {
    kopieren(m_dm->PC(), &Abgleich::NotebookNachNetz, [this] {
        // Notebook to network marks the notebook's ERFASS rows and adds network ERFASS rows, so
        // both ERFASS tables are refreshed.
        auffrischen(Datenbank::Notebook, {m_dm->PC().Erfass});
        auffrischen(Datenbank::Netz, {m_dm->Netz().Erfass});
    });
}

void TFormReplikation::BtnEndeClick() { close(); }

void TFormReplikation::closeEvent(QCloseEvent* event) {
    // Both sides are closed before the window closes.
    m_dm->Schliessen();
    QWidget::closeEvent(event);
}

}  // namespace repl
