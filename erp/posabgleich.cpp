/*
 * Shows the current project's bill-position records from the ERP with their take-over state, and
 * takes the new ones over. Each time the dialog becomes the active window, FormActivate derives
 * the ERP key from the project number and rebuilds a nine-column grid: row 0 holds the captions,
 * then one row per record, then a status line below. The take-over button works out the key again
 * and closes the dialog only when PositionenAbgleichen succeeds. Every way of closing passes
 * through done, which runs FormClose once to close the ERP files; each activation clears
 * m_geschlossen again.
 */
#include "erp/posabgleich.h"

#include "core/datenmodul.h"
#include "core/tools.h"
#include "erp/erpuebernahme.h"
#include "frame/hilfehook.h"
#include "platform/dialogs/dialogs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Help context that THilfeHook attaches to this dialog.
constexpr int kHilfeKontext = 1150;
}

// Without a data module the global DatenModul is used. The dialog owns the ERP file set for its
// whole life, built from the configuration's ERP settings.
TPosAbgleichForm::TPosAbgleichForm(QWidget* parent, TDatenModul* dm)
    : QDialog(parent), m_dm(dm ? dm : DatenModul), m_erp(std::make_unique<erp::ErpDateien>(erp::ErpEinstellungenAusIni())) {
    setObjectName(QStringLiteral("PosAbgleichForm"));
    THilfeHook::kontextSetzen(this, kHilfeKontext);
    setWindowTitle(QStringLiteral("Positionen Abgleichen"));
    resize(598, 488);
    setSizeGripEnabled(true);

    auto* haupt = new QVBoxLayout(this);
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColumnCount(9);
    // Row 0 is kept for the caption row that FormActivate writes. The real horizontal header
    // shrinks to a six-pixel strip.
    StringGrid1->setRowCount(1);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    // A thin strip above the list to drag the column widths.
    StringGrid1->setHorizontalHeaderLabels(QStringList(9, QString()));
    StringGrid1->horizontalHeader()->setFixedHeight(6);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    haupt->addWidget(StringGrid1, 1);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont fett = Label1->font();
    fett.setBold(true);
    Label1->setFont(fett);
    haupt->addWidget(Label1);

    // ControlBar1 has no layout of its own. PanelKnoepfe is placed by hand in ControlBar1Resize,
    // which the event filter installed below triggers.
    ControlBar1 = new QWidget(this);
    ControlBar1->setObjectName(QStringLiteral("ControlBar1"));
    ControlBar1->setMinimumHeight(34);
    PanelKnoepfe = new QWidget(ControlBar1);
    PanelKnoepfe->setObjectName(QStringLiteral("Panel2"));
    auto* knoepfe = new QHBoxLayout(PanelKnoepfe);
    knoepfe->setContentsMargins(2, 2, 2, 2);
    SpeedButtonUebernehmen = new QPushButton(QStringLiteral("abgleichen"), PanelKnoepfe);
    SpeedButtonUebernehmen->setObjectName(QStringLiteral("SpeedButtonUebernehmen"));
    SpeedButtonUebernehmen->setToolTip(QStringLiteral("Neue Positionen übernehmen."));
    SpeedButtonEnde = new QPushButton(QStringLiteral("B&eenden"), PanelKnoepfe);
    SpeedButtonEnde->setObjectName(QStringLiteral("SpeedButtonEnde"));
    SpeedButtonEnde->setToolTip(QStringLiteral("Programm beenden"));
    for (QPushButton* b : {SpeedButtonUebernehmen, SpeedButtonEnde}) {
        // Without auto-default, Enter does not press either button.
        b->setAutoDefault(false);
        knoepfe->addWidget(b);
    }
    knoepfe->addStretch();
    ControlBar1->installEventFilter(this);
    haupt->addWidget(ControlBar1);
    connect(SpeedButtonUebernehmen, &QPushButton::clicked, this, &TPosAbgleichForm::SpeedButtonUebernehmenClick);
    connect(SpeedButtonEnde, &QPushButton::clicked, this, &TPosAbgleichForm::SpeedButtonEndeClick);
}

TPosAbgleichForm::~TPosAbgleichForm() = default;

QString TPosAbgleichForm::Kommnr() const {
    return m_dm->TabProjekt->fieldByName(QStringLiteral("kommnr")).asString();
}

void TPosAbgleichForm::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    // The list is rebuilt on every activation, so it is current again after the user returns from
    // another window.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

// Clearing the flag lets the next close run ErpSchliessen again. Passing m_dm makes links still in
// flight count as taken over.
void TPosAbgleichForm::FormActivate() {
    m_geschlossen = false;
    QuorbexKommnr = erp::ErpSchluessel(*m_erp, Kommnr());
    const erp::AbgleichListe liste = erp::AbgleichAuflisten(*m_erp, QuorbexKommnr, m_dm);

    StringGrid1->clearContents();
    StringGrid1->setRowCount(1);
    const QStringList koepfe = erp::AbgleichKoepfe();
    const QList<int> breiten = erp::AbgleichBreiten();
    for (int c = 0; c < 9; ++c) {
        StringGrid1->setItem(0, c, new QTableWidgetItem(koepfe.at(c)));
        StringGrid1->setColumnWidth(c, breiten.at(c));
    }
    // One caption row, one row per record and one blank row at the end. With 3 records: 3 + 2 = 5
    // rows, where rows 1 to 3 are filled and row 4 stays empty. With no records: 0 + 2 - 1 = 1,
    // only the caption row.
    StringGrid1->setRowCount(int(liste.zeilen.size()) + 2 - (liste.zeilen.isEmpty() ? 1 : 0));
    for (int r = 0; r < liste.zeilen.size(); ++r)
        for (int c = 0; c < 9; ++c) StringGrid1->setItem(r + 1, c, new QTableWidgetItem(liste.zeilen.at(r).at(c)));
    Label1->setText(erp::AbgleichStatusText(liste));
    // With no records, the captions stay ordinary items and no current cell is set.
    if (!liste.zeilen.isEmpty()) {
        // Row 0 becomes the fixed header row.
        for (int c = 0; c < 9; ++c) {
            QTableWidgetItem* kopf = StringGrid1->item(0, c);
            kopf->setFlags(Qt::ItemIsEnabled);
            QFont f = kopf->font();
            f.setBold(true);
            kopf->setFont(f);
            kopf->setBackground(palette().button());
        }
        StringGrid1->setCurrentCell(1, 0);
    }
}

// The key is worked out again here rather than reused from FormActivate. An empty key stops the
// take-over with the reason from SchluesselFehlerText.
void TPosAbgleichForm::SpeedButtonUebernehmenClick() {
    const QString kommnr = Kommnr();
    QuorbexKommnr = erp::ErpSchluessel(*m_erp, kommnr);
    if (QuorbexKommnr.isEmpty()) {
        dialogs::error(erp::SchluesselFehlerText(kommnr));
        return;
    }
    // On failure the dialog stays open. accept() leads through done, and so the files get closed.
    if (erp::PositionenAbgleichen(*m_dm, *m_erp, QuorbexKommnr)) accept();
}

// The flag makes FormClose close the files only once between two activations.
void TPosAbgleichForm::FormClose() {
    if (m_geschlossen) return;
    m_geschlossen = true;
    erp::ErpSchliessen(*m_erp);
}

// Accept, reject and closing the window by close() all arrive here, so FormClose runs before the
// dialog ends.
void TPosAbgleichForm::done(int r) {
    FormClose();
    QDialog::done(r);
}

void TPosAbgleichForm::ControlBar1Resize() {
    // The panel stays 15 pixels short of the bar's right edge. qMax keeps the width from going
    // negative when the bar is very narrow.
    PanelKnoepfe->setGeometry(0, 0, qMax(0, ControlBar1->width() - 15), ControlBar1->height());
}

bool TPosAbgleichForm::eventFilter(QObject* o, QEvent* e) {
    if (o == ControlBar1 && e->type() == QEvent::Resize) ControlBar1Resize();
    return QDialog::eventFilter(o, e);
}

// Swallowing Escape stops QDialog from rejecting the dialog by keyboard. All other keys go on to
// QDialog.
void TPosAbgleichForm::keyPressEvent(QKeyEvent* e) {
    // The window closes by its buttons only.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}
