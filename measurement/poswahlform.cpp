/*
 * Builds and drives the "Positionen übernehmen" picker: a header with the project number and a
 * search field, a grid bound to dm->DSPosition, and the two buttons from messung::WahlKnoepfe.
 * Typing in the search field moves TabPosition to the nearest row for the project's kommnr and the
 * typed text, and Enter in the field hands focus to the grid. Each take-over appends a
 * TabRavezuzPos record filled from the current position row, posts it and then calls
 * ListeNeuZeichnen. The constructor registers the instance in the global PosWahlForm, and the
 * destructor clears that global only while it still points to this dialog.
 */
#include "measurement/poswahlform.h"

#include "core/datenmodul.h"
#include "frame/dbbgrid.h"
#include "frame/ravezuzform.h"
#include "measurement/ausfuehren.h"
#include "measurement/gridspalten.h"
#include "measurement/wahlknoepfe.h"
#include "platform/data/fieldbinding.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// Set by each constructor, so with several pickers it refers to the newest one.
TPosWahlForm* PosWahlForm = nullptr;

TPosWahlForm::TPosWahlForm(QWidget* parent, TDatenModul* datenModul)
    : QDialog(parent), dm(datenModul ? datenModul : DatenModul) {
    setObjectName(QStringLiteral("PosWahlForm"));
    setWindowTitle(QStringLiteral("Positionen übernehmen"));
    TRavezuzForm::HilfeKontextSetzen(this, 1210);
    resize(640, 420);

    auto* haupt = new QVBoxLayout(this);
    haupt->setContentsMargins(0, 0, 0, 0);
    haupt->setSpacing(0);

    auto* oben = new QWidget(this);
    oben->setObjectName(QStringLiteral("Panel1"));
    oben->setAutoFillBackground(true);
    QPalette pal = oben->palette();
    pal.setColor(QPalette::Window, QColor(250, 253, 181));
    oben->setPalette(pal);
    auto* ol = new QHBoxLayout(oben);
    ol->setContentsMargins(8, 6, 8, 6);
    ol->addWidget(new QLabel(QStringLiteral("Projekt:"), oben));
    DBText1 = new QLabel(oben);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    QFont fett = DBText1->font();
    fett.setBold(true);
    DBText1->setFont(fett);
    DBText1->setMinimumWidth(90);
    ol->addWidget(DBText1);
    ol->addSpacing(20);
    auto* lPos = new QLabel(QStringLiteral("Position"), oben);
    ol->addWidget(lPos);
    Edit3 = new QLineEdit(oben);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setMaximumWidth(120);
    lPos->setBuddy(Edit3);
    ol->addWidget(Edit3);
    ol->addStretch(1);
    haupt->addWidget(oben);

    DBBGrid1 = new TDBBGrid(this);
    DBBGrid1->setObjectName(QStringLiteral("DBBGrid1"));
    DBBGrid1->setZeilenanzeiger(true);
    DBBGrid1->setDataSource(dm->DSPosition);
    messung::SpaltenEinrichten(DBBGrid1, {{QStringLiteral("losnr"), QStringLiteral("Los"), 40},
                                          {QStringLiteral("titelnr"), QStringLiteral("Titel"), 51},
                                          {QStringLiteral("posnr"), QStringLiteral("Position"), 70},
                                          {QStringLiteral("posbez1"), QStringLiteral("Bezeichnung1"), 200},
                                          {QStringLiteral("posbez2"), QStringLiteral("Bezeichnung2"), 200}});
    haupt->addWidget(DBBGrid1, 1);

    // WahlKnoepfe creates both buttons and returns them through the pointers, so they can be
    // connected only after this line.
    haupt->addWidget(messung::WahlKnoepfe(this, &SpeedButtonUebernehmen, &SpeedButtonBeenden));

    // Bound to the kommnr field of DSPosition, the position rows, not to the project table.
    new data::LabelBinding(DBText1, dm->DSPosition, QStringLiteral("kommnr"));
    // Every text change, including one made in code, starts a search through Ausfuehren.
    connect(Edit3, &QLineEdit::textChanged, this, [this] { messung::Ausfuehren([this] { Edit3Change(); }); });
    connect(SpeedButtonUebernehmen, &QPushButton::clicked, this, [this] { SpeedButtonUebernehmenClick(); });
    connect(SpeedButtonBeenden, &QPushButton::clicked, this, [this] { SpeedButtonBeendenClick(); });
    connect(DBBGrid1, &QAbstractItemView::doubleClicked, this, [this] { SpeedButtonUebernehmenClick(); });
    // Key preview: the window sees the keys of its controls first.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    PosWahlForm = this;
}

TPosWahlForm::~TPosWahlForm() {
    // Clears the global only if no newer picker has replaced it.
    if (PosWahlForm == this) PosWahlForm = nullptr;
}

void TPosWahlForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus starts in the grid only on a show the program asked for, not on a spontaneous one from
    // the window system.
    if (!event->spontaneous()) DBBGrid1->setFocus(Qt::OtherFocusReason);
}

bool TPosWahlForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit3 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in the search field is consumed and moves focus to the grid instead of going on to
        // the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DBBGrid1->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // Other events go to messung::WahlTaste together with the grid and the take-over action; when
    // it returns true, the event goes no further.
    if (messung::WahlTaste(this, watched, event, DBBGrid1, [this] { SpeedButtonUebernehmenClick(); })) return true;
    return QDialog::eventFilter(watched, event);
}

void TPosWahlForm::Edit3Change() {
    data::TableDataSet* pos = dm->TabPosition;
    // With the position table closed there is nothing to move.
    if (!pos->isActive()) return;
    // An empty field returns to the first row rather than searching for an empty key.
    if (Edit3->text().isEmpty()) {
        pos->first();
        return;
    }
    // The project's number: the leading key field of the positions shown.
    const QVariant kommnr = dm->TabProjekt->isActive() && !dm->TabProjekt->isEmpty()
                                ? dm->TabProjekt->fieldByName(QStringLiteral("kommnr")).value()
                                : (pos->isEmpty() ? QVariant() : pos->fieldByName(QStringLiteral("kommnr")).value());
    // Searches the compound key (kommnr, typed text), so typing "01.02" lands on the nearest
    // position number within that project. A null kommnr comes only from an empty position table.
    pos->findNearest({kommnr, Edit3->text()});
}

bool TPosWahlForm::SpeedButtonUebernehmenClick() {
    data::TableDataSet* pos = dm->TabPosition;
    data::TableDataSet* ap = dm->TabRavezuzPos;
    // Nothing to take over: no junk measurement position.
    if (!pos->isActive() || pos->isEmpty() || !ap->isActive()) return false;
    // Appending, filling and posting run inside Ausfuehren, and its result tells the caller
    // whether the record was stored.
    const bool ok = messung::Ausfuehren([pos, ap] {
        ap->append();
        try {
            const auto wert = [pos](const char* feld) { return pos->fieldByName(QLatin1String(feld)).value(); };
            const auto setzen = [ap](const char* feld, const QVariant& v) {
                ap->fieldByName(QLatin1String(feld)).setValue(v);
            };
            // lfdposnr takes the bill position's lfdnr; the five fields in the loop have the same
            // names in both tables, while the texts and the quantity are renamed.
            setzen("lfdposnr", wert("lfdnr"));
            for (const char* f : {"losnr", "titelnr", "posnr", "posnr_oz", "einheit"}) setzen(f, wert(f));
            setzen("bezeichnung1", wert("posbez1"));
            setzen("bezeichnung2", wert("posbez2"));
            // The bill quantity mengeges becomes the measurement position's angmenge.
            setzen("angmenge", wert("mengeges"));
            ap->post();
        } catch (...) {
            // A refused record is not left behind to be saved by the next move.
            if (ap->isEditing()) ap->cancel();
            // Rethrown so the failure reaches Ausfuehren after the pending record is cancelled.
            throw;
        }
    });
    // Repaints only after a stored record, and only when a callback was set.
    if (ok && ListeNeuZeichnen) ListeNeuZeichnen();
    return ok;
}

// Closes through reject, the same result as Esc.
void TPosWahlForm::SpeedButtonBeendenClick() { reject(); }
