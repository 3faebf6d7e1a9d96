/*
 * Builds a developer maintenance dialog. Read-only grids over the data module's data sources sit
 * in splitters and tab widgets, with a button bar underneath. Every click handler runs its work
 * through ausfuehren, which ignores data::Abort, shows data::DbError in an error box and lets any
 * other exception pass. The rules behind three of the commands live in the wartung functions, so
 * they run without a screen. Showing the dialog relinks the detail tables and attaches the
 * project's details when they are not yet attached, and done undoes only what the view attached.
 */
#include "frame/tabellenstruktur.h"

#include "core/datenmodul.h"
#include "core/schema.h"
#include "frame/tools.h"
#include "platform/data/datasetmodel.h"
#include "platform/data/ddl.h"
#include "platform/data/querydataset.h"
#include "platform/data/tabledataset.h"
#include "platform/dialogs/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace wartung {

QStringList SperrenLoeschen(TDatenModul& dm) {
    data::TableDataSet* p = dm.TabProjekt;
    p->checkBrowseMode();
    // A closed or empty project table returns an empty list and sends no statement.
    if (!p->isActive() || p->isEmpty()) return {};
    const int spalte = p->fieldByName(QStringLiteral("kommnr")).index();
    QVariantList nummern;
    // Collects from the current row to the last one in the table's present order, with recNo
    // clamped to 0 when it is negative; rows before the current one keep their locks. With recNo 3
    // and 10 records, indexes 3 to 9 give seven numbers.
    for (int r = qMax(0, p->recNo()); r < p->recordCount(); ++r) nummern << p->valueAt(r, spalte);
    data::Connection& c = dm.Verbindung();
    {
        // t.commit is reached only after every chunk has run, so all the updates are committed
        // together.
        data::Transaction t(c);
        // Chunks of 500 keep each statement's number of bound parameters bounded: 1234 numbers
        // give three statements with 500, 500 and 234 placeholders.
        for (qsizetype i = 0; i < nummern.size(); i += 500) {
            const QVariantList teil = nummern.mid(i, 500);
            // One "?" per number in the chunk, joined as "?, ?, ?", so the numbers are bound and
            // never spliced into the SQL text.
            const QStringList marken(teil.size(), QStringLiteral("?"));
            c.exec(QStringLiteral("UPDATE projekt SET lock = 0 WHERE kommnr IN (%1)").arg(marken.join(QStringLiteral(", "))),
                   teil);
        }
        t.commit();
    }
    // A project of this workstation whose lock is gone is no longer its own:
    // closing it later must not clear a lock another workstation took meanwhile.
    QStringList out;
    // The as_const keeps the range-for from detaching the shared QVariantList.
    for (const QVariant& k : std::as_const(nummern)) {
        out << k.toString();
        if (k.toString() == dm.OffenesProjekt) dm.OffenesProjekt.clear();
    }
    // Reloads the table so its grid shows the cleared locks.
    p->refresh();
    return out;
}

void AufposIndexNeu(TDatenModul& dm) {
    data::Connection& c = dm.Verbindung();
    const data::TableDef aufpos = schema::effektiv(QStringLiteral("AUFPOS"));
    data::Transaction t(c);
    // All drops run before any create, so no create meets an old index of the same name. The
    // running-number index Ixlfdnr is skipped in both loops and stays untouched.
    for (const data::IndexDef& ix : aufpos.indexes) {
        if (ix.name.compare(QLatin1String("Ixlfdnr"), Qt::CaseInsensitive) == 0) continue;
        // The IF EXISTS lets an index that is already missing pass, and the second loop then
        // creates it.
        c.exec(data::dropIndexSql(aufpos.name, ix.name).replace(QStringLiteral("DROP INDEX "),
                                                                QStringLiteral("DROP INDEX IF EXISTS ")));
    }
    for (const data::IndexDef& ix : aufpos.indexes) {
        if (ix.name.compare(QLatin1String("Ixlfdnr"), Qt::CaseInsensitive) == 0) continue;
        c.exec(data::createIndexSql(aufpos.name, ix));
    }
    t.commit();
}

bool PositionsmengeSuchen(TDatenModul& dm) {
    data::QueryDataSet* q = dm.QPosMenge;
    // The key parts default to 0 when the query is closed or empty.
    QVariant lfdposnr = 0, teilrechnr = 0;
    if (q->isActive() && !q->isEmpty()) {
        lfdposnr = q->fieldByName(QStringLiteral("lfdposnr")).value();
        teilrechnr = q->fieldByName(QStringLiteral("teilrechnr")).value();
    }
    data::TableDataSet* t = dm.TabPosMenge;
    // Restores the master link: TabPosMenge is limited again to the current DSPosition row,
    // through IxPosNr on lfdnr.
    auto verbinden = [&] { t->setMasterLink(dm.DSPosition, QStringLiteral("IxPosNr"), QStringLiteral("lfdnr")); };
    data::Bookmark gefunden;
    try {
        // Without a master, findKey searches every quantity row and not only those of the current
        // position.
        t->setMasterLink(nullptr, QStringLiteral("IxPosNr"), QString());
        // The key is (lfdposnr, "TR", teilrechnr). The bookmark is taken before relinking, because
        // relinking changes which rows are loaded.
        if (t->findKey({lfdposnr, QStringLiteral("TR"), teilrechnr})) gefunden = t->bookmark();
    } catch (...) {
        verbinden();  // never left showing every quantity of every position
        throw;
    }
    verbinden();
    // The found row stays current when the position's range holds it.
    if (!gefunden.isValid()) return false;
    if (t->bookmarkValid(gefunden)) t->gotoBookmark(gefunden);
    // Answers true whenever the key was found, even when the bookmark lies outside the relinked
    // range and the current row did not move.
    return true;
}

}  // namespace wartung

namespace {

// Builds a titled column: an optional label (tabs pass an empty title because the tab shows the
// caption) over a read-only table view. The view's object name is "DBGrid" plus the source's
// object name.
QWidget* raster(const QString& titel, data::DataSource* quelle, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    if (!titel.isEmpty()) v->addWidget(new QLabel(titel, w));
    auto* g = new QTableView(w);
    g->setObjectName(QStringLiteral("DBGrid") + quelle->objectName());
    // Read-only: a developer's slip must not overwrite or delete master rows.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model is parented to the grid, so it is deleted along with it.
    auto* m = new data::DataSetModel(quelle->dataSet(), g);
    g->setModel(m);
    m->attachView(g);
    v->addWidget(g);
    return w;
}

}  // namespace

// A null dm falls back to the global DatenModul.
TTabellenStruktur::TTabellenStruktur(QWidget* parent, TDatenModul* dm) : QDialog(parent), m_dm(dm ? dm : DatenModul) {
    setObjectName(QStringLiteral("TabellenStruktur"));
    setWindowTitle(QStringLiteral("TabellenStruktur"));
    resize(719, 571);

    auto* haupt = new QVBoxLayout(this);
    auto* senkrecht = new QSplitter(Qt::Vertical, this);
    auto* waagrecht = new QSplitter(Qt::Horizontal, senkrecht);

    auto* links = new QSplitter(Qt::Vertical, waagrecht);
    links->addWidget(raster(QStringLiteral("PROJEKT"), m_dm->DSProjekt, links));
    auto* blattRaum = new QSplitter(Qt::Horizontal, links);
    blattRaum->addWidget(raster(QStringLiteral("RAVEZUZBLATT"), m_dm->DSBlatt, blattRaum));
    blattRaum->addWidget(raster(QStringLiteral("RAUM"), m_dm->DSRaum, blattRaum));
    links->addWidget(blattRaum);
    links->addWidget(raster(QStringLiteral("RAVEZUZPOSITION"), m_dm->DSRavezuzPos, links));

    auto* rechts = new QSplitter(Qt::Vertical, waagrecht);
    auto* oben = new QTabWidget(rechts);
    oben->setObjectName(QStringLiteral("TabSet1"));
    oben->addTab(raster(QString(), m_dm->DSLos, oben), QStringLiteral("Lose"));
    oben->addTab(raster(QString(), m_dm->DSTitel, oben), QStringLiteral("Titel"));
    oben->addTab(raster(QString(), m_dm->DSPosition, oben), QStringLiteral("Positionen"));
    // Opens on the "Positionen" tab, index 2.
    oben->setCurrentIndex(2);
    auto* unten = new QTabWidget(rechts);
    unten->setObjectName(QStringLiteral("TabSet2"));
    unten->addTab(raster(QString(), m_dm->DSPosMenge, unten), QStringLiteral("Positionsmengen"));
    unten->addTab(raster(QString(), m_dm->DSQPosMenge, unten), QStringLiteral("SelectMenge"));
    unten->addTab(raster(QString(), m_dm->DSQPosRueck, unten), QStringLiteral("PosRueck"));
    waagrecht->addWidget(links);
    waagrecht->addWidget(rechts);
    senkrecht->addWidget(waagrecht);
    senkrecht->addWidget(raster(QStringLiteral("BERECHNUNG"), m_dm->DSBerechnung, senkrecht));
    // Stretch factors 3 and 1 give the grid area three quarters of the height and BERECHNUNG one
    // quarter.
    senkrecht->setStretchFactor(0, 3);
    senkrecht->setStretchFactor(1, 1);
    haupt->addWidget(senkrecht, 1);

    auto* leiste = new QHBoxLayout;
    SpeedButton1 = LeistenKnopf(this, leiste, "SpeedButton1", QStringLiteral("Select Menge"),
                                 QStringLiteral("Führt die Abfrage zur Zusammenfassung der Teilmengen aus."));
    SpeedButton2 = LeistenKnopf(this, leiste, "SpeedButton2", QStringLiteral("FindKey"), QString());
    SpeedButton3 = LeistenKnopf(this, leiste, "SpeedButton3", QStringLiteral("Select PosRück"),
                                 QStringLiteral("Führt die Abfrage zur Rückübergabe nach Quorbex aus."));
    SpeedButton4 = LeistenKnopf(this, leiste, "SpeedButton4", QStringLiteral("Unlock"),
                                 QStringLiteral("Löscht die Datensatzsperren aller Projekte."));
    SpeedButton5 = LeistenKnopf(this, leiste, "SpeedButton5", QStringLiteral("Index Aufpos"),
                                 QStringLiteral("Löscht die Index der tabelle Aufpos und erstellt sie neu."));
    leiste->addStretch(1);
    SpeedButtonEnde = LeistenKnopf(this, leiste, "SpeedButtonEnde", QStringLiteral("B&eenden"),
                                   QStringLiteral("Programm beenden"));
    haupt->addLayout(leiste);

    connect(SpeedButton1, &QToolButton::clicked, this, &TTabellenStruktur::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TTabellenStruktur::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TTabellenStruktur::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TTabellenStruktur::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TTabellenStruktur::SpeedButton5Click);
    connect(SpeedButtonEnde, &QToolButton::clicked, this, &QDialog::close);
}

// Only data::Abort and data::DbError are caught; any other exception leaves the handler.
template <typename Fn>
void TTabellenStruktur::ausfuehren(Fn&& fn) {
    try {
        fn();
    } catch (const data::Abort&) {
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
    }
}

void TTabellenStruktur::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example restoring a minimised
    // window. They neither re-centre the dialog nor relink the tables.
    if (event->spontaneous()) return;
    FensterZentrieren(this);
    FormShow();
}

void TTabellenStruktur::FormShow() {
    ausfuehren([this] {
        // Old relations are cleared first. Then each table is linked in the chain Projekt → Blatt
        // → RavezuzPos → Raum, each to the one before it.
        m_dm->Clear_Rel_TabBlatt();
        m_dm->Clear_Rel_TabRavezuzPos();
        m_dm->Clear_Rel_TabRaum();
        m_dm->Rel_TabBlatt_TabProjekt();
        m_dm->Rel_TabRavezuzPos_TabBlatt();
        m_dm->Rel_TabRaum_TabRavezuzPos();
        // Without an open project the main window keeps the details unloaded;
        // here they show the current project row's rows while the view is open.
        if (!m_dm->ProjektAngebunden()) {
            m_dm->ProjektAnbinden();
            // Records that this view made the attachment, so done releases only that.
            m_angebunden = true;
        }
    });
}

void TTabellenStruktur::done(int result) {
    ausfuehren([this] {
        // QPosMenge is closed on every close, also when Select Menge left it open.
        m_dm->QPosMenge->close();
        if (m_angebunden) {
            m_angebunden = false;
            m_dm->ProjektLoesen();
        }
    });
    // The dialog closes even when the cleanup reported a DbError.
    QDialog::done(result);
}

void TTabellenStruktur::SpeedButton1Click() {
    // Toggles the query: a closed one runs, an open one closes.
    ausfuehren([this] { m_dm->QPosMenge->setActive(!m_dm->QPosMenge->isActive()); });
}

void TTabellenStruktur::SpeedButton2Click() {
    ausfuehren([this] { wartung::PositionsmengeSuchen(*m_dm); });
}

void TTabellenStruktur::SpeedButton3Click() {
    ausfuehren([this] { m_dm->QPosRueck->setActive(!m_dm->QPosRueck->isActive()); });
}

void TTabellenStruktur::SpeedButton4Click() {
    ausfuehren([this] {
        const QStringList frei = wartung::SperrenLoeschen(*m_dm);
        // The callback is optional, and it is skipped when SperrenLoeschen throws.
        if (SperrenGeloescht) SperrenGeloescht(frei);
    });
}

void TTabellenStruktur::SpeedButton5Click() {
    ausfuehren([this] { wartung::AufposIndexNeu(*m_dm); });
}
