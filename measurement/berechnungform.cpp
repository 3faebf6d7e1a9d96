/*
 * Builds and runs the measurement window: a gradient header with labels bound to project, sheet
 * and room; a left side whose two toggle buttons switch between a sheet list and a room list; a
 * right side with a panel of measurement positions above a grid of measurement lines; and a bar of
 * command buttons. The mode index (0 sheet, 1 room) chooses which of the three tables is master,
 * and relationenUmschalten rewires them with the tables closed. Dialogs open through std::function
 * members set in the constructor, and befehleAktualisieren enables each button and menu entry by
 * whether its opener is set. FormShow creates fresh zoom and calculator windows on each showing,
 * focus moves within the window run the grid's enter and leave steps, and closeEvent saves the
 * line, deletes both windows and restores the project-wide relations.
 */
#include "measurement/berechnungform.h"

#include "core/datenmodul.h"
#include "core/formel.h"
#include "core/inidaten.h"
#include "core/tools.h"
#include "frame/ravezuzform.h"
#include "frame/tools.h"
#include "measurement/ausfuehren.h"
#include "measurement/berechnungmemoform.h"
#include "measurement/berechnungzeileform.h"
#include "measurement/blattform.h"
#include "measurement/dreieckform.h"
#include "measurement/explorerform.h"
#include "measurement/poswahlform.h"
#include "measurement/raumform.h"
#include "measurement/ravezuzposform.h"
#include "measurement/umnumform.h"
#include "measurement/zeilenbefehle.h"
#include "measurement/zeilengrid.h"
#include "measurement/zuordnungswahl.h"
#include "platform/data/datasetmodel.h"
#include "platform/data/fieldbinding.h"
#include "platform/dialogs/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QRadialGradient>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

// Starts as null; nothing in this file assigns it.
TBerechnungForm* BerechnungForm = nullptr;

namespace {

// Field name of the formula column. It is used to find that column's index and to tell the formula
// editor's key and menu events apart from those of other editors.
const QString kZeile = QStringLiteral("zeile");
// Title given back to the formula column when the grid is entered or left and when a cell is
// clicked.
const QString kFormel = QStringLiteral("Formel");
// The only view names AnsichtSetzen accepts. Their order is the order of the view submenu, and
// each name, prefixed with "Ansicht", becomes the object name of its checkable action.
const QStringList kAnsichten = {QStringLiteral("Einzelmenge"), QStringLiteral("Tabelle"), QStringLiteral("Formel"),
                                QStringLiteral("Gesamtanzeige")};

// The header on a radial gradient from teal to a pale green.
class Verlauf : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Centre at 15% of the width and half the height, radius 0.9 of the longer side; for an 800×60
    // header that is centre (120, 30) and radius 720.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QRadialGradient g(QPointF(width() * 0.15, height() * 0.5), std::max(width(), height()) * 0.9);
        g.setColorAt(0, QColor(0x00, 0x80, 0x80));
        g.setColorAt(1, QColor(0xDF, 0xEE, 0xDF));
        p.fillRect(rect(), g);
    }
};

// Position of the panel's columns: Los, Titel, Position, Einh., Text, Menge.
struct PanelSpalten {
    // Left offsets of the six columns within the panel row, in pixels.
    int x[6];
    // Widths of the six columns; the Text width is computed by fuer.
    int w[6];
    // The first four columns and the Text start are fixed. Menge is anchored 6 px from the right
    // edge, and Text takes what lies between them, at least 20 px. For width 600: x[5] = 600 − 112
    // − 6 = 482 and w[4] = max(20, 482 − 212 − 6) = 264.
    static PanelSpalten fuer(int breite) {
        PanelSpalten s{{4, 40, 88, 168, 212, 0}, {34, 46, 78, 42, 0, 112}};
        s.x[5] = breite - s.w[5] - 6;
        s.w[4] = std::max(20, s.x[5] - s.x[4] - 6);
        return s;
    }
};

// One panel of 36 pixels per measurement position, in two rows.
class PositionsMaler : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row is the full view width and 36 px high: two text rows of 17 px starting 1 px below
    // the top, plus the bottom separator line.
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const override { return {o.rect.width(), 36}; }

    // Draws only when the model is a data::DataSetModel with a dataset; otherwise the row stays
    // blank. The selected row is light green, other rows alternate between pale green (odd) and
    // white (even).
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
        const auto* m = qobject_cast<const data::DataSetModel*>(index.model());
        const data::DataSet* ds = m ? m->dataSet() : nullptr;
        if (!ds) return;
        const bool aktuell = o.state & QStyle::State_Selected;
        p->save();
        p->fillRect(o.rect, aktuell ? QColor(0xC8, 0xE6, 0xC8) : (index.row() % 2 ? QColor(0xF4, 0xFF, 0xF4) : Qt::white));
        p->setPen(QColor(0xB0, 0xC8, 0xB0));
        p->drawLine(o.rect.bottomLeft(), o.rect.bottomRight());
        const PanelSpalten s = PanelSpalten::fuer(o.rect.width());
        // Looks each field up by name, so a dataset without one of these columns paints an empty
        // cell instead of failing.
        auto text = [&](const char* feld) {
            const data::Field* f = ds->findField(QLatin1String(feld));
            return f ? ds->textAt(index.row(), f->index(), true) : QString();
        };
        // Draws text across the columns von to bis, from the left of von to the right edge of bis,
        // eliding it at the right. For row 1 from column 0 to 1 that is x = 4 with width 40 + 46 −
        // 4 = 82. The font is reset on every call because callers alternate between bold and
        // normal.
        auto schreiben = [&](int zeile, int von, int bis, const QString& t, bool fett, bool rechts) {
            QFont f = o.font;
            f.setBold(fett);
            p->setFont(f);
            p->setPen(o.palette.color(QPalette::Text));
            const QRect r(o.rect.left() + s.x[von], o.rect.top() + 1 + zeile * 17, s.x[bis] + s.w[bis] - s.x[von], 17);
            p->drawText(r, (rechts ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                        QFontMetrics(f).elidedText(t, Qt::ElideRight, r.width()));
        };
        // Top row: lot, title, position, unit, first text, and the offered quantity right-aligned.
        // Bottom row: sheet and room descriptions in bold across two columns each, the second
        // text, and the measured quantity in bold on the right.
        schreiben(0, 0, 0, text("losnr"), false, false);
        schreiben(0, 1, 1, text("titelnr"), false, false);
        schreiben(0, 2, 2, text("posnr"), false, false);
        schreiben(0, 3, 3, text("einheit"), false, false);
        schreiben(0, 4, 4, text("bezeichnung1"), false, false);
        schreiben(0, 5, 5, text("angmenge"), false, true);
        schreiben(1, 0, 1, text("BlattBezeichnung"), true, false);
        schreiben(1, 2, 3, text("Raumbezeichnung"), true, false);
        schreiben(1, 4, 4, text("bezeichnung2"), false, false);
        schreiben(1, 5, 5, text("aufmenge"), true, true);
        // Gives the painter back the pen and font it had before the changes above.
        p->restore();
    }
};

// The labels over the panel's columns.
class PanelTitel : public QWidget {
public:
    // Six bold labels in the same column order as PanelSpalten; the last is right-aligned so it
    // sits over the right-aligned quantities.
    explicit PanelTitel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("PanelTitel"));
        setFixedHeight(18);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0xDF, 0xEE, 0xDF));
        setPalette(pal);
        for (const char* n : {"Los", "Titel", "Position", "Einh.", "Text", "Menge Ang/Auf"}) {
            auto* l = new QLabel(QString::fromUtf8(n), this);
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
            m_labels << l;
        }
        m_labels.last()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Guarded pointer. While it is null, resizeEvent falls back to the label row's own width and a
    // 1-pixel border.
    QPointer<QListView> m_panel;

protected:
    // Uses the panel's viewport width and frame width, so the labels land over the same columns
    // the delegate paints in the rows below.
    void resizeEvent(QResizeEvent*) override {
        const int rand = m_panel ? m_panel->frameWidth() : 1;
        const PanelSpalten s = PanelSpalten::fuer(m_panel ? m_panel->viewport()->width() : width());
        for (int i = 0; i < 6; ++i) m_labels.at(i)->setGeometry(s.x[i] + rand, 0, s.w[i], 18);
    }

private:
    // The labels, indexed like the PanelSpalten arrays.
    QList<QLabel*> m_labels;
};

// Columns of the line grid: field, title, editor, width (0: default).
struct Spalte {
    const char* feld;
    const char* titel;
    const char* editor;
    int breite;
};
// The order here sets each grid column's index; verborgen and the width loop in rechtsBauen rely
// on it. A null editor name makes the column read-only, which applies only to Summe.
const Spalte kSpalten[] = {
    {"lfdznr", "Zeile", "editZnr", 40},      {"vorzeichen", "VZ", "editVZ", 26},
    {"anzahl", "Anzahl", "editAnzahl", 62},  {"laenge", "Länge", "editLaenge", 62},
    {"breite", "Breite", "editBreite", 62},  {"hoehe", "Höhe", "editHoehe", 62},
    {"zeile", "Formel", "editZeile", 198},   {"Summe", "Gesamt", nullptr, 75},
    {"text", "Bemerkung", "edittext", 144},  {"bemerkung", "Notiz", "editBemerkung", 90},
    {"einheit", "Eeinheit", "editEinheit", 43},
};

// Shown columns per view (index of kSpalten).
QList<int> verborgen(const QString& ansicht) {
    // The returned indices are the columns hidden. Einzelmenge hides Länge, Breite, Höhe, Formel
    // and Eeinheit; Tabelle hides Formel and Eeinheit; Formel hides the three dimensions and
    // Eeinheit; Gesamtanzeige, or any other name, hides none.
    if (ansicht == QLatin1String("Einzelmenge")) return {3, 4, 5, 6, 10};
    if (ansicht == QLatin1String("Tabelle")) return {6, 10};
    if (ansicht == QLatin1String("Formel")) return {3, 4, 5, 10};
    return {};
}

// True when w is eltern itself or lies anywhere inside it; a null w gives false.
bool enthaelt(const QWidget* eltern, const QWidget* w) { return w && (w == eltern || eltern->isAncestorOf(w)); }

}  // namespace

// Without an explicit module the window works on the global DatenModul.
TBerechnungForm::TBerechnungForm(QWidget* parent, TDatenModul* datenModul)
    : QWidget(parent, Qt::Window), dm(datenModul ? datenModul : DatenModul) {
    setObjectName(QStringLiteral("BerechnungForm"));
    setWindowTitle(QStringLiteral("Berechnung"));
    TRavezuzForm::HilfeKontextSetzen(this, 2000);
    // Shares the line copy buffer. The copy commands are enabled only while it is set, and
    // FormShow passes it on to each new zoom window.
    Kopie = KopieBerechnung;
    // The windows opened from here, each modal and released afterwards.
    auto neuZeichnen = [this] { DBCtrlGrid1->viewport()->update(); };
    // Each form opener builds its dialog on the stack, runs it modally and destroys it when exec
    // returns.
    BlattFormOeffnen = [this] {
        TBlattForm f(this, dm);
        f.exec();
    };
    RaumFormOeffnen = [this] {
        TRaumForm f(this, dm);
        f.exec();
    };
    // The selection dialogs get a callback that repaints the positions panel after they change its
    // data.
    PosWahlOeffnen = [this, neuZeichnen] {
        TPosWahlForm f(this, dm);
        f.ListeNeuZeichnen = neuZeichnen;
        f.exec();
    };
    RaumWahlOeffnen = [this, neuZeichnen] {
        TRaumWahlForm f(this, dm);
        f.ListeNeuZeichnen = neuZeichnen;
        f.exec();
    };
    BlattWahlOeffnen = [this, neuZeichnen] {
        TBlattWahlForm f(this, dm);
        f.ListeNeuZeichnen = neuZeichnen;
        f.exec();
    };
    // Bearbeiten passes 0 and Nachtrag passes 1 as nachtragNeu.
    RavezuzPosFormOeffnen = [this, neuZeichnen](int nachtragNeu) {
        TRavezuzPosForm f(this, dm);
        f.NachtragNeu = nachtragNeu;
        f.ListeNeuZeichnen = neuZeichnen;
        f.exec();
    };
    NotizOeffnen = [this] {
        TBerechnungMemoForm f(this, dm);
        f.exec();
    };
    // True only when the renumbering dialog is accepted; it is handed to the renumbering command
    // and to the copy buffer before pasting.
    UmNumOeffnen = [](TUmNumForm& f) { return f.exec() == QDialog::Accepted; };
    ZoomOeffnen = [this] { zoomZeigen(); };
    ExplorerOeffnen = [this] {
        TExplorerForm f(this, dm, m_itemIndex);
        f.exec();
    };
    // The calculator stays on top beside the editor and hands its values to
    // this window's formula.
    DreieckOeffnen = [this] {
        // The calculator exists only after FormShow, so until then the command does nothing.
        if (!m_dreieck) return;
        // Target 0 is this window's formula field (FormShow routes it to FormelEinfuegen), as
        // opposed to the zoom window's targets.
        m_dreieck->ZielFeld = 0;
        m_dreieck->show();
        m_dreieck->raise();
    };
    // Runs after all openers are set, because its final befehleAktualisieren reads them.
    aufbauen();
    setMinimumSize(875, 497);
    // Focus changes drive the grid's enter and leave steps in fokusGeaendert.
    connect(qApp, &QApplication::focusChanged, this, &TBerechnungForm::fokusGeaendert);
}

TBerechnungForm::~TBerechnungForm() {
    // The children go after this body: no focus notices reach a half-destroyed window.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// --- Layout ----------------------------------------------------------------------------

void TBerechnungForm::aufbauen() {
    // The order matters: the menus attach to the lists and grids built just before, and
    // befehleAktualisieren looks up buttons and menu actions that must exist by then, since it
    // calls through them without a null check.
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(kopfBauen());
    auto* teiler = new QSplitter(Qt::Horizontal, this);
    teiler->setObjectName(QStringLiteral("Splitter1"));
    teiler->addWidget(linksBauen());
    teiler->addWidget(rechtsBauen());
    // Only the right side grows with the window; the list side starts at 213 px.
    teiler->setStretchFactor(1, 1);
    teiler->setSizes({213, 700});
    lay->addWidget(teiler, 1);
    lay->addWidget(leisteBauen());
    menuesBauen();
    tastenBauen();
    befehleAktualisieren();
}

// Three rows, each a white title followed by labels bound to fields of the project, sheet or room
// source. The bound labels are named "Label" + title + field and kept in m_texte. The first field
// column is at least 70 px and the others at least 160 px; column 3 takes the spare width.
QWidget* TBerechnungForm::kopfBauen() {
    auto* kopf = new Verlauf(this);
    kopf->setObjectName(QStringLiteral("Gradient1"));
    auto* g = new QGridLayout(kopf);
    g->setContentsMargins(8, 4, 8, 4);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(1);
    QFont fett = font();
    fett.setBold(true);
    auto zeile = [&](int r, const QString& titel, data::DataSource* q, const QStringList& felder) {
        auto* l = new QLabel(titel, kopf);
        l->setFont(fett);
        l->setStyleSheet(QStringLiteral("color: white;"));
        g->addWidget(l, r, 0);
        for (int i = 0; i < felder.size(); ++i) {
            auto* t = new QLabel(kopf);
            t->setObjectName(QStringLiteral("Label%1%2").arg(titel, felder.at(i)));
            t->setFont(fett);
            t->setMinimumWidth(i == 0 ? 70 : 160);
            g->addWidget(t, r, i + 1);
            m_texte << new data::LabelBinding(t, q, felder.at(i));
        }
    };
    zeile(0, QStringLiteral("Projekt"), dm->DSProjekt,
          {QStringLiteral("kommnr"), QStringLiteral("Bezeichn"), QStringLiteral("Baustelle")});
    zeile(1, QStringLiteral("Blatt"), dm->DSBlatt, {QStringLiteral("blattnr"), QStringLiteral("bezeichnung1")});
    zeile(2, QStringLiteral("Raum"), dm->DSRaum, {QStringLiteral("raumnr"), QStringLiteral("bezeichnung1")});
    g->setColumnStretch(3, 1);
    return kopf;
}

QWidget* TBerechnungForm::linksBauen() {
    // Its ItemIndex property and the checked toggle button mirror the mode index that
    // ModusWechseln sets.
    NxOutlookBar1 = new QWidget(this);
    NxOutlookBar1->setObjectName(QStringLiteral("NxOutlookBar1"));
    NxOutlookBar1->setProperty("ItemIndex", 0);
    NxOutlookBar1->setMinimumWidth(150);
    auto* lay = new QVBoxLayout(NxOutlookBar1);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    NxHeaderPanel1 = new QLabel(QStringLiteral("Aufmaßblatt"), NxOutlookBar1);
    NxHeaderPanel1->setObjectName(QStringLiteral("NxHeaderPanel1"));
    NxHeaderPanel1->setStyleSheet(QStringLiteral("background: #4A7F6A; color: white; font-weight: bold; padding: 3px;"));
    lay->addWidget(NxHeaderPanel1);
    NxPageControl1 = new QStackedWidget(NxOutlookBar1);
    NxPageControl1->setObjectName(QStringLiteral("NxPageControl1"));
    // Builds a read-only two-column list (number and first description) as one page of the stack,
    // so page 0 is sheets and page 1 is rooms. The window filters its keys to catch Return.
    auto liste = [this](const char* name, data::DataSource* q, const char* nr, int breite) {
        auto* g = new TDBBGrid(NxPageControl1);
        g->setObjectName(QLatin1String(name));
        g->setSpalten({{QLatin1String(nr), QString(), true}, {QStringLiteral("bezeichnung1"), QString(), true}});
        g->setDataSource(q);
        g->setNurLesen(true);
        g->setAltColor(QColor(0xEC, 0xFF, 0xEC));
        g->horizontalHeader()->hide();
        g->setColumnWidth(0, breite);
        g->setColumnWidth(1, 150);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->verticalHeader()->setDefaultSectionSize(18);
        g->installEventFilter(this);
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        NxPageControl1->addWidget(g);
        return g;
    };
    DBGridBlatt = liste("DBGridBlatt", dm->DSBlatt, "blattnr", 40);
    DBGridRaum = liste("DBGridRaum", dm->DSRaum, "raumnr", 36);
    lay->addWidget(NxPageControl1, 1);
    // The button's index selects both its icon and the mode it switches to. The buttons are
    // auto-exclusive, so exactly one of them stays checked.
    auto item = [this, lay](const char* name, const QString& text, int index) {
        auto* b = new QToolButton(NxOutlookBar1);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIcon(style()->standardIcon(index == 0 ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(28);
        lay->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, index] { messung::Ausfuehren([this, index] { ModusWechseln(index); }); });
        return b;
    };
    OutlookBlatt = item("OutlookBlatt", QStringLiteral("Aufmaßblatt"), 0);
    OutlookRaum = item("OutlookRaum", QStringLiteral("Raum"), 1);
    OutlookBlatt->setChecked(true);
    // A double click opens the sheet or room form without clearing the grid's marks, the same as
    // F5/F7 and the list menus.
    connect(DBGridBlatt, &QAbstractItemView::doubleClicked, this,
            [this] { messung::Ausfuehren([this] { oeffnen(BlattFormOeffnen, false); }); });
    connect(DBGridRaum, &QAbstractItemView::doubleClicked, this,
            [this] { messung::Ausfuehren([this] { oeffnen(RaumFormOeffnen, false); }); });
    return NxOutlookBar1;
}

QWidget* TBerechnungForm::rechtsBauen() {
    auto* rechts = new QWidget(this);
    auto* lay = new QVBoxLayout(rechts);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    // The panel's column labels.
    auto* titel = new PanelTitel(rechts);
    lay->addWidget(titel);

    // Shows TabRavezuzPos through a DataSetModel and paints it only through PositionsMaler.
    // Uniform item sizes fit its fixed 36-pixel rows, and editing is switched off. Return in it is
    // caught by eventFilter.
    DBCtrlGrid1 = new QListView(rechts);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    DBCtrlGrid1->setItemDelegate(new PositionsMaler(DBCtrlGrid1));
    DBCtrlGrid1->setUniformItemSizes(true);
    DBCtrlGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBCtrlGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBCtrlGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBCtrlGrid1->installEventFilter(this);
    m_panelModell = new data::DataSetModel(dm->TabRavezuzPos, DBCtrlGrid1);
    m_panelModell->attachView(DBCtrlGrid1);
    lay->addWidget(DBCtrlGrid1);
    // Set once the panel exists, so the label geometry can follow the panel's viewport.
    titel->m_panel = DBCtrlGrid1;

    // Columns come from kSpalten: fields with an editor name get that editor, the others are
    // read-only. The grid is bound to DSBerechnung, and bemerkung is its note field.
    DBBGrid1 = new TZeilenGrid(rechts);
    DBBGrid1->setObjectName(QStringLiteral("DBBGrid1"));
    QList<TDBBGrid::Spalte> spalten;
    for (const Spalte& s : kSpalten) {
        spalten << TDBBGrid::Spalte{QLatin1String(s.feld), QString::fromUtf8(s.titel), true};
        if (s.editor) DBBGrid1->setEditorName(QLatin1String(s.feld), QLatin1String(s.editor));
        else DBBGrid1->setSpalteNurLesen(QLatin1String(s.feld), true);
    }
    DBBGrid1->setSpalten(spalten);
    DBBGrid1->setNotizFeld(QStringLiteral("bemerkung"));
    DBBGrid1->setDataSource(dm->DSBerechnung);
    DBBGrid1->setLoeschenErlaubt(true);
    // Sets widths by position, which assumes the grid keeps the kSpalten order given to
    // setSpalten.
    for (int i = 0; i < int(std::size(kSpalten)); ++i) DBBGrid1->setColumnWidth(i, kSpalten[i].breite);
    DBBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Each key in the formula editor evaluates the text again and shows the result's message on
    // the formula column.
    DBBGrid1->OnEditorTaste = [this](const QString& feld, const QString& text) {
        if (feld == kZeile) formelPruefen(text);
    };
    // The formula editor gets the formula menu; any other editor gets Qt's standard edit menu,
    // which is deleted once it closes.
    DBBGrid1->OnEditorMenue = [this](QLineEdit* e, const QPoint& pos) {
        if (e->property("feld").toString() == kZeile) formelMenue(e, pos);
        else if (QMenu* m = e->createStandardContextMenu()) {
            m->exec(e->mapToGlobal(pos));
            delete m;
        }
    };
    DBBGrid1->OnNotizKnopf = [this] { messung::Ausfuehren([this] { NotizClick(); }); };
    DBBGrid1->OnZellKlick = [this] { DBBGrid1->setSpaltenTitel(FormelSpalte(), kFormel); };
    connect(DBBGrid1, &QAbstractItemView::doubleClicked, this, [this] { messung::Ausfuehren([this] { ZoomClick(); }); });
    lay->addWidget(DBBGrid1, 1);
    return rechts;
}

// The bar holds the command buttons, then the exclusive F2/F3/F4 group that shows which area has
// the focus (F4 checked at start), then Beenden after a stretch.
QWidget* TBerechnungForm::leisteBauen() {
    auto* leiste = new QWidget(this);
    leiste->setObjectName(QStringLiteral("ControlBar1"));
    leiste->setFixedHeight(32);
    leiste->setStyleSheet(QStringLiteral("#ControlBar1 { background: #DFEEDF; }"));
    auto* lay = new QHBoxLayout(leiste);
    lay->setContentsMargins(4, 2, 4, 2);
    PanelBearbeiten = new QWidget(leiste);
    PanelBearbeiten->setObjectName(QStringLiteral("PanelBearbeiten"));
    auto* pl = new QHBoxLayout(PanelBearbeiten);
    pl->setContentsMargins(0, 0, 0, 0);
    auto knopf = [this, pl](const char* name, const QString& text, const QString& hinweis) {
        auto* b = new QToolButton(PanelBearbeiten);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hinweis);
        b->setAutoRaise(false);
        b->setMinimumWidth(90);
        pl->addWidget(b);
        return b;
    };
    SpeedButtonPosition = knopf("SpeedButtonPosition", QStringLiteral("&Position (F6)"),
                                QStringLiteral("Position aus Projekt anfügen. (F6-Taste) "));
    SpeedButtonSelBlattRaum = knopf("SpeedButtonSelBlattRaum", QStringLiteral("&Sel. Blatt/Raum (F9)"),
                                    QStringLiteral("Blatt oder Raum der Aufmaßposition zuordnen. (F9-Taste)"));
    SpeedButtonBearbeiten =
        knopf("SpeedButtonBearbeiten", QStringLiteral("&Bearbeiten"), QStringLiteral("Bearbeiten der Aufmaßpositionen. "));
    SpeedButtonNachtrag = knopf("SpeedButtonNachtrag", QStringLiteral("&Nachtrag (F8)"),
                                QStringLiteral("Erzeugen einer Nachtragsposition (F8-Taste)"));
    SpeedButtonExplorer = knopf("SpeedButtonExplorer", QStringLiteral("E&xplorer (F10)"),
                                QStringLiteral("Baumansicht der Positionen (F10-Taste)"));
    pl->addSpacing(12);
    auto* eing = new QLabel(QStringLiteral("Eing.fenster:"), PanelBearbeiten);
    pl->addWidget(eing);
    m_eingabe = new QButtonGroup(this);
    m_eingabe->setExclusive(true);
    auto taste = [this, pl](const char* name, const QString& text) {
        auto* b = new QToolButton(PanelBearbeiten);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setCheckable(true);
        b->setFixedWidth(30);
        m_eingabe->addButton(b);
        pl->addWidget(b);
        return b;
    };
    SpeedButton2 = taste("SpeedButton2", QStringLiteral("F2"));
    SpeedButton3 = taste("SpeedButton3", QStringLiteral("F3"));
    SpeedButton4 = taste("SpeedButton4", QStringLiteral("F4"));
    SpeedButton4->setChecked(true);
    pl->addStretch();
    SpeedButtonBeenden = knopf("SpeedButtonBeenden", QStringLiteral("B&eenden"), QStringLiteral("Berechnungen beenden"));
    lay->addWidget(PanelBearbeiten, 1);

    // Connects a button to a member function, run through messung::Ausfuehren like the other
    // commands of this window.
    auto klick = [this](QToolButton* b, void (TBerechnungForm::*f)()) {
        connect(b, &QToolButton::clicked, this, [this, f] { messung::Ausfuehren([this, f] { (this->*f)(); }); });
    };
    klick(SpeedButtonPosition, &TBerechnungForm::SpeedButtonPositionClick);
    klick(SpeedButtonSelBlattRaum, &TBerechnungForm::SpeedButtonSelBlattRaumClick);
    klick(SpeedButtonBearbeiten, &TBerechnungForm::SpeedButtonBearbeitenClick);
    klick(SpeedButtonNachtrag, &TBerechnungForm::SpeedButtonNachtragClick);
    klick(SpeedButtonExplorer, &TBerechnungForm::SpeedButtonExplorerClick);
    klick(SpeedButtonBeenden, &TBerechnungForm::SpeedButtonBeendenClick);
    klick(SpeedButton2, &TBerechnungForm::FocusListe);
    klick(SpeedButton3, &TBerechnungForm::FocusPanel);
    klick(SpeedButton4, &TBerechnungForm::FocusGrid);
    return leiste;
}

// Every action is stored in m_befehle under its object name, which is how befehl() and
// befehleAktualisieren find it. A null member pointer leaves the connection to the caller, or
// leaves the action with none.
void TBerechnungForm::menuesBauen() {
    auto aktion = [this](QMenu* menue, const char* name, const QString& text, void (TBerechnungForm::*f)()) {
        QAction* a = menue->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (f) connect(a, &QAction::triggered, this, [this, f] { messung::Ausfuehren([this, f] { (this->*f)(); }); });
        m_befehle.insert(a->objectName(), a);
        return a;
    };
    PopupMenuBlatt = new QMenu(this);
    PopupMenuBlatt->setObjectName(QStringLiteral("PopupMenuBlatt"));
    // The edit entries call oeffnen with a std::function member, which the member-pointer helper
    // cannot take, so they are connected here.
    connect(aktion(PopupMenuBlatt, "BearbeitenBlatt1", QStringLiteral("Bearbeiten (F5)"), nullptr), &QAction::triggered, this,
            [this] { messung::Ausfuehren([this] { oeffnen(BlattFormOeffnen, false); }); });
    PopupMenuRaum = new QMenu(this);
    PopupMenuRaum->setObjectName(QStringLiteral("PopupMenuRaum"));
    connect(aktion(PopupMenuRaum, "BearbeitenRaum1", QStringLiteral("Bearbeiten (F7)"), nullptr), &QAction::triggered, this,
            [this] { messung::Ausfuehren([this] { oeffnen(RaumFormOeffnen, false); }); });

    PopupMenuPanel = new QMenu(this);
    PopupMenuPanel->setObjectName(QStringLiteral("PopupMenuPanel"));
    aktion(PopupMenuPanel, "PositionUebernehmen1", QStringLiteral("Position übernehmen"),
           &TBerechnungForm::SpeedButtonPositionClick);
    aktion(PopupMenuPanel, "Bearbeiten2", QStringLiteral("Bearbeiten"), &TBerechnungForm::SpeedButtonBearbeitenClick);
    aktion(PopupMenuPanel, "BlattRaumZuordnen1", QStringLiteral("Blatt/Raum zuordnen"),
           &TBerechnungForm::SpeedButtonSelBlattRaumClick);
    aktion(PopupMenuPanel, "Explorer1", QStringLiteral("Explorer"), &TBerechnungForm::SpeedButtonExplorerClick);

    PopupMenuGrid = new QMenu(this);
    PopupMenuGrid->setObjectName(QStringLiteral("PopupMenuGrid"));
    aktion(PopupMenuGrid, "Zoom1", QStringLiteral("Zoom"), &TBerechnungForm::ZoomClick);
    // The view submenu's actions are checkable and named "Ansicht" + view name; AnsichtSetzen
    // keeps only the current one checked.
    QMenu* ansicht = PopupMenuGrid->addMenu(QStringLiteral("Ansicht Tabelle"));
    ansicht->menuAction()->setObjectName(QStringLiteral("AnsichtTabelle1"));
    for (const QString& n : kAnsichten) {
        QAction* a = ansicht->addAction(n);
        a->setObjectName(QStringLiteral("Ansicht") + n);
        a->setCheckable(true);
        m_befehle.insert(a->objectName(), a);
        connect(a, &QAction::triggered, this, [this, n] { messung::Ausfuehren([this, n] { AnsichtSetzen(n); }); });
    }
    aktion(PopupMenuGrid, "Zeilennummernaendern1", QStringLiteral("Zeilennummern ändern"),
           &TBerechnungForm::ZeilennummernAendernClick);
    aktion(PopupMenuGrid, "Speichern1", QStringLiteral("Speichern     (F11)"), &TBerechnungForm::SpeichernClick);
    aktion(PopupMenuGrid, "Kopieren1", QStringLiteral("Kopieren"), &TBerechnungForm::KopierenClick);
    aktion(PopupMenuGrid, "Anfuegen1", QStringLiteral("Anfügen"), &TBerechnungForm::AnfuegenClick);
    aktion(PopupMenuGrid, "Einfuegen1", QStringLiteral("Einfügen"), &TBerechnungForm::EinfuegenClick);
    QMenu* loeschen = PopupMenuGrid->addMenu(QStringLiteral("Löschen"));
    loeschen->menuAction()->setObjectName(QStringLiteral("Loeschen1"));
    // "Nein" has no handler, so choosing it just closes the menu; only "Ja" deletes lines.
    aktion(loeschen, "Nein1", QStringLiteral("Nein"), nullptr);
    aktion(loeschen, "Ja1", QStringLiteral("Ja"), &TBerechnungForm::LoeschenJaClick);

    PopupMenuFormel = new QMenu(this);
    PopupMenuFormel->setObjectName(QStringLiteral("PopupMenuFormel"));
    QMenu* formeln = PopupMenuFormel->addMenu(QStringLiteral("Formeln/Konstanten"));
    formeln->menuAction()->setObjectName(QStringLiteral("FormelnKonstanten1"));
    aktion(formeln, "Pi1", QStringLiteral("Die Zahl Pi (3,142)"), &TBerechnungForm::PiClick);
    QAction* dreieck = aktion(formeln, "RechtwinkligesDreieck1", QStringLiteral("Rechtwinkliges Dreieck"), nullptr);
    connect(dreieck, &QAction::triggered, this, [this] { messung::Ausfuehren([this] { oeffnen(DreieckOeffnen, false); }); });

    // For scroll areas the requested position is in viewport coordinates, so it is mapped to the
    // screen from the viewport.
    auto zeigen = [this](QWidget* w, QMenu* m) {
        connect(w, &QWidget::customContextMenuRequested, this, [w, m](const QPoint& pos) {
            QWidget* ort = qobject_cast<QAbstractScrollArea*>(w) ? static_cast<QAbstractScrollArea*>(w)->viewport() : w;
            m->popup(ort->mapToGlobal(pos));
        });
    };
    zeigen(DBGridBlatt, PopupMenuBlatt);
    zeigen(DBGridRaum, PopupMenuRaum);
    zeigen(DBCtrlGrid1, PopupMenuPanel);
    zeigen(DBBGrid1, PopupMenuGrid);
}

// F5 and F7 open the sheet and room forms; F12 swaps the mode and puts the focus on the list of
// the new mode.
void TBerechnungForm::tastenBauen() {
    const auto taste = [this](int key, const std::function<void()>& f) { messung::FensterTaste(this, key, f); };
    taste(Qt::Key_F2, [this] { FocusListe(); });
    taste(Qt::Key_F3, [this] { FocusPanel(); });
    taste(Qt::Key_F4, [this] { FocusGrid(); });
    taste(Qt::Key_F5, [this] { oeffnen(BlattFormOeffnen, false); });
    taste(Qt::Key_F6, [this] { SpeedButtonPositionClick(); });
    taste(Qt::Key_F7, [this] { oeffnen(RaumFormOeffnen, false); });
    taste(Qt::Key_F8, [this] { SpeedButtonNachtragClick(); });
    taste(Qt::Key_F9, [this] { SpeedButtonSelBlattRaumClick(); });
    taste(Qt::Key_F10, [this] { SpeedButtonExplorerClick(); });
    taste(Qt::Key_F11, [this] { SpeichernClick(); });
    taste(Qt::Key_F12, [this] {
        ModusWechseln(m_itemIndex == 0 ? 1 : 0);
        FocusListe();
    });
    taste(Qt::Key_Escape, [this] { EscClick(); });
}

// Gives null for an object name that was never registered.
QAction* TBerechnungForm::befehl(const QString& objectName) const { return m_befehle.value(objectName); }

// A command is enabled exactly while its opener is set. Sel. Blatt/Raum needs both selection
// openers; Kopieren, Anfügen and Einfügen need the copy buffer.
void TBerechnungForm::befehleAktualisieren() {
    SpeedButtonPosition->setEnabled(bool(PosWahlOeffnen));
    m_befehle.value(QStringLiteral("PositionUebernehmen1"))->setEnabled(bool(PosWahlOeffnen));
    SpeedButtonSelBlattRaum->setEnabled(bool(RaumWahlOeffnen) && bool(BlattWahlOeffnen));
    m_befehle.value(QStringLiteral("BlattRaumZuordnen1"))->setEnabled(SpeedButtonSelBlattRaum->isEnabled());
    SpeedButtonBearbeiten->setEnabled(bool(RavezuzPosFormOeffnen));
    SpeedButtonNachtrag->setEnabled(bool(RavezuzPosFormOeffnen));
    m_befehle.value(QStringLiteral("Bearbeiten2"))->setEnabled(bool(RavezuzPosFormOeffnen));
    SpeedButtonExplorer->setEnabled(bool(ExplorerOeffnen));
    m_befehle.value(QStringLiteral("Explorer1"))->setEnabled(bool(ExplorerOeffnen));
    m_befehle.value(QStringLiteral("Zoom1"))->setEnabled(bool(ZoomOeffnen));
    m_befehle.value(QStringLiteral("RechtwinkligesDreieck1"))->setEnabled(bool(DreieckOeffnen));
    m_befehle.value(QStringLiteral("BearbeitenBlatt1"))->setEnabled(bool(BlattFormOeffnen));
    m_befehle.value(QStringLiteral("BearbeitenRaum1"))->setEnabled(bool(RaumFormOeffnen));
    const bool puffer = Kopie != nullptr;
    for (const char* n : {"Kopieren1", "Anfuegen1", "Einfuegen1"}) m_befehle.value(QLatin1String(n))->setEnabled(puffer);
}

// Return or Enter walks forward: from either list to the positions panel, from the panel to the
// line grid, and the key is consumed. Every other key, and Return elsewhere, goes on as usual.
bool TBerechnungForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (watched == DBGridBlatt || watched == DBGridRaum) {
                FocusPanel();
                return true;
            }
            if (watched == DBCtrlGrid1) {
                FocusGrid();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Showing, modes and views ----------------------------------------------------------------

void TBerechnungForm::showEvent(QShowEvent* event) {
    // Spontaneous show events, such as restoring the window from minimized, are skipped, so
    // FormShow runs only when the program itself shows the window.
    QWidget::showEvent(event);
    if (!event->spontaneous()) messung::Ausfuehren([this] { FormShow(); });
}

// Any earlier zoom and calculator windows are deleted and replaced. The calculator's target 0
// writes into this window's formula, 1 into the zoom window's line and 2 into its formula; targets
// 1 and 2 and the zoom's opener test their captured window before using it.
void TBerechnungForm::FormShow() {
    // A zoom window of its own for each showing.
    delete m_zoom;
    m_zoom = new TBerechnungZeileForm(this, dm);
    m_zoom->Kopie = Kopie;
    // The global zoom pointer follows the new window.
    BerechnungZeileForm = m_zoom;
    delete m_dreieck;
    m_dreieck = new TDreieckForm(this);
    m_dreieck->setZiel(0, [this](const QString& wert) { FormelEinfuegen(wert); });
    m_dreieck->setZiel(1, [zoom = m_zoom](const QString& wert) {
        if (zoom) zoom->InZeileEinfuegen(wert);
    });
    m_dreieck->setZiel(2, [zoom = m_zoom](const QString& wert) {
        if (zoom) zoom->InFormelEinfuegen(wert);
    });
    m_zoom->DreieckOeffnen = [dreieck = m_dreieck](int zielFeld) {
        if (!dreieck) return;
        dreieck->ZielFeld = zielFeld;
        dreieck->show();
        dreieck->raise();
    };
    // Both are refreshed after the openers are wired, since each enables its commands by them.
    m_zoom->befehleAktualisieren();
    befehleAktualisieren();
    // Always in sheet mode; the relations of the mode are set again.
    if (m_itemIndex != 0) ModusWechseln(0);
    relationenUmschalten(m_itemIndex);
    // Unless maximized, the window takes the stored size each time it is shown.
    if (!isMaximized()) resize(IniDaten.FensterRavezuzBreite, IniDaten.FensterRavezuzHoehe);
    DBCtrlGrid1->setEnabled(true);
    // Height for the stored number of rows, at least one, at 36 px each plus the frame. Five rows
    // with a 1-pixel frame give 5·36 + 2 = 182.
    DBCtrlGrid1->setFixedHeight(36 * std::max(1, int(IniDaten.FensterRavezuzZeilen)) + 2 * DBCtrlGrid1->frameWidth());
    // Einzelmenge is set first, so a stored view name outside kAnsichten leaves Einzelmenge in
    // place.
    AnsichtSetzen(QStringLiteral("Einzelmenge"));
    if (kAnsichten.contains(IniDaten.AnsichtTabelle)) AnsichtSetzen(IniDaten.AnsichtTabelle);
    lookupListenNeu();
    DBCtrlGrid1->viewport()->update();
}

void TBerechnungForm::lookupListenNeu() {
    // The lookup texts of the positions follow the two lists by themselves.
    for (data::DataSet* q : {static_cast<data::DataSet*>(dm->QBlatt), static_cast<data::DataSet*>(dm->QRaum)}) {
        q->close();
        q->open();
    }
}

// All three relations are cleared first. In sheet mode the sheets follow the project, the
// positions the current sheet and the rooms the current position; room mode swaps the roles of
// sheet and room.
void TBerechnungForm::relationenSetzen(int itemIndex) {
    dm->Clear_Rel_TabBlatt();
    dm->Clear_Rel_TabRavezuzPos();
    dm->Clear_Rel_TabRaum();
    if (itemIndex == 0) {
        dm->Rel_TabBlatt_TabProjekt();
        dm->Rel_TabRavezuzPos_TabBlatt();
        dm->Rel_TabRaum_TabRavezuzPos();
    } else {
        dm->Rel_TabRaum_TabProjekt();
        dm->Rel_TabRavezuzPos_TabRaum();
        dm->Rel_TabBlatt_TabRavezuzPos();
    }
}

void TBerechnungForm::relationenUmschalten(int itemIndex) {
    // The three tables are switched closed: a cleared relation on an open
    // table would read the whole table (every position of the database)
    // just to be narrowed again by the next step. They open again master
    // first, in the new relations.
    const QList<data::DataSet*> folge = itemIndex == 0
                                            ? QList<data::DataSet*>{dm->TabBlatt, dm->TabRavezuzPos, dm->TabRaum}
                                            : QList<data::DataSet*>{dm->TabRaum, dm->TabRavezuzPos, dm->TabBlatt};
    // Only tables that were open are closed and reopened; a closed table stays closed.
    QList<data::DataSet*> offen;
    for (data::DataSet* t : folge)
        if (t->isActive()) offen << t;
    // Closed in reverse order, detail first.
    for (auto it = offen.rbegin(); it != offen.rend(); ++it) (*it)->close();
    // If setting the relations fails, the tables are reopened as far as possible, errors while
    // reopening are dropped, and the first error is thrown again.
    try {
        relationenSetzen(itemIndex);
    } catch (...) {
        for (data::DataSet* t : offen) {
            try {
                t->open();
            } catch (const data::DbError&) {
                // The first error is the one shown.
            }
        }
        throw;
    }
    for (data::DataSet* t : offen) t->open();
}

void TBerechnungForm::ModusWechseln(int itemIndex) {
    // An index other than 0 or 1 is ignored.
    if (itemIndex < 0 || itemIndex > 1) return;
    m_itemIndex = itemIndex;
    NxOutlookBar1->setProperty("ItemIndex", itemIndex);
    (itemIndex == 0 ? OutlookBlatt : OutlookRaum)->setChecked(true);
    NxPageControl1->setCurrentIndex(itemIndex);
    NxHeaderPanel1->setText(itemIndex == 0 ? QStringLiteral("Aufmaßblatt") : QStringLiteral("Raum"));
    // The current line is saved and its marks cleared before the relations move the grid to other
    // records.
    DBBGrid1->zeileSpeichern();
    DBBGrid1->MarkierungenLoeschen();
    // While hidden only the controls change; FormShow sets the relations when the window is shown.
    if (!isVisible()) return;
    // The three bound areas repaint once, at the end.
    const QList<data::DataSet*> tabellen = {dm->TabRavezuzPos, dm->TabBlatt, dm->TabRaum};
    // Controls are switched back on in both the success and the failure path, so a failed switch
    // does not leave the views frozen.
    for (data::DataSet* t : tabellen) t->disableControls();
    try {
        relationenUmschalten(itemIndex);
        lookupListenNeu();
    } catch (...) {
        for (data::DataSet* t : tabellen) t->enableControls();
        throw;
    }
    for (data::DataSet* t : tabellen) t->enableControls();
}

void TBerechnungForm::AnsichtSetzen(const QString& name) {
    // An unknown name changes nothing.
    if (!kAnsichten.contains(name)) return;
    m_ansicht = name;
    const QList<int> aus = verborgen(name);
    for (int i = 0; i < int(std::size(kSpalten)); ++i)
        DBBGrid1->setSpalteSichtbar(QLatin1String(kSpalten[i].feld), !aus.contains(i));
    for (const QString& n : kAnsichten)
        if (QAction* a = m_befehle.value(QStringLiteral("Ansicht") + n)) a->setChecked(n == name);
}

// Column index of the formula field among the grid's current fields.
int TBerechnungForm::FormelSpalte() const { return SpaltenIndex(DBBGrid1->SpaltenFelder(), kZeile); }

QString TBerechnungForm::FormelTitel() const { return DBBGrid1->spaltenTitel(FormelSpalte()); }

// --- Focus -------------------------------------------------------------------------------

void TBerechnungForm::fokusGeaendert(QWidget* alt, QWidget* neu) {
    // Only moves inside this window count: a pop-up menu, a message or a
    // dialog taking the focus is no leaving, coming back from it no entering.
    if (!alt || !neu || alt->window() != this || neu->window() != this) return;
    // The F2/F3 buttons follow the focus into the list stack or the panel; F4 is checked in
    // gridBetreten.
    if (enthaelt(NxPageControl1, neu)) SpeedButton2->setChecked(true);
    else if (enthaelt(DBCtrlGrid1, neu)) SpeedButton3->setChecked(true);
    // Entering and leaving are decided by whether the old and new focus widgets lie inside the
    // grid.
    const bool warImGrid = enthaelt(DBBGrid1, alt), istImGrid = enthaelt(DBBGrid1, neu);
    if (istImGrid && !warImGrid) messung::Ausfuehren([this] { gridBetreten(); });
    else if (warImGrid && !istImGrid) messung::Ausfuehren([this] { gridVerlassen(); });
}

// The counter lets EscClick tell whether a focus move has already run this step.
void TBerechnungForm::gridBetreten() {
    ++m_betreten;
    // With no positions the grid is refused: the message is shown and the focus goes to the panel.
    // Because the focus moves from the grid to a widget outside it, that next focus notice runs
    // gridVerlassen.
    if (dm->TabRavezuzPos->isEmpty()) {
        dialogs::information(QStringLiteral("Bitte zuerst mindestens eine Position übernehmen !!!"));
        FocusPanel();
        return;
    }
    DBBGrid1->setSpaltenTitel(FormelSpalte(), kFormel);
    SpeedButton4->setChecked(true);
}

void TBerechnungForm::gridVerlassen() {
    // Saves the current line and clears its marks on every move out of the grid.
    DBBGrid1->zeileSpeichern();
    DBBGrid1->MarkierungenLoeschen();
    DBBGrid1->setSpaltenTitel(FormelSpalte(), kFormel);
}

// The focus goes to the list of the current mode: sheets in mode 0, rooms otherwise.
void TBerechnungForm::FocusListe() { (m_itemIndex == 0 ? DBGridBlatt : DBGridRaum)->setFocus(Qt::OtherFocusReason); }
void TBerechnungForm::FocusPanel() { DBCtrlGrid1->setFocus(Qt::OtherFocusReason); }
void TBerechnungForm::FocusGrid() { DBBGrid1->setFocus(Qt::OtherFocusReason); }

// --- Formula ----------------------------------------------------------------------------

void TBerechnungForm::formelPruefen(const QString& text) {
    QString meldung;
    FormelBerechnen(text, meldung);
    DBBGrid1->setSpaltenMeldung(FormelSpalte(), meldung);
}

void TBerechnungForm::formelMenue(QLineEdit* editor, const QPoint& pos) { PopupMenuFormel->popup(editor->mapToGlobal(pos)); }

// Inserts the same value as the menu text, with a decimal comma.
void TBerechnungForm::PiClick() { FormelEinfuegen(QStringLiteral("3,142")); }

// The new formula is checked only when messung::InFormelEinfuegen yields one; otherwise nothing
// follows.
void TBerechnungForm::FormelEinfuegen(const QString& wert) {
    if (const auto formel = messung::InFormelEinfuegen(*dm, *DBBGrid1, wert)) formelPruefen(*formel);
}

// --- Commands ------------------------------------------------------------------------------

void TBerechnungForm::oeffnen(const std::function<void()>& oeffner, bool markenLoeschen) {
    if (!oeffner) return;
    if (markenLoeschen) DBBGrid1->MarkierungenLoeschen();
    oeffner();
}

void TBerechnungForm::SpeedButtonPositionClick() { oeffnen(PosWahlOeffnen, true); }

// Refused while no positions exist. In sheet mode it picks a room for the position, in room mode a
// sheet.
void TBerechnungForm::SpeedButtonSelBlattRaumClick() {
    if (!RaumWahlOeffnen || !BlattWahlOeffnen) return;
    if (dm->TabRavezuzPos->isEmpty()) {
        dialogs::information(QStringLiteral("Bitte erst Positionen in das Aufmaßblatt übernehmen!"));
        return;
    }
    oeffnen(m_itemIndex == 0 ? RaumWahlOeffnen : BlattWahlOeffnen, true);
}

// Opens the position form with nachtragNeu 0.
void TBerechnungForm::SpeedButtonBearbeitenClick() {
    if (!RavezuzPosFormOeffnen) return;
    DBBGrid1->MarkierungenLoeschen();
    RavezuzPosFormOeffnen(0);
}

// The same form with nachtragNeu 1.
void TBerechnungForm::SpeedButtonNachtragClick() {
    if (!RavezuzPosFormOeffnen) return;
    DBBGrid1->MarkierungenLoeschen();
    RavezuzPosFormOeffnen(1);
}

void TBerechnungForm::SpeedButtonExplorerClick() { oeffnen(ExplorerOeffnen, true); }

void TBerechnungForm::ZoomClick() { oeffnen(ZoomOeffnen, true); }

TBerechnungZeileForm* TBerechnungForm::Zoom() const { return m_zoom; }
TDreieckForm* TBerechnungForm::Dreieck() const { return m_dreieck; }

// Follows the stored preference: maximized, or normal at the stored size, then centred.
void TBerechnungForm::Zeigen() {
    if (IniDaten.AnsichtRavezuz) {
        showMaximized();
    } else {
        showNormal();
        resize(IniDaten.FensterRavezuzBreite, IniDaten.FensterRavezuzHoehe);
        FensterZentrieren(this);  // a stored size larger than the screen shrinks to it
    }
    raise();
    activateWindow();
}

// Does nothing before FormShow has created the zoom window; otherwise it is maximized or centred
// by the stored preference.
void TBerechnungForm::zoomZeigen() {
    if (!m_zoom) return;
    if (IniDaten.AnsichtBerechZeile) {
        m_zoom->showMaximized();
    } else {
        m_zoom->showNormal();
        FensterZentrieren(m_zoom);
    }
    m_zoom->raise();
    m_zoom->activateWindow();
}

void TBerechnungForm::SpeedButtonBeendenClick() { close(); }

// Saves the line, makes sure the grid has been entered, then closes.
void TBerechnungForm::EscClick() {
    DBBGrid1->zeileSpeichern();
    if (!DBBGrid1->hasFocus()) {
        // Entering the grid runs through the focus move; without one (the
        // window is not active) it runs here.
        const int vorher = m_betreten;
        FocusGrid();
        // When the counter has not moved, no focus notice ran the grid step, so it runs here
        // directly.
        if (m_betreten == vorher) gridBetreten();
    }
    close();
}

// The renumbering goes through UmNumOeffnen, so a cancelled dialog reaches the command as false.
void TBerechnungForm::ZeilennummernAendernClick() { messung::ZeilennummernAendern(this, *dm, UmNumOeffnen); }

void TBerechnungForm::SpeichernClick() { DBBGrid1->zeileSpeichern(); }

void TBerechnungForm::KopierenClick() {
    if (Kopie) Kopie->Kopieren(*DBBGrid1);
}

void TBerechnungForm::AnfuegenClick() {
    if (Kopie) Kopie->Anfuegen();
}

// The copy buffer gets the renumbering opener just before pasting.
void TBerechnungForm::EinfuegenClick() {
    if (!Kopie) return;
    Kopie->UmNumOeffnen = UmNumOeffnen;
    Kopie->Einfuegen();
}

// Deletes the marked lines through messung::ZeilenLoeschen.
void TBerechnungForm::LoeschenJaClick() { messung::ZeilenLoeschen(*dm, *DBBGrid1); }

void TBerechnungForm::NotizClick() {
    if (NotizOeffnen) NotizOeffnen();
}

// --- Closing ---------------------------------------------------------------------------------

void TBerechnungForm::closeEvent(QCloseEvent* event) {
    // A line that cannot be saved keeps the window open with the message.
    const bool ok = messung::Ausfuehren([this] {
        DBBGrid1->zeileSpeichern();
        dm->TabBerechnung->checkBrowseMode();
    });
    // A false result from messung::Ausfuehren means the save failed, so the close is refused.
    if (!ok) {
        event->ignore();
        return;
    }
    // The marks are cleared only once the close is going ahead.
    DBBGrid1->MarkierungenLoeschen();
    // The zoom window goes with this window (its line was saved above).
    if (m_zoom) {
        m_zoom->hide();
        delete m_zoom;
    }
    // The calculator is closed and deleted as well; the next FormShow creates a new one.
    if (m_dreieck) {
        m_dreieck->close();
        delete m_dreieck;
    }
    // Every way of closing gives the main window its project-wide lists back.
    messung::Ausfuehren([this] {
        dm->Rel_TabRavezuzPos_TabProjekt();
        dm->ProjektlistenVerknuepfen();
    });
    // The window closes even if restoring the relations failed, because that call's result is not
    // checked.
    event->accept();
}
