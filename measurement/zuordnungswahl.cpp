/*
 * Dialog that assigns a room or a sheet of the project to the current measurement position. One
 * base class does all the work: Art selects the tables TabRaum/DSRaum or TabBlatt/DSBlatt and the
 * target column lfdraumnr or lfdblattnr. The two subclasses only fix the Art and register
 * themselves in the global pointers. The first non-spontaneous show relinks the table to the
 * project. done and the destructor both call zurueckbinden, which links it back to the measurement
 * position once, guarded by m_projektliste.
 */
#include "measurement/zuordnungswahl.h"

#include "core/datenmodul.h"
#include "frame/dbbgrid.h"
#include "frame/ravezuzform.h"
#include "measurement/ausfuehren.h"
#include "measurement/gridspalten.h"
#include "measurement/wahlknoepfe.h"
#include "platform/data/fieldbinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TRaumWahlForm* RaumWahlForm = nullptr;
TBlattWahlForm* BlattWahlForm = nullptr;

TZuordnungsWahl::TZuordnungsWahl(Art art, QWidget* parent, TDatenModul* datenModul)
    : QDialog(parent), dm(datenModul ? datenModul : DatenModul), m_art(art) {
    const bool raum = art == Art::Raum;
    setObjectName(raum ? QStringLiteral("RaumWahlForm") : QStringLiteral("BlattWahlForm"));
    setWindowTitle(raum ? QStringLiteral("Räume zuordnen") : QStringLiteral("Aufmaßblätter zuordnen"));
    TRavezuzForm::HilfeKontextSetzen(this, 1220);
    resize(360, 360);
    data::DataSource* quelle = raum ? dm->DSRaum : dm->DSBlatt;

    auto* haupt = new QVBoxLayout(this);
    haupt->setContentsMargins(0, 0, 0, 0);
    haupt->setSpacing(0);
    auto* oben = new QWidget(this);
    oben->setObjectName(QStringLiteral("Panel1"));
    auto* ol = new QHBoxLayout(oben);
    ol->setContentsMargins(8, 6, 8, 6);
    auto* lProjekt = new QLabel(QStringLiteral("Projekt:"), oben);
    ol->addWidget(lProjekt);
    DBEdit1 = new QLineEdit(oben);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    // Display only; the LineEditBinding created below fills it from the source's kommnr.
    DBEdit1->setEnabled(false);
    DBEdit1->setMaximumWidth(120);
    ol->addWidget(DBEdit1);
    ol->addStretch(1);
    haupt->addWidget(oben);

    DBGrid1 = new TDBBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEasyRead(false);  // a plain grid
    DBGrid1->setDataSource(quelle);
    if (raum)
        messung::SpaltenEinrichten(DBGrid1, {{QStringLiteral("raumnr"), QStringLiteral("Raumnr"), 85},
                                            {QStringLiteral("bezeichnung1"), QStringLiteral("Bezeichnung"), 212}});
    else
        messung::SpaltenEinrichten(DBGrid1, {{QStringLiteral("blattnr"), QStringLiteral("blattnr"), 85},
                                            {QStringLiteral("bezeichnung1"), QStringLiteral("bezeichnung1"), 213}});
    haupt->addWidget(DBGrid1, 1);

    // WahlKnoepfe creates both buttons and stores them in the members, so it must run before the
    // connects that use them.
    haupt->addWidget(messung::WahlKnoepfe(this, &SpeedButtonUebernehmen, &SpeedButtonBeenden));

    new data::LineEditBinding(DBEdit1, quelle, QStringLiteral("kommnr"));
    connect(SpeedButtonUebernehmen, &QPushButton::clicked, this, [this] { SpeedButtonUebernehmenClick(); });
    connect(SpeedButtonBeenden, &QPushButton::clicked, this, [this] { SpeedButtonBeendenClick(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { SpeedButtonUebernehmenClick(); });
    // Only the children existing at this point get the filter, so WahlTaste can turn keys in them
    // into an assignment.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

// Covers a dialog destroyed without done, so the table is still linked back.
TZuordnungsWahl::~TZuordnungsWahl() { zurueckbinden(); }

data::TableDataSet* TZuordnungsWahl::tabelle() const { return m_art == Art::Raum ? dm->TabRaum : dm->TabBlatt; }

void TZuordnungsWahl::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows raised by the window system, such as restoring from minimised, do not relink again.
    if (event->spontaneous()) return;
    messung::Ausfuehren([this] { zurProjektliste(); });
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TZuordnungsWahl::zurProjektliste() {
    m_projektliste = true;
    // Each switcher replaces the old link itself: clearing it first would read
    // the sheets or rooms of every project once for nothing.
    if (m_art == Art::Raum) dm->Rel_TabRaum_TabProjekt();
    else dm->Rel_TabBlatt_TabProjekt();
}

void TZuordnungsWahl::zurueckbinden() {
    // Both done and the destructor call this; the flag makes the relinking happen once.
    if (!m_projektliste) return;
    // The flag is cleared before relinking, so a failing relink is not retried from the
    // destructor.
    m_projektliste = false;
    messung::Ausfuehren([this] {
        if (m_art == Art::Raum) dm->Rel_TabRaum_TabRavezuzPos();
        else dm->Rel_TabBlatt_TabRavezuzPos();
    });
}

void TZuordnungsWahl::done(int result) {
    zurueckbinden();
    QDialog::done(result);
}

bool TZuordnungsWahl::eventFilter(QObject* watched, QEvent* event) {
    if (messung::WahlTaste(this, watched, event, DBGrid1, [this] { SpeedButtonUebernehmenClick(); })) return true;
    return QDialog::eventFilter(watched, event);
}

bool TZuordnungsWahl::SpeedButtonUebernehmenClick() {
    data::TableDataSet* t = tabelle();
    data::TableDataSet* ap = dm->TabRavezuzPos;
    // Nothing chosen or nothing to assign to: the reference stays as it is.
    if (!t->isActive() || t->isEmpty() || !ap->isActive() || ap->isEmpty()) return false;
    const QString ziel = m_art == Art::Raum ? QStringLiteral("lfdraumnr") : QStringLiteral("lfdblattnr");
    const bool ok = messung::Ausfuehren([t, ap, ziel] {
        const QVariant lfdnr = t->fieldByName(QStringLiteral("lfdnr")).value();
        // Remembers whether an edit was already open. On failure only an edit opened by this call
        // is cancelled, and the error goes on to Ausfuehren.
        const bool warOffen = ap->isEditing();
        ap->edit();
        try {
            ap->fieldByName(ziel).setValue(lfdnr);
            ap->post();
        } catch (...) {
            if (!warOffen && ap->isEditing()) ap->cancel();
            throw;
        }
        // Re-reads the measurement positions, so the saved reference is shown.
        ap->refresh();
    });
    // When Ausfuehren reports a failure, the dialog stays open and the list is not repainted.
    if (!ok) return false;
    // The callback is optional; without it only the dialog closes.
    if (ListeNeuZeichnen) ListeNeuZeichnen();
    accept();
    return true;
}

void TZuordnungsWahl::SpeedButtonBeendenClick() { reject(); }

TRaumWahlForm::TRaumWahlForm(QWidget* parent, TDatenModul* datenModul) : TZuordnungsWahl(Art::Raum, parent, datenModul) {
    RaumWahlForm = this;
}
TRaumWahlForm::~TRaumWahlForm() {
    // Clears the global only when it still points here, so a newer picker's registration stays.
    if (RaumWahlForm == this) RaumWahlForm = nullptr;
}

TBlattWahlForm::TBlattWahlForm(QWidget* parent, TDatenModul* datenModul)
    : TZuordnungsWahl(Art::Blatt, parent, datenModul) {
    BlattWahlForm = this;
}
TBlattWahlForm::~TBlattWahlForm() {
    if (BlattWahlForm == this) BlattWahlForm = nullptr;
}
