/*
 * Builds the record editor for measurement sheets on the data source dm->DSBlatt. It stacks a
 * sheet-number header, a description panel extended with a fitter lookup, the partial-invoice
 * number and a date with a calendar button, then a grid of the sheets. The base editor gets the
 * source, grid, edit fields and first field through einrichten. The instance registers itself in
 * the global BlattForm pointer. Each showing reloads the fitter list, and closing refreshes QBlatt
 * before the base class closes.
 */
#include "measurement/blattform.h"

#include "core/datenmodul.h"
#include "frame/dbbgrid.h"
#include "frame/ravezuzform.h"
#include "measurement/ausfuehren.h"
#include "measurement/gridspalten.h"
#include "measurement/kalenderform.h"
#include "platform/data/fieldbinding.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TBlattForm* BlattForm = nullptr;

TBlattForm::TBlattForm(QWidget* parent, TDatenModul* datenModul) : TDatensatzEditor(Art::Navigator, parent, datenModul) {
    setObjectName(QStringLiteral("BlattForm"));
    setWindowTitle(QStringLiteral("Aufmaßblätter"));
    TRavezuzForm::HilfeKontextSetzen(this, 1110);
    resize(520, 400);
    GridFokusBeimLoeschen = false;
    browseHinweise(QStringLiteral("Bearbeiten und Löschen"), QStringLiteral("Neuanlegen"),
                   QStringLiteral("Aufmaßblattverwaltung beenden"));
    data::DataSource* q = dm->DSBlatt;

    QWidget* kopf = nummernKopf(QStringLiteral("Blattnr.:"), "DBEdit1", QStringLiteral("blattnr"), q, &DBEdit1);
    inhaltHinzufuegen(kopf);

    // The panel's grid layout is extended in place: rows 2 and 3 are added below what the panel
    // holds, and its parent widget is the container later added to the form.
    QGridLayout* g = bezeichnungsPanel(q, &DBEdit3, &DBEdit4, 5);
    QWidget* daten = g->parentWidget();
    g->addWidget(beschriftung(daten, QStringLiteral("Monteur:")), 2, 0);
    DBLookupComboBox1 = new QComboBox(daten);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setMinimumWidth(200);
    // Lists the entries of TabMonteur by their name column for the record's monteur field; gezeigt
    // reloads this list on every showing, so fitters added meanwhile appear.
    m_monteur = new data::LookupComboBinding(DBLookupComboBox1, q, QStringLiteral("monteur"), dm->TabMonteur,
                                             QStringLiteral("name"), QStringLiteral("name"));
    g->addWidget(DBLookupComboBox1, 2, 1, 1, 2);
    g->addWidget(beschriftung(daten, QStringLiteral("Teilaufmaß:")), 3, 0);
    DBEdit2 = feld(daten, "DBEdit2", q, QStringLiteral("teilrechnr"));
    DBEdit2->setMaximumWidth(60);
    DBEdit2->setToolTip(QStringLiteral("Teilaufmaß-Nr. eingeben:  0 - Angebot, 1.. - Teilrechnung"));
    g->addWidget(DBEdit2, 3, 1);
    g->addWidget(beschriftung(daten, QStringLiteral("Datum")), 3, 2, Qt::AlignRight);
    DBEdit5 = new QLineEdit(daten);
    DBEdit5->setObjectName(QStringLiteral("DBEdit5"));
    DBEdit5->setMaximumWidth(100);
    new data::DateEditBinding(DBEdit5, q, QStringLiteral("datum"));
    g->addWidget(DBEdit5, 3, 3);
    SpeedButtonKalender = new QPushButton(QStringLiteral("..."), daten);
    SpeedButtonKalender->setObjectName(QStringLiteral("SpeedButtonKalender"));
    SpeedButtonKalender->setToolTip(QStringLiteral("Datum auswählen."));
    SpeedButtonKalender->setAutoDefault(false);
    SpeedButtonKalender->setFixedWidth(28);
    g->addWidget(SpeedButtonKalender, 3, 4);
    // Only the column after the calendar button stretches, so columns 0 to 4 keep their widths
    // when the form grows.
    g->setColumnStretch(5, 1);
    inhaltHinzufuegen(daten);

    DBGridBlatt = new TDBBGrid(this);
    DBGridBlatt->setObjectName(QStringLiteral("DBGridBlatt"));
    DBGridBlatt->setDataSource(q);
    messung::SpaltenEinrichten(DBGridBlatt, {{QStringLiteral("blattnr"), QStringLiteral("Blattnr."), 75},
                                             {QStringLiteral("teilrechnr"), QStringLiteral("TR"), 32},
                                             {QStringLiteral("bezeichnung1"), QStringLiteral("Bezeichnung"), 165},
                                             {QStringLiteral("datum"), QStringLiteral("Datum"), 80}});
    inhaltHinzufuegen(DBGridBlatt, 1);

    // Tab order follows the visual order: number, both descriptions, fitter, partial-invoice
    // number, date; the calendar button is passed to einrichten separately.
    setTabOrder(DBEdit1, DBEdit3);
    setTabOrder(DBEdit3, DBEdit4);
    setTabOrder(DBEdit4, DBLookupComboBox1);
    setTabOrder(DBLookupComboBox1, DBEdit2);
    setTabOrder(DBEdit2, DBEdit5);
    einrichten(q, DBGridBlatt, {DBEdit1, DBEdit3, DBEdit4, DBLookupComboBox1, DBEdit2, DBEdit5}, DBEdit1,
               {SpeedButtonKalender});

    // Captures nothing, so it uses whatever KalenderForm is at call time and does nothing while
    // none exists.
    KalenderOeffnen = [] {
        if (KalenderForm) KalenderForm->exec();
    };
    // The click runs inside messung::Ausfuehren, which from its use in done returns false when the
    // action fails.
    connect(SpeedButtonKalender, &QPushButton::clicked, this,
            [this] { messung::Ausfuehren([this] { SpeedButtonKalenderClick(); }); });
    BlattForm = this;
}

TBlattForm::~TBlattForm() {
    // Clears the global only if it still points at this instance, so a newer form registered
    // meanwhile stays reachable.
    if (BlattForm == this) BlattForm = nullptr;
}

void TBlattForm::gezeigt() { m_monteur->reloadList(); }

void TBlattForm::SpeedButtonKalenderClick() {
    // Outside editing of TabBlatt the click does nothing, so the picker never writes into a record
    // in browse mode.
    if (!dm->TabBlatt->isEditing()) return;
    // Anchors the picker 25 px right of and below the button's top-left corner, in window
    // coordinates: a form at (100, 50) with the button at (300, 80) gives (425, 155).
    if (KalenderForm) KalenderForm->Ursprung = QPoint(x() + SpeedButtonKalender->x() + 25, y() + SpeedButtonKalender->y() + 25);
    if (KalenderOeffnen) KalenderOeffnen();
}

void TBlattForm::done(int result) {
    // The sheet descriptions of the measurement positions follow the changes.
    messung::Ausfuehren([this] {
        // The result of Ausfuehren is ignored here, so the base class closes even if the refresh
        // fails.
        if (dm->QBlatt->isActive()) dm->QBlatt->refresh();
    });
    TDatensatzEditor::done(result);
}
