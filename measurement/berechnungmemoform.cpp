/*
 * Shows the note of the current measurement line in a dialog whose text field is bound to the
 * "bemerkung" field of the line source. Showing the dialog puts a browsed line into edit state.
 * Closing it through any path goes through done, which commits the typed text into the line and
 * posts the line only when it is in edit state, so a line being inserted stays pending. When that
 * step fails, the dialog stays open.
 */
#include "measurement/berechnungmemoform.h"

#include "core/datenmodul.h"
#include "measurement/ausfuehren.h"
#include "platform/data/fieldbinding.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TBerechnungMemoForm::TBerechnungMemoForm(QWidget* parent, TDatenModul* datenModul)
    : QDialog(parent), dm(datenModul ? datenModul : DatenModul) {
    setObjectName(QStringLiteral("BerechnungMemoForm"));
    setWindowTitle(QStringLiteral("Notizen"));
    auto* lay = new QVBoxLayout(this);
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    lay->addWidget(DBMemo1);
    auto* bl = new QHBoxLayout;
    bl->addStretch();
    SpeedButtonBeenden = new QPushButton(QStringLiteral("B&eenden"), this);
    SpeedButtonBeenden->setObjectName(QStringLiteral("SpeedButtonBeenden"));
    SpeedButtonBeenden->setToolTip(QStringLiteral("Berechnungen beenden"));
    SpeedButtonBeenden->setAutoDefault(false);
    bl->addWidget(SpeedButtonBeenden);
    lay->addLayout(bl);
    // The binding writes into the line only when commit is called in done, so the note is taken
    // over at closing time.
    m_bindung = new data::MemoBinding(DBMemo1, dm->DSBerechnung, QStringLiteral("bemerkung"));
    connect(SpeedButtonBeenden, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 260);
}

void TBerechnungMemoForm::showEvent(QShowEvent* event) {
    data::DataSet* t = dm->TabBerechnung;
    // Only a line of an active, non-empty table that is being browsed goes into edit; a line
    // already in edit or insert state is left as it is.
    if (t->isActive() && !t->isEmpty() && t->state() == data::DataSetState::Browse)
        messung::Ausfuehren([t] { t->edit(); });
    QDialog::showEvent(event);
    // The base class runs first so that the field is visible when it takes the focus.
    DBMemo1->setFocus();
}

void TBerechnungMemoForm::done(int r) {
    data::DataSet* t = dm->TabBerechnung;
    // The typed note goes into the line in any case; an edited line is saved,
    // an inserted one stays pending. A refused save keeps the window open.
    const bool ok = messung::Ausfuehren([this, t] {
        m_bindung->commit();
        if (t->state() == data::DataSetState::Edit) t->post();
    });
    if (ok) QDialog::done(r);
}
