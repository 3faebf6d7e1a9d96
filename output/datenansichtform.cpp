/*
 * Dialog with a read-only grid and two buttons: Export asks for a file name and writes the grid's
 * data set through csvexport, and Beenden accepts the dialog. The global DatenAnsichtForm points
 * at the most recently constructed instance. It is cleared only when that same instance is
 * destroyed.
 */
#include "output/datenansichtform.h"

#include "core/datenmodul.h"
#include "frame/dbbgrid.h"
#include "output/csvexport.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/filedialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TDatenAnsichtForm* DatenAnsichtForm = nullptr;

// A null data module falls back to the global DatenModul.
TDatenAnsichtForm::TDatenAnsichtForm(QWidget* parent, TDatenModul* dm) : QDialog(parent), m_dm(dm ? dm : DatenModul)
{
    setObjectName(QStringLiteral("DatenAnsichtForm"));
    setWindowTitle(QStringLiteral("DatenAnsicht"));
    resize(760, 480);
    setSizeGripEnabled(true);

    auto* haupt = new QVBoxLayout(this);
    haupt->setContentsMargins(0, 0, 0, 4);
    DBGrid1 = new TDBBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setNurLesen(true);
    DBGrid1->setZeilenanzeiger(false);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setShowGrid(true);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    haupt->addWidget(DBGrid1, 1);

    auto* leiste = new QHBoxLayout;
    leiste->setContentsMargins(4, 0, 4, 0);
    SpeedButton1 = new QPushButton(QStringLiteral("Export"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButtonEnde = new QPushButton(QStringLiteral("B&eenden"), this);
    SpeedButtonEnde->setObjectName(QStringLiteral("SpeedButtonEnde"));
    SpeedButtonEnde->setToolTip(QStringLiteral("Programm beenden"));
    for (QPushButton* b : {SpeedButton1, SpeedButtonEnde}) {
        b->setAutoDefault(false);
        b->setFlat(true);
        b->setMinimumWidth(90);
    }
    leiste->addWidget(SpeedButton1);
    leiste->addStretch();
    leiste->addWidget(SpeedButtonEnde);
    haupt->addLayout(leiste);

    connect(SpeedButton1, &QPushButton::clicked, this, &TDatenAnsichtForm::SpeedButton1Click);
    connect(SpeedButtonEnde, &QPushButton::clicked, this, &TDatenAnsichtForm::SpeedButtonEndeClick);
    // The most recently constructed instance wins the global pointer.
    DatenAnsichtForm = this;
}

TDatenAnsichtForm::~TDatenAnsichtForm()
{
    // The check keeps an older form's destruction from clearing the pointer to a newer one.
    if (DatenAnsichtForm == this) DatenAnsichtForm = nullptr;
}

void TDatenAnsichtForm::setDataSource(data::DataSource* source)
{
    DBGrid1->setDataSource(source);
    // Columns wide enough for their titles and the rows in view.
    DBGrid1->resizeColumnsToContents();
    // Each width is clamped after the fit. For example, a column measured at 12 becomes 40, and
    // one at 500 becomes 320.
    for (int c = 0; c < DBGrid1->horizontalHeader()->count(); ++c)
        DBGrid1->setColumnWidth(c, qBound(40, DBGrid1->columnWidth(c), 320));
}

void TDatenAnsichtForm::keyPressEvent(QKeyEvent* e)
{
    // The view closes by its buttons only.
    if (e->key() == Qt::Key_Escape) {
        // Ignoring the key and returning skips QDialog's own handling, which would reject the
        // dialog on Escape.
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TDatenAnsichtForm::SpeedButton1Click()
{
    data::DataSet* daten = DBGrid1->dataSet();
    // Nothing is exported while the grid has no data set.
    if (!daten) return;
    const QString name = filedialogs::saveFileName(QStringLiteral("Daten in eine CSV-Datei exportieren"), QString(),
                                                   QStringLiteral("CSV-Dateien (*.CSV);;TXT-Dateien (*.TXT)"),
                                                   QStringLiteral("TXT"));
    // A cancelled file dialog gives an empty name.
    if (name.isEmpty()) return;
    QString fehler;
    // On failure the error is shown and the success message is skipped.
    if (!csvexport::exportieren(*daten, name, &fehler)) {
        dialogs::error(fehler);
        return;
    }
    dialogs::information(QStringLiteral("      Export beendet.      "));
}
