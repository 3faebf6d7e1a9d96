/*
 * Dialog that assigns a position from TabPosition to the current record of TabErfass or
 * TabRavezuzPos. The yellow top panel shows posnr and posbez1 through DSErfass and holds a search
 * field; the grid lists DSPosition. Typing moves TabPosition to the nearest match for the
 * project's kommnr and the typed text. Accepting copies fields of the current position into the
 * target chosen by ZuordnungsModus and posts them. "Überspringen", the default button, rejects
 * without writing. The assign button is enabled only while TabPosition is active and has rows.
 */
#include "measurement/nachtragformbaustelle.h"

#include "core/datenmodul.h"
#include "frame/dbbgrid.h"
#include "measurement/ausfuehren.h"
#include "measurement/baustellehilfen.h"
#include "platform/data/fieldbinding.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TNachtragFormBaustelle::TNachtragFormBaustelle(TDatenModul* datenModul, QWidget* parent)
    : QDialog(parent), dm(datenModul) {
    setObjectName(QStringLiteral("NachtragFormBaustelle"));
    setWindowTitle(QStringLiteral("Nachträge zuordnen"));
    setSizeGripEnabled(true);
    resize(760, 460);
    auto* v = new QVBoxLayout(this);
    auto* oben = new QFrame(this);
    oben->setObjectName(QStringLiteral("Panel1"));
    oben->setAutoFillBackground(true);
    QPalette pal = oben->palette();
    pal.setColor(QPalette::Window, QColor(250, 253, 181));
    oben->setPalette(pal);
    auto* h = new QHBoxLayout(oben);
    h->addWidget(new QLabel(QStringLiteral("Position: "), oben));
    QFont fett = font();
    fett.setBold(true);
    LblPosnr = new QLabel(oben);
    LblPosnr->setObjectName(QStringLiteral("DBText1"));
    LblPosnr->setFont(fett);
    LblPosnr->setMinimumWidth(80);
    LblPosbez1 = new QLabel(oben);
    LblPosbez1->setObjectName(QStringLiteral("DBText2"));
    LblPosbez1->setFont(fett);
    h->addWidget(LblPosnr);
    h->addWidget(LblPosbez1, 1);
    h->addWidget(new QLabel(QStringLiteral("Position suchen"), oben));
    EditPosition = new QLineEdit(oben);
    EditPosition->setObjectName(QStringLiteral("EditPosition"));
    EditPosition->setMaximumWidth(140);
    h->addWidget(EditPosition);
    v->addWidget(oben);

    DBBGrid1 = new TDBBGrid(this);
    DBBGrid1->setObjectName(QStringLiteral("DBBGrid1"));
    DBBGrid1->setNurLesen(true);
    DBBGrid1->setSpalten({{QStringLiteral("losnr"), QStringLiteral("Los")},
                          {QStringLiteral("titelnr"), QStringLiteral("Titel")},
                          {QStringLiteral("posnr"), QStringLiteral("Position")},
                          {QStringLiteral("posbez1"), QStringLiteral("Bezeichnung1")},
                          {QStringLiteral("posbez2"), QStringLiteral("Bezeichnung2")}});
    DBBGrid1->setDataSource(dm->DSPosition);
    DBBGrid1->setColumnWidth(0, 60);
    DBBGrid1->setColumnWidth(1, 60);
    DBBGrid1->setColumnWidth(2, 100);
    DBBGrid1->setColumnWidth(3, 260);
    DBBGrid1->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(DBBGrid1, 1);

    auto* k = new QHBoxLayout;
    k->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Zuordnen"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("Überspringen"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setDefault(true);  // Enter means skip
    k->addWidget(Button1);
    k->addWidget(Button2);
    v->addLayout(k);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Every change of the text starts a new search, inside messung::Ausfuehren.
    connect(EditPosition, &QLineEdit::textChanged, this,
            [this] { messung::Ausfuehren([this] { EditPositionChange(); }); });
    new data::LabelBinding(LblPosnr, dm->DSErfass, QStringLiteral("posnr"));
    new data::LabelBinding(LblPosbez1, dm->DSErfass, QStringLiteral("posbez1"));
    // Any reset, removal or insertion in TabPosition checks again whether assigning is possible.
    connect(dm->TabPosition, &data::DataSet::reset, this, &TNachtragFormBaustelle::knopfFreigeben);
    connect(dm->TabPosition, &data::DataSet::rowRemoved, this, &TNachtragFormBaustelle::knopfFreigeben);
    connect(dm->TabPosition, &data::DataSet::rowInserted, this, &TNachtragFormBaustelle::knopfFreigeben);
    // Sets the button state before the first show.
    knopfFreigeben();
}

void TNachtragFormBaustelle::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) messung::Ausfuehren([this] { FormShow(); });
}

void TNachtragFormBaustelle::FormShow() {
    // The search runs on the project's positions in number order.
    data::TableDataSet* p = dm->TabPosition;
    // Calls Rel_TabPosition_TabProjekt only when TabPosition does not follow DSProjekt, is not on
    // index IxPos, or is inactive; otherwise the existing setup and current row are kept.
    if (p->masterSource() != dm->DSProjekt || p->indexName() != QLatin1String("IxPos") || !p->isActive())
        dm->Rel_TabPosition_TabProjekt();
    // Checked again after the setup above, which may have changed the table.
    knopfFreigeben();
    DBBGrid1->setFocus();
}

void TNachtragFormBaustelle::knopfFreigeben() {
    // Without a current position there is nothing to assign.
    const data::DataSet* p = dm->TabPosition;
    Button1->setEnabled(p->isActive() && !p->isEmpty());
}

void TNachtragFormBaustelle::EditPositionChange() {
    data::TableDataSet* p = dm->TabPosition;
    // No search on an inactive or empty table.
    if (!p->isActive() || p->isEmpty()) return;
    // The key values are the current project's kommnr followed by the typed text, in that order.
    p->findNearest({dm->TabProjekt->fieldByName(QStringLiteral("kommnr")).asString(), EditPosition->text()});
}

// Accepting does nothing while the assign button is disabled, or when Ausfuehren reports that
// Zuordnen failed; in both cases the dialog stays open. Rejecting always closes.
void TNachtragFormBaustelle::done(int result) {
    if (result == QDialog::Accepted) {
        if (!Button1->isEnabled()) return;
        if (!messung::Ausfuehren([this] { Zuordnen(); })) return;
    }
    QDialog::done(result);
}

// Copies from the current TabPosition row. Mode 0 writes five fields into TabErfass, and mode 1
// writes seven, including losnr and titelnr, into TabRavezuzPos. Any other mode writes nothing.
void TNachtragFormBaustelle::Zuordnen() {
    const data::TableDataSet& p = *dm->TabPosition;
    auto pf = [&p](const char* f) { return p.fieldByName(QLatin1String(f)).value(); };
    data::TableDataSet* ziel = nullptr;
    QList<QPair<const char*, QVariant>> werte;
    if (ZuordnungsModus == 0) {
        ziel = dm->TabErfass;
        werte = {{"lfdposnr", pf("lfdnr")}, {"posnr", pf("posnr")},   {"posbez1", pf("posbez1")},
                 {"posbez2", pf("posbez2")}, {"einheit", pf("einheit")}};
    } else if (ZuordnungsModus == 1) {
        // The measurement position takes the position's unit; its lines keep theirs.
        ziel = dm->TabRavezuzPos;
        werte = {{"losnr", pf("losnr")},          {"titelnr", pf("titelnr")},       {"lfdposnr", pf("lfdnr")},
                 {"posnr", pf("posnr")},          {"bezeichnung1", pf("posbez1")}, {"bezeichnung2", pf("posbez2")},
                 {"einheit", pf("einheit")}};
    }
    // Nothing is written into an empty target that is not already being edited.
    if (!ziel || (ziel->isEmpty() && !ziel->isEditing())) return;
    ziel->edit();
    // If setting a value or posting fails, the edit is cancelled and the exception is rethrown, so
    // the target row keeps its old values.
    try {
        for (const auto& [feld, wert] : werte) ziel->fieldByName(QLatin1String(feld)).setValue(wert);
        ziel->post();
    } catch (...) {
        ziel->cancel();
        throw;
    }
}
