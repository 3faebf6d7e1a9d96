/*
 * Lets the user pick a project from the ERP's project file and import it. The constructor builds
 * three search fields over a three-column grid, each field's index doubling as its grid column
 * and, through schluessel, its read key. Showing the dialog opens the file and lists it by project
 * number; entering or clicking a field relists by that field's key, typing moves to the first
 * matching row, and Enter or "Übernehmen" imports the current row's number. accept and reject end
 * in done, which runs FormClose once per showing to close the file and end the session.
 */
#include "erp/unitsuchequorbex.h"

#include "core/datenmodul.h"
#include "frame/hilfehook.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int kHilfeKontext = 1140;
}

TSucheQuorbex::TSucheQuorbex(QWidget* parent, TDatenModul* dm)
    : QDialog(parent), m_dm(dm ? dm : DatenModul), m_erp(std::make_unique<erp::ErpDateien>(erp::ErpEinstellungenAusIni())) {
    setObjectName(QStringLiteral("SucheQuorbex"));
    THilfeHook::kontextSetzen(this, kHilfeKontext);
    setWindowTitle(QStringLiteral("Quorbex"));
    setFixedSize(576, 448);

    auto* haupt = new QVBoxLayout(this);

    auto* suche = new QWidget(this);
    suche->setObjectName(QStringLiteral("Panel1"));
    suche->setAutoFillBackground(true);
    QPalette gelb = suche->palette();
    gelb.setColor(QPalette::Window, QColor(255, 255, 0));
    suche->setPalette(gelb);
    auto* sucheLayout = new QHBoxLayout(suche);
    const char* titel[3] = {"Projekt", "Kunde", "Baustelle"};
    for (int i = 0; i < 3; ++i) {
        auto* spalte = new QVBoxLayout;
        auto* l = new QLabel(QString::fromUtf8(titel[i]), suche);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        m_edits[i] = new QLineEdit(suche);
        m_edits[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        // The filter turns focus, clicks and keys on each field into listing, navigation or
        // closing; the lambda captures i so each field reports its own column.
        m_edits[i]->installEventFilter(this);
        l->setBuddy(m_edits[i]);
        spalte->addWidget(l);
        spalte->addWidget(m_edits[i]);
        sucheLayout->addLayout(spalte);
        connect(m_edits[i], &QLineEdit::textChanged, this, [this, i] { EditChange(i); });
    }
    haupt->addWidget(suche);

    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColumnCount(3);
    // The grid always keeps one empty row after the listed projects, so an empty list still has a
    // row to select.
    StringGrid1->setRowCount(1);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->setColumnWidth(0, 130);
    StringGrid1->setColumnWidth(1, 222);
    StringGrid1->setColumnWidth(2, 216);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid1->installEventFilter(this);
    haupt->addWidget(StringGrid1, 1);

    auto* status = new QHBoxLayout;
    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label6 = new QLabel(this);
    Label6->setObjectName(QStringLiteral("Label6"));
    status->addWidget(Label5);
    status->addWidget(Label6, 1);
    haupt->addLayout(status);

    auto* knoepfe = new QHBoxLayout;
    SpeedButtonUebernehmen = new QPushButton(QStringLiteral("&Übernehmen"), this);
    SpeedButtonUebernehmen->setObjectName(QStringLiteral("SpeedButtonUebernehmen"));
    SpeedButtonEnde = new QPushButton(QStringLiteral("B&eenden"), this);
    SpeedButtonEnde->setObjectName(QStringLiteral("SpeedButtonEnde"));
    SpeedButtonEnde->setToolTip(QStringLiteral("Programm beenden"));
    for (QPushButton* b : {SpeedButtonUebernehmen, SpeedButtonEnde}) {
        b->setAutoDefault(false);
        // Without autoDefault and focus, Return never presses these buttons; Return is handled in
        // eventFilter instead, and a click leaves focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        knoepfe->addWidget(b);
    }
    knoepfe->addStretch();
    haupt->addLayout(knoepfe);
    connect(SpeedButtonUebernehmen, &QPushButton::clicked, this, &TSucheQuorbex::SpeedButtonUebernehmenClick);
    connect(SpeedButtonEnde, &QPushButton::clicked, this, &TSucheQuorbex::SpeedButtonEndeClick);
}

TSucheQuorbex::~TSucheQuorbex() {
    // The files are closed and the session ended also when the window was
    // never closed by the user (ErpDateien does it silently).
}

void TSucheQuorbex::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events, such as restoring a minimized window, keep the current list; only a
    // programmatic show resets and reloads.
    if (!e->spontaneous()) FormShow();
}

void TSucheQuorbex::FormShow() {
    // Both flags are reset so a reopened dialog can read and close again.
    m_geschlossen = false;
    m_lesenFehlgeschlagen = false;
    StringGrid1->clearContents();
    StringGrid1->setRowCount(1);
    m_browseKey = erp::TFktRecord::KeyKommnr;
    StringGrid1->setFocus();
    // If Ok rejects the open result, the grid stays with its single empty row and every later
    // auflisten call returns false.
    if (!m_erp->Ok(m_erp->FktOeffnen())) return;
    auflisten(erp::TFktRecord::KeyKommnr);
}

// Returns true only when the read reached the end of the file.
bool TSucheQuorbex::auflisten(int key) {
    // A file that is not open or could not be read is not read again: each
    // attempt would show its message once more.
    if (!m_erp->FktOffen() || m_lesenFehlgeschlagen) return false;
    StringGrid1->clearContents();
    StringGrid1->setRowCount(1);
    m_browseKey = key;
    const erp::ProjektListe liste = erp::ProjekteAuflisten(*m_erp, key);
    // The end of the file after some rows is the normal end; every other
    // status above 0 was shown as a failure.
    m_lesenFehlgeschlagen = m_erp->BtrieveStatus > 0 && !(liste.dateiende && !liste.zeilen.isEmpty());
    StringGrid1->setRowCount(int(liste.zeilen.size()) + 1);
    for (int r = 0; r < liste.zeilen.size(); ++r) {
        const erp::ProjektZeile& z = liste.zeilen.at(r);
        StringGrid1->setItem(r, 0, new QTableWidgetItem(z.kommnr));
        StringGrid1->setItem(r, 1, new QTableWidgetItem(z.kunde));
        StringGrid1->setItem(r, 2, new QTableWidgetItem(z.baustelle));
    }
    StringGrid1->setCurrentCell(0, 0);
    // EditEnter uses this result to decide whether to clear the fields.
    return liste.dateiende;
}

namespace {
// Field 1 maps to the name key, 2 to the building-site key, and 0 or any other value to the
// project-number key.
int schluessel(int feld) {
    switch (feld) {
    case 1: return erp::TFktRecord::KeyName;
    case 2: return erp::TFktRecord::KeyBaustelle;
    default: return erp::TFktRecord::KeyKommnr;
    }
}
}  // namespace

void TSucheQuorbex::EditClick(int feld) { auflisten(schluessel(feld)); }

void TSucheQuorbex::EditEnter(int feld) {
    // Clearing fires textChanged, so EditChange sees empty text and returns the selection to row
    // 0.
    if (auflisten(schluessel(feld)))
        for (QLineEdit* e : m_edits) e->clear();
}

void TSucheQuorbex::EditChange(int feld) {
    const QString text = m_edits[feld]->text();
    if (text.isEmpty()) {
        // Keeps the current column, or column 0 when none is current.
        StringGrid1->setCurrentCell(0, StringGrid1->currentColumn() < 0 ? 0 : StringGrid1->currentColumn());
        return;
    }
    // Only the rows that exist, the trailing empty one included.
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const QTableWidgetItem* item = StringGrid1->item(r, feld);
        if (item && item->text().startsWith(text)) {
            StringGrid1->setCurrentCell(r, feld);
            return;
        }
    }
}

void TSucheQuorbex::SpeedButtonUebernehmenClick() {
    const int zeile = StringGrid1->currentRow();
    const QTableWidgetItem* item = zeile >= 0 ? StringGrid1->item(zeile, 0) : nullptr;
    // The trailing empty row names no project.
    if (!item || item->text().isEmpty()) return;
    erp::TQuorbexImport import(*m_dm, *m_erp);
    import.Fortschritt = [this](const QString& posnr, const QString& text) {
        Label5->setText(posnr);
        Label6->setText(text);
        repaint();
    };
    m_ausgang = import.Importieren(item->text());
    // Importiert accepts and Vorhanden rejects; any other outcome keeps the dialog open. m_ausgang
    // keeps the outcome for the caller.
    if (m_ausgang == erp::TQuorbexImport::Ausgang::Importiert)
        accept();
    else if (m_ausgang == erp::TQuorbexImport::Ausgang::Vorhanden)
        reject();
}

void TSucheQuorbex::FormClose() {
    // done can run more than once per showing; the flag keeps the file from being closed and the
    // session ended twice.
    if (m_geschlossen) return;
    m_geschlossen = true;
    if (m_erp->FktOffen()) {
        m_erp->BtrieveStatus = m_erp->FktSchliessen();
        // On a failed close the error is shown and the session ended, and the end status is not
        // shown separately.
        if (m_erp->BtrieveStatus > 0) {
            m_erp->BtrieveFehlerAnzeigen();
            m_erp->BtrieveBeenden();
            return;
        }
    }
    m_erp->BtrieveStatus = m_erp->BtrieveBeenden();
    m_erp->BtrieveFehlerAnzeigen();
}

void TSucheQuorbex::done(int r) {
    // The file is closed before QDialog::done hides the dialog.
    FormClose();
    QDialog::done(r);
}

bool TSucheQuorbex::eventFilter(QObject* o, QEvent* e) {
    for (int i = 0; i < 3; ++i) {
        if (o != m_edits[i]) continue;
        if (e->type() == QEvent::FocusIn) {
            // Only the user's own moves: focus coming back from a closed
            // message or a reactivated window lists nothing.
            switch (static_cast<QFocusEvent*>(e)->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::MouseFocusReason:
            case Qt::ShortcutFocusReason:
                EditEnter(i);
                break;
            default:
                break;
            }
        } else if (e->type() == QEvent::MouseButtonPress) {
            EditClick(i);
        } else if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Escape) {
                // Escape closes from any field; Return moves to the grid rather than importing.
                close();
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                StringGrid1->setFocus();
                return true;
            }
        }
        // Events of a field that are not handled above go on to the field itself.
        return false;
    }
    if (o == StringGrid1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return in the grid imports the current row, the same as the button.
            SpeedButtonUebernehmenClick();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
