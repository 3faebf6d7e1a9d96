/*
 * Builds and drives the main project window. It has a header to show or search the project, a
 * scrolling panel of bound project fields, tabs of detail grids, and a bottom panel with the
 * project list and button rows. Every button and menu item is a QAction kept in a TBefehlsTabelle.
 * ansichtZeigen switches among the start, search, open, editing and delete views. Opening,
 * editing, saving, deleting and summing take, release or forget the project's lock through
 * m_sperre, and sperreGeschrieben then brings dm->OffenesProjekt and the project table up to date.
 * ProjektAnkoppeln binds fields and grids to the data module; ProjektAbkoppeln undoes it.
 */
#include "frame/ravezuzform.h"

#include "core/formel.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "core/projektregeln.h"
#include "core/projektsperre.h"
#include "core/tools.h"
#include "frame/aboutbox.h"
#include "frame/befehlstabelle.h"
#include "frame/dbbgrid.h"
#include "frame/hilfehook.h"
#include "frame/tools.h"
#include "platform/data/datasetmodel.h"
#include "platform/data/fieldbinding.h"
#include "platform/dialogs/dialogs.h"
#include "platform/help/help.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <utility>

// Points at the live window. It is set near the end of construction and cleared in the destructor
// only while it still points to this instance.
TRavezuzForm* RavezuzForm = nullptr;

namespace {

// Header colours: blue outside the search and yellow while searching (see kopfFarbe). White is the
// field background in most views, light red marks the fields in the delete view, and kStreifen is
// the alternate row colour of every tab grid.
const QColor kBlau(0, 0, 255);
const QColor kGelb(255, 255, 0);
const QColor kWeiss(255, 255, 255);
const QColor kHellrot(255, 128, 128);
const QColor kStreifen(236, 255, 236);

// Changes one colour role in all colour groups of a copy of the widget's palette and sets that
// copy back, so the widget's other roles stay as they were.
void farbeSetzen(QWidget* w, QPalette::ColorRole rolle, const QColor& farbe) {
    QPalette p = w->palette();
    p.setColor(QPalette::All, rolle, farbe);
    w->setPalette(p);
}

}  // namespace

// --- Building -------------------------------------------------------------------------

TRavezuzForm::TRavezuzForm(TDatenModul* datenModul, QWidget* parent)
    : QMainWindow(parent), dm(datenModul),
      m_sperre(std::make_unique<TProjektSperre>([datenModul]() -> data::Connection& { return datenModul->Verbindung(); })) {
    setObjectName(QStringLiteral("RavezuzForm"));
    setWindowTitle(QStringLiteral("Aufmaß"));
    setMinimumSize(633, 480);
    // Help context 1000 is also the topic Hilfe2Click shows. F1 in this window opens it unless the
    // focused widget sits in a window that sets a context of its own.
    HilfeKontextSetzen(this, 1000);
    CalcExpress1 = new TCalcExpress(this);
    CalcExpress1->setObjectName(QStringLiteral("CalcExpress1"));
    CalcExpress1->setFormula(QStringLiteral("0"));
    SetCalcExpress1(CalcExpress1);  // the formula check evaluates on this one
    // The order matters. The command table must exist before aufbauen, because menueAufbauen
    // registers every action in it. RavezuzForm is set before FormCreate, which installs the help
    // hook and the application filter.
    m_befehle = new TBefehlsTabelle(this);
    aufbauen();
    RavezuzForm = this;
    FormCreate();
}

TRavezuzForm::~TRavezuzForm() {
    // The application-wide filter goes first, so eventFilter is no longer called while the members
    // it reads are being torn down. After that, bindings and grid sources are dropped.
    qApp->removeEventFilter(this);
    ProjektAbkoppeln();
    if (RavezuzForm == this) RavezuzForm = nullptr;
}

void TRavezuzForm::aufbauen() {
    auto* zentral = new QWidget(this);
    auto* v = new QVBoxLayout(zentral);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    Panel1 = new QFrame(zentral);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    kopfAufbauen(Panel1);
    v->addWidget(Panel1);

    // The vertical splitter holds the fields and tabs above Panel5, which holds the project list
    // and the button bar. panel5Hoehe sets the sizes of its two halves.
    m_splitterUnten = new QSplitter(Qt::Vertical, zentral);
    auto* oben = new QSplitter(Qt::Horizontal, m_splitterUnten);
    // The left panel scrolls when the window is low, so that its height does
    // not keep the search list from its own.
    auto* links = new QScrollArea(oben);
    links->setObjectName(QStringLiteral("ScrollBoxLinks"));
    links->setFrameShape(QFrame::NoFrame);
    // Only a frame around the fields: no Tab stop of its own, which the user
    // could not see.
    links->setFocusPolicy(Qt::NoFocus);
    links->setWidgetResizable(true);
    links->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    links->setWidget(linksAufbauen());
    // The minimum width is Panel4's preferred width plus a vertical scroll bar's width. The fields
    // therefore fit beside the scroll bar without the horizontal bar, which is switched off.
    links->setMinimumWidth(Panel4->sizeHint().width() + links->verticalScrollBar()->sizeHint().width());
    oben->addWidget(links);
    oben->addWidget(tabsAufbauen());
    // Only the tabs widen when the window grows; the field panel keeps its width.
    oben->setStretchFactor(1, 1);
    // Wide enough for most of a subject line.
    oben->setSizes({300, 600});
    m_splitterUnten->addWidget(oben);
    m_splitterUnten->addWidget(untenAufbauen());
    // Extra height goes to the upper half. Neither half can be dragged away completely.
    m_splitterUnten->setStretchFactor(0, 1);
    m_splitterUnten->setChildrenCollapsible(false);
    v->addWidget(m_splitterUnten, 1);
    setCentralWidget(zentral);

    menueAufbauen();


    // The lock label follows the data module's signal directly. sperreAnzeigen also sets it from
    // the current row's lock field.
    connect(dm, &TDatenModul::SperreGeaendert, LabelLock, &QLabel::setVisible);
}

// The header is two columns of labels above two pairs of edits that share the same grid cells.
// suchModus shows either the bound pair or the search pair, never both at once.
void TRavezuzForm::kopfAufbauen(QWidget* p) {
    auto* g = new QGridLayout(p);
    // Every header label is collected in m_kopfLabels, so kopfFarbe can recolour them all when the
    // header switches between blue and yellow.
    auto label = [&](const QString& name, const QString& text) {
        auto* l = new QLabel(text, p);
        l->setObjectName(name);
        m_kopfLabels << l;
        return l;
    };
    auto edit = [&](const QString& name, bool fett) {
        auto* e = new QLineEdit(p);
        e->setObjectName(name);
        if (fett) {
            QFont f = e->font();
            f.setBold(true);
            e->setFont(f);
        }
        return e;
    };
    g->addWidget(label(QStringLiteral("Label1"), QStringLiteral("Projektnummer")), 0, 0);
    g->addWidget(label(QStringLiteral("Label2"), QStringLiteral("Suchbegriff")), 0, 1);
    DBEditProjektnummer = edit(QStringLiteral("DBEditProjektnummer"), true);
    DBEditSuchbegriff = edit(QStringLiteral("DBEditSuchbegriff"), true);
    EditProjektnummer = edit(QStringLiteral("EditProjektnummer"), false);
    EditSuchbegriff = edit(QStringLiteral("EditSuchbegriff"), false);
    // Each bound edit and its search edit are placed in the same cell. Only the one made visible
    // by suchModus is seen.
    g->addWidget(DBEditProjektnummer, 1, 0);
    g->addWidget(EditProjektnummer, 1, 0);
    g->addWidget(DBEditSuchbegriff, 1, 1);
    g->addWidget(EditSuchbegriff, 1, 1);
    g->setColumnStretch(1, 1);
    LabelLock = new QLabel(QStringLiteral("GESPERRT"), p);
    LabelLock->setObjectName(QStringLiteral("LabelLock"));
    LabelLock->setAutoFillBackground(true);
    LabelLock->setStyleSheet(QStringLiteral("color: white; background-color: red; font-weight: bold; padding: 4px;"));
    LabelLock->hide();
    // The lock label spans both header rows in a third column.
    g->addWidget(LabelLock, 0, 2, 2, 1);
    // Both bound header edits join m_kopfFelder with their field names. ProjektAnkoppeln binds
    // them together with the left panel's edits, and felderFaerben colours them all alike.
    m_kopfFelder << qMakePair(DBEditProjektnummer, QStringLiteral("kommnr"))
                 << qMakePair(DBEditSuchbegriff, QStringLiteral("Bezeichn"));

    // Entering a search edit selects its index; each change finds the nearest
    // project; Enter goes to the project grid.
    EditProjektnummer->installEventFilter(this);
    EditSuchbegriff->installEventFilter(this);
    // Each keystroke moves the project table to the nearest match, and so moves the project list
    // below.
    connect(EditProjektnummer, &QLineEdit::textChanged, this, [this] { ausfuehren([this] { EditProjektnummerChange(); }); });
    connect(EditSuchbegriff, &QLineEdit::textChanged, this, [this] { ausfuehren([this] { EditSuchbegriffChange(); }); });
    connect(EditProjektnummer, &QLineEdit::returnPressed, this, [this] { DBGrid1->setFocus(); });
    connect(EditSuchbegriff, &QLineEdit::returnPressed, this, [this] { DBGrid1->setFocus(); });
}

// The left panel shows the project number as bold text, the site and customer fields, the OZ mask
// with its check box, and five subject lines. Every edit is recorded in m_kopfFelder with its
// field name, ready to be bound.
QWidget* TRavezuzForm::linksAufbauen() {
    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* v = new QVBoxLayout(Panel4);
    // Edits are bold unless told otherwise. Each is added to m_kopfFelder as soon as it is made.
    auto edit = [&](QWidget* parent, const QString& name, const QString& feld, bool fett = true) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        if (fett) {
            QFont f = e->font();
            f.setBold(true);
            e->setFont(f);
        }
        m_kopfFelder << qMakePair(e, feld);
        return e;
    };
    DBText1 = new QLabel(Panel4);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    QFont fett = DBText1->font();
    fett.setBold(true);
    DBText1->setFont(fett);
    v->addWidget(DBText1);
    v->addWidget(new QLabel(QStringLiteral("Baustelle"), Panel4));
    v->addWidget(edit(Panel4, QStringLiteral("DBEdit3"), QStringLiteral("Baustelle")));

    auto* kunde = new QGroupBox(QStringLiteral(" Kunde "), Panel4);
    kunde->setObjectName(QStringLiteral("GroupBox1"));
    auto* kv = new QVBoxLayout(kunde);
    kv->addWidget(new QLabel(QStringLiteral("Nummer"), kunde));
    kv->addWidget(edit(kunde, QStringLiteral("DBEdit4"), QStringLiteral("kdnr")));
    kv->addWidget(new QLabel(QStringLiteral("Adresse"), kunde));
    kv->addWidget(edit(kunde, QStringLiteral("DBEdit5"), QStringLiteral("Anrede")));
    kv->addWidget(edit(kunde, QStringLiteral("DBEdit6"), QStringLiteral("Bezeichn")));
    kv->addWidget(edit(kunde, QStringLiteral("DBEdit7"), QStringLiteral("Branche")));
    kv->addWidget(edit(kunde, QStringLiteral("DBEdit8"), QStringLiteral("Postfach")));
    kv->addWidget(edit(kunde, QStringLiteral("DBEdit14"), QStringLiteral("Strasse")));
    kv->addWidget(edit(kunde, QStringLiteral("DBEdit15"), QStringLiteral("Ort")));
    v->addWidget(kunde);

    auto* oz = new QHBoxLayout;
    auto* ozLabel = new QLabel(QStringLiteral("OZ-Maske:"), Panel4);
    ozLabel->setObjectName(QStringLiteral("LabelOZ_Maske"));
    ozLabel->setToolTip(QStringLiteral("Beim GAEB-Import von Preojekten erzeugte Gliederung der Positionsnummer."));
    DBTextOZ_Maske = new QLabel(Panel4);
    DBTextOZ_Maske->setObjectName(QStringLiteral("DBTextOZ_Maske"));
    DBTextOZ_Maske->setFont(fett);
    oz->addWidget(ozLabel);
    oz->addWidget(DBTextOZ_Maske, 1);
    v->addLayout(oz);
    DBCBPosNr = new QCheckBox(QStringLiteral("Pos.Nr. erzeugen"), Panel4);
    DBCBPosNr->setObjectName(QStringLiteral("DBCBPosNr"));
    DBCBPosNr->setFont(fett);
    v->addWidget(DBCBPosNr);

    auto* betreff = new QGroupBox(QStringLiteral(" Betreff "), Panel4);
    betreff->setObjectName(QStringLiteral("GroupBox2"));
    auto* bv = new QVBoxLayout(betreff);
    for (int i = 0; i < 5; ++i) {
        // Creates DBEdit9 to DBEdit13 for fields Betr_1 to Betr_5, for example i = 2 gives
        // DBEdit11 on Betr_3. Without frames, the five lines read as one block.
        QLineEdit* e = edit(betreff, QStringLiteral("DBEdit%1").arg(9 + i), QStringLiteral("Betr_%1").arg(i + 1), false);
        e->setFrame(false);
        bv->addWidget(e);
    }
    v->addWidget(betreff);
    // The stretch keeps the fields at the top when the panel is taller than its content.
    v->addStretch(1);
    return Panel4;
}

// Every tab grid is made here. Each gets the stripe colour, columns fitted to content, the wheel
// filter on its viewport and a place in m_tabGrids. ProjektAbkoppeln, ProjektAnkoppeln and
// eventFilter walk that list.
TDBBGrid* TRavezuzForm::tabGrid(const QString& name, QWidget* parent) {
    auto* g = new TDBBGrid(parent);
    g->setObjectName(name);
    g->setAltColor(kStreifen);
    // No widths of their own: the columns fit their content.
    g->setBreitenAnpassen(true);
    // The filter sits on the viewport because a scroll area's wheel events arrive at its viewport.
    g->viewport()->installEventFilter(this);
    m_tabGrids << g;
    return g;
}

QWidget* TRavezuzForm::tabsAufbauen() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Pages are created without a parent; addTab takes them into the tab widget.
    auto seite = [&](const QString& name, const QString& titel) {
        auto* w = new QWidget;
        w->setObjectName(name);
        PageControl1->addTab(w, titel);
        return w;
    };
    using S = TDBBGrid::Spalte;

    TabSheetPosition = seite(QStringLiteral("TabSheetPosition"), QStringLiteral("Positionen"));
    {
        auto* v = new QVBoxLayout(TabSheetPosition);
        auto* streifen = new QWidget(TabSheetPosition);
        streifen->setObjectName(QStringLiteral("Panel6"));
        streifen->setAutoFillBackground(true);
        // A grey strip with white text above the positions shows the lot and title of the current
        // position, read from DSPosition.
        farbeSetzen(streifen, QPalette::Window, QColor(128, 128, 128));
        farbeSetzen(streifen, QPalette::WindowText, kWeiss);
        auto* h = new QHBoxLayout(streifen);
        h->setContentsMargins(4, 2, 4, 2);
        DBText6 = new QLabel(streifen);
        DBText6->setObjectName(QStringLiteral("DBText6"));
        DBText7 = new QLabel(streifen);
        DBText7->setObjectName(QStringLiteral("DBText7"));
        h->addWidget(new QLabel(QStringLiteral("Los:"), streifen));
        h->addWidget(DBText6);
        h->addSpacing(20);
        h->addWidget(new QLabel(QStringLiteral("Titel:"), streifen));
        h->addWidget(DBText7);
        h->addStretch(1);
        v->addWidget(streifen);
        DBGridPosition = tabGrid(QStringLiteral("DBGridPosition"), TabSheetPosition);
        // The posnr_oz column is switched by setSpalteSichtbar. It is hidden in the start view
        // and, on opening, follows the project's pos_oz flag.
        DBGridPosition->setSpalten({S{"posnr", "Pos.Nr."}, S{"posnr_oz", "Posnr_OZ", false}, S{"mengeges", "Menge"},
                                    S{"einheit", "Einh."}, S{"posbez1", "Bezeichnung"}, S{"posbez2", "Bezeichnung2"}});
        v->addWidget(DBGridPosition, 1);
    }
    TabSheetBlatt = seite(QStringLiteral("TabSheetBlatt"), QStringLiteral("Aufmaßblätter"));
    {
        auto* v = new QVBoxLayout(TabSheetBlatt);
        DBGridBlatt = tabGrid(QStringLiteral("DBGridBlatt"), TabSheetBlatt);
        // Sheets, rooms and the two quantity grids are read-only. The position, site-capture and
        // supplement grids are not.
        DBGridBlatt->setNurLesen(true);
        DBGridBlatt->setSpalten({S{"blattnr", "Blattnr."}, S{"teilrechnr", "TR"}, S{"bezeichnung1", "Bezeichnung1"},
                                 S{"bezeichnung2", "Bezeichnung2"}, S{"monteur", "Monteur"}, S{"datum", "Datum"}});
        v->addWidget(DBGridBlatt, 1);
    }
    TabSheetRaum = seite(QStringLiteral("TabSheetRaum"), QStringLiteral("Räume"));
    {
        auto* v = new QVBoxLayout(TabSheetRaum);
        DBGridRaum = tabGrid(QStringLiteral("DBGridRaum"), TabSheetRaum);
        DBGridRaum->setNurLesen(true);
        DBGridRaum->setSpalten({S{"raumnr", "Raumnr."}, S{"bezeichnung1", "Bezeichnung1"}, S{"bezeichnung2", "Bezeichnung2"}});
        v->addWidget(DBGridRaum, 1);
    }
    TabSheetTeilmenge = seite(QStringLiteral("TabSheetTeilmenge"), QStringLiteral("Teilmengen"));
    {
        auto* v = new QVBoxLayout(TabSheetTeilmenge);
        // The quantity tab splits the positions, above, from the quantities of the current
        // position, below.
        auto* sp = new QSplitter(Qt::Vertical, TabSheetTeilmenge);
        DBGridPosition1 = tabGrid(QStringLiteral("DBGridPosition1"), sp);
        DBGridPosition1->setNurLesen(true);
        DBGridPosition1->setSpalten({S{"posnr", "Pos.Nr."}, S{"posnr_oz", "Posnr.OZ"}, S{"mengeges", "Menge"},
                                     S{"einheit", "Einheit"}, S{"posbez1", "Bezeichnung1"}, S{"posbez2", "Bezeichnung2"}});
        DBGridTeilMenge = tabGrid(QStringLiteral("DBGridTeilMenge"), sp);
        DBGridTeilMenge->setNurLesen(true);
        DBGridTeilMenge->setSpalten({S{"kennzeichen", "Kennz."}, S{"mengenr", "Nummer"}, S{"menge", "Menge"}});
        sp->addWidget(DBGridPosition1);
        sp->addWidget(DBGridTeilMenge);
        v->addWidget(sp, 1);
    }
    TabSheetRavezuzBaustelle = seite(QStringLiteral("TabSheetRavezuzBaustelle"), QStringLiteral("Baust.erf."));
    {
        auto* v = new QVBoxLayout(TabSheetRavezuzBaustelle);
        DBBGridBaustelle = tabGrid(QStringLiteral("DBBGridBaustelle"), TabSheetRavezuzBaustelle);
        DBBGridBaustelle->setZeilenanzeiger(true);
        // Site-capture rows own nothing: Ctrl+Del may delete them.
        DBBGridBaustelle->setLoeschenErlaubt(true);
        DBBGridBaustelle->setSpalten({S{"blattnr", "Blattnr."}, S{"blattbez1", "Bezeichnung"}, S{"datum", "Datum"},
                                      S{"posnr", "Position"}, S{"posbez1", "Bezeichnung1"}, S{"posbez2", "Bezeichnung2"}});
        v->addWidget(DBBGridBaustelle, 1);
    }
    TabSheetNachtrag = seite(QStringLiteral("TabSheetNachtrag"), QStringLiteral("Nachträge"));
    {
        auto* v = new QVBoxLayout(TabSheetNachtrag);
        DBBGridNachtrag = tabGrid(QStringLiteral("DBBGridNachtrag"), TabSheetNachtrag);
        DBBGridNachtrag->setSpalten({S{"kommnr", QString(), false}, S{"lfdposnr", "lfd. Nr"}, S{"posnr", "Positionsnr."},
                                     S{"aufmenge", "Auf.Menge"}, S{"bezeichnung1", "Bezeichnung1"},
                                     S{"bezeichnung2", "Bezeichnung2"}});
        // Supplements (lfdposnr 0, an empty number counting 0) in bold.
        DBBGridNachtrag->OnDrawColumnCell = [](TDBBGrid& g, QPainter&, QStyleOptionViewItem& opt, const QModelIndex& ix) {
            const data::DataSet* ds = g.dataSet();
            const data::Field* f = ds ? ds->findField(QStringLiteral("lfdposnr")) : nullptr;
            if (f && ix.row() < ds->recordCount() && ds->valueAt(ix.row(), f->index()).toInt() == 0)
                opt.font.setBold(true);
        };
        v->addWidget(DBBGridNachtrag, 1);
    }
    // Switching tabs runs PageControl1Change: the supplement tab gets focus on its grid, and any
    // other tab closes QNachtrag.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { ausfuehren([this] { PageControl1Change(); }); });

    // Double clicks open the windows of the tabs.
    connect(DBGridPosition, &QAbstractItemView::doubleClicked, this, [this] { DBGridPositionDblClick(); });
    connect(DBGridBlatt, &QAbstractItemView::doubleClicked, this, [this] { DBGridBlattDblClick(); });
    connect(DBGridRaum, &QAbstractItemView::doubleClicked, this, [this] { DBGridRaumDblClick(); });
    // On the site-capture and supplement tabs, a double click runs the same handler as the tab's
    // button.
    connect(DBBGridBaustelle, &QAbstractItemView::doubleClicked, this, [this] { SpeedButtonBaustelleCopyClick(); });
    connect(DBBGridNachtrag, &QAbstractItemView::doubleClicked, this, [this] { SpeedButtonNachtragClick(); });

    // The grid pop-up on every tab grid except the upper quantity grid.
    for (TDBBGrid* g : {DBGridPosition, DBGridBlatt, DBGridRaum, DBGridTeilMenge, DBBGridBaustelle, DBBGridNachtrag}) {
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint& pos) {
            // The menu appears only while a project is attached (m_popupAuto). PopupMenuGridPopup
            // first enables the entry that fits the current tab.
            if (!m_popupAuto) return;
            PopupMenuGridPopup();
            PopupMenuGrid->popup(g->viewport()->mapToGlobal(pos));
        });
    }
    return PageControl1;
}

QWidget* TRavezuzForm::untenAufbauen() {
    Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto* v = new QVBoxLayout(Panel5);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    DBGrid1 = new QTableView(Panel5);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // TZeilenkopf replaces the standard row header. Rows are one font line high plus six pixels.
    DBGrid1->setVerticalHeader(new TZeilenkopf(DBGrid1));
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    // The model shows five columns of dm->TabProjekt under the titles given in the same order.
    m_projektModell = new data::DataSetModel(dm->TabProjekt, this);
    m_projektModell->setColumns({QStringLiteral("kommnr"), QStringLiteral("kdnr"), QStringLiteral("Bezeichn"),
                                 QStringLiteral("Baustelle"), QStringLiteral("Betr_1")},
                                {QStringLiteral("Projekt-Nr."), QStringLiteral("Kundennr."), QStringLiteral("Bezeichnung"),
                                 QStringLiteral("Baustelle"), QStringLiteral("Betreff")});
    m_projektModell->attachView(DBGrid1);
    // Column widths are fitted again after every model reset, so a reloaded list gets new widths.
    connect(m_projektModell, &QAbstractItemModel::modelReset, DBGrid1,
            [this] { TDBBGrid::SpaltenbreitenAnpassen(*DBGrid1); });
    // The filter catches Escape, which ends the search, and Return or Enter, which opens the
    // project.
    DBGrid1->installEventFilter(this);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { ausfuehren([this] { SpeedButtonProjektOpenClick(); }); });
    // The context menu itself is connected in menueAufbauen, once PopupMenuGrid1 exists.
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(DBGrid1, 1);

    ControlBar1 = new QWidget(Panel5);
    ControlBar1->setObjectName(QStringLiteral("ControlBar1"));
    auto* bar = new QVBoxLayout(ControlBar1);
    // Every button row is as wide as the bar less 15 pixels.
    bar->setContentsMargins(0, 2, 15, 2);
    bar->setSpacing(0);
    auto zeile = [&](const QString& name) {
        auto* w = new QWidget(ControlBar1);
        w->setObjectName(name);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        bar->addWidget(w);
        return w;
    };
    // Four button rows are stacked in the bar. ansichtZeigen hides all of them and shows the one
    // that belongs to the view.
    PanelRavezuz = zeile(QStringLiteral("PanelRavezuz"));
    PanelBearbeiten = zeile(QStringLiteral("PanelBearbeiten"));
    PanelLoeschen = zeile(QStringLiteral("PanelLoeschen"));
    PanelSuchen = zeile(QStringLiteral("PanelSuchen"));
    v->addWidget(ControlBar1);
    return Panel5;
}

// fenster names the window a command opens, and is empty for commands that open none. All of it is
// passed on to the command table.
QAction* TRavezuzForm::aktion(const QString& name, const QString& text, const QString& hinweis, const QString& fenster,
                              std::function<void()> handler) {
    return m_befehle->aktion(name, text, hinweis, fenster, std::move(handler));
}

// Mirrors an action as a flat button in the given row. Text, tip, enabled state and visibility are
// copied now. Later changes to the action update only the text and the enabled state. Clicks
// trigger the action. The parent must already have a layout.
QPushButton* TRavezuzForm::knopf(QAction* a, QWidget* parent) {
    auto* b = new QPushButton(a->text(), parent);
    b->setObjectName(a->objectName());
    b->setFlat(true);
    b->setToolTip(a->statusTip());
    b->setEnabled(a->isEnabled());
    b->setVisible(a->isVisible());
    connect(a, &QAction::changed, b, [a, b] {
        b->setText(a->text());
        b->setEnabled(a->isEnabled());
    });
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    parent->layout()->addWidget(b);
    return b;
}

void TRavezuzForm::menueAufbauen() {
    // An empty handler, given to the Projekte1 menu entry.
    auto nichts = std::function<void()>();
    // Makes a handler that opens the named window through the command table when the command runs.
    auto fenster = [this](const QString& f) { return [this, f] { oeffnen(f); }; };

    // Button rows of the project half.
    knopf(aktion(QStringLiteral("SpeedButtonSuchen"), QStringLiteral("&Suchen"), QStringLiteral("Projekt suchen. (F2)"),
                 {}, [this] { SpeedButtonSuchenClick(); }),
          PanelRavezuz);
    knopf(aktion(QStringLiteral("SpeedButtonBearbeiten"), QStringLiteral("&Bearb."),
                 QStringLiteral("Projekt bearbeiten, löschen, aus Quorbex holen."), {},
                 [this] { SpeedButtonBearbeitenClick(); }),
          PanelRavezuz);
    knopf(aktion(QStringLiteral("SpeedButtonNeu"), QStringLiteral("&Neu"), QStringLiteral("Projekt neuanlegen."), {},
                 [this] { SpeedButtonNeuClick(); }),
          PanelRavezuz);
    // The capture action and its button are kept, because the button gets its own context menu
    // further down.
    QAction* erfassen = aktion(QStringLiteral("SpeedButtonErfassen"), QStringLiteral("Auf&m. erf."), {}, {},
                               [this] { SpeedButtonErfassenClick(); });
    QPushButton* erfassenKnopf = knopf(erfassen, PanelRavezuz);
    knopf(aktion(QStringLiteral("SpeedButtonAusgabe"), QStringLiteral("&Ausgabe"), {}, QStringLiteral("AusgabeForm"),
                 fenster(QStringLiteral("AusgabeForm"))),
          PanelRavezuz);
    knopf(aktion(QStringLiteral("SpeedButtonUebergabe"), QStringLiteral("&Übergabe"), {},
                 QStringLiteral("RavezuzRueckForm"), fenster(QStringLiteral("RavezuzRueckForm"))),
          PanelRavezuz);
    // The stretch pushes the quit button to the right end of the row.
    static_cast<QHBoxLayout*>(PanelRavezuz->layout())->addStretch(1);
    knopf(aktion(QStringLiteral("SpeedButtonEnde"), QStringLiteral("B&eenden"), QStringLiteral("Programm beenden"), {},
                 [this] { close(); }),
          PanelRavezuz);

    knopf(aktion(QStringLiteral("SpeedButtonSpeichern"), QStringLiteral("&Speichern"), QStringLiteral("Datensatz speichern"),
                 {}, [this] { SpeedButtonSpeichernClick(); }),
          PanelBearbeiten);
    knopf(aktion(QStringLiteral("SpeedButtonNichtSpeichern"), QStringLiteral("&Nicht Speichern"),
                 QStringLiteral("Änderungen verwerfen"), {}, [this] { SpeedButtonNichtSpeichernClick(); }),
          PanelBearbeiten);
    knopf(aktion(QStringLiteral("SpeedButtonLoeschen"), QStringLiteral("&Löschen"),
                 QStringLiteral("aktuellen Datensatz löschen"), {}, [this] { SpeedButtonLoeschenClick(); }),
          PanelBearbeiten);
    knopf(aktion(QStringLiteral("SpeedButtonQuorbex"), QStringLiteral("&Quorbex"), QStringLiteral("Projekt aus Quorbex holen."),
                 QStringLiteral("SucheQuorbex"), [this] { SpeedButtonQuorbexClick(); }),
          PanelBearbeiten);
    static_cast<QHBoxLayout*>(PanelBearbeiten->layout())->addStretch(1);

    knopf(aktion(QStringLiteral("SpeedButtonNeinLoeschen"), QStringLiteral("&Nicht Löschen"),
                 QStringLiteral("Datensatz behalten"), {}, [this] { SpeedButtonNeinLoeschenClick(); }),
          PanelLoeschen);
    knopf(aktion(QStringLiteral("SpeedButtonJaLoeschen"), QStringLiteral("&Löschen"),
                 QStringLiteral("aktuellen Datensatz löschen"), {}, [this] { SpeedButtonJaLoeschenClick(); }),
          PanelLoeschen);
    static_cast<QHBoxLayout*>(PanelLoeschen->layout())->addStretch(1);

    knopf(aktion(QStringLiteral("SpeedButtonProjektOpen"), QStringLiteral("Projekt öffnen"), {}, {},
                 [this] { SpeedButtonProjektOpenClick(); }),
          PanelSuchen);
    static_cast<QHBoxLayout*>(PanelSuchen->layout())->addStretch(1);
    knopf(aktion(QStringLiteral("SpeedButtonSuchenEnde"), QStringLiteral("Suche B&eenden"),
                 QStringLiteral("Suche Beenden, Datensatz wird angezeigt"), {}, [this] { SpeedButtonSuchenEndeClick(); }),
          PanelSuchen);

    // Buttons at the bottom of the tabs.
    auto tabKnopf = [&](QWidget* seite, QAction* a) { knopf(a, seite); };
    tabKnopf(TabSheetPosition, aktion(QStringLiteral("SpeedButtonPosBearbeiten"), QStringLiteral("&Position Bearbeiten"),
                                      QStringLiteral("Positionsbearbeitung starten. "), QStringLiteral("ProjektPosForm"),
                                      [this] { Bearbeiten1Click(); }));
    // The sheet and room buttons, like the position button, call Bearbeiten1Click, which picks the
    // window from the current tab.
    tabKnopf(TabSheetBlatt, aktion(QStringLiteral("SpeedButtonBlattBearb"), QStringLiteral("B&latt Bearbeiten"),
                                   QStringLiteral("Aufmaßblattverwaltung starten. "), QStringLiteral("BlattForm"),
                                   [this] { Bearbeiten1Click(); }));
    tabKnopf(TabSheetRaum, aktion(QStringLiteral("SpeedButtonRaumBearb"), QStringLiteral("&Raum Bearbeiten"),
                                  QStringLiteral("Raumverwaltung starten"), QStringLiteral("RaumForm"),
                                  [this] { Bearbeiten1Click(); }));
    tabKnopf(TabSheetTeilmenge, aktion(QStringLiteral("SpeedButtonTeilMengen"), QStringLiteral("&Mengen zus.fassen"),
                                       QStringLiteral("Aufmaßmengen zu jeder Position und Teilrechnung zusammenfassen."),
                                       {}, [this] { SpeedButtonMengenClick(); }));
    tabKnopf(TabSheetRavezuzBaustelle,
             aktion(QStringLiteral("SpeedButtonBaustelleCopy"), QStringLiteral("Baus&telle Übernehmen"),
                    QStringLiteral("Baustellenaufmaß in das Projekt übernehmen."), QStringLiteral("CopyFormBaustelle"),
                    [this] { SpeedButtonBaustelleCopyClick(); }));
    tabKnopf(TabSheetNachtrag, aktion(QStringLiteral("SpeedButtonNachtrag"), QStringLiteral("Nachtrag zuordnen"),
                                      QStringLiteral("Nachträge zu Projektpositionen zuordnen."),
                                      QStringLiteral("NachtragFormBaustelle"), [this] { SpeedButtonNachtragClick(); }));

    // Main menu.
    QMenuBar* mb = menuBar();
    mb->setObjectName(QStringLiteral("MainMenu1"));
    // A menu's own action is registered under the menu's name, so freigeben can enable or disable
    // whole menus such as Stammdaten1 and Erfassung1.
    auto menue = [&](QWidget* parent, const QString& name, const QString& titel) {
        auto* m = new QMenu(titel, parent);
        m->setObjectName(name + QStringLiteral("Menu"));
        m->menuAction()->setObjectName(name);
        m_befehle->aufnehmen(name, m->menuAction());
        return m;
    };
    QMenu* stamm = menue(mb, QStringLiteral("Stammdaten1"), QStringLiteral("Stammdaten"));
    stamm->addAction(aktion(QStringLiteral("Projekte1"), QStringLiteral("Projekte"), {}, {}, nichts));
    stamm->addAction(aktion(QStringLiteral("Aufmabltter1"), QStringLiteral("Aufmaßblätter"), {}, QStringLiteral("BlattForm"),
                            [this] { DBGridBlattDblClick(); }));
    stamm->addAction(aktion(QStringLiteral("Rume1"), QStringLiteral("Räume"), {}, QStringLiteral("RaumForm"),
                            [this] { DBGridRaumDblClick(); }));
    stamm->addAction(aktion(QStringLiteral("Monteur1"), QStringLiteral("Monteure"), {}, QStringLiteral("MonteurForm"),
                            fenster(QStringLiteral("MonteurForm"))));
    mb->addMenu(stamm);
    QMenu* erf = menue(mb, QStringLiteral("Erfassung1"), QStringLiteral("Erfassung"));
    erf->addAction(aktion(QStringLiteral("Baustellenaufmass1"), QStringLiteral("Baustellenaufmass"), {},
                          QStringLiteral("ErfassungFormBaustelle"), [this] { Baustellenaufmass1Click(); }));
    erf->addAction(aktion(QStringLiteral("Ravezuzerfassen1"), QStringLiteral("Rovidoz erfassen"), {},
                          QStringLiteral("BerechnungForm"), [this] { Ravezuzerfassen1Click(); }));
    mb->addMenu(erf);
    mb->addAction(aktion(QStringLiteral("Ausgabe1"), QStringLiteral("Ausgabe"), {}, QStringLiteral("AusgabeForm"),
                         fenster(QStringLiteral("AusgabeForm"))));
    mb->addAction(aktion(QStringLiteral("Einstellungen2"), QStringLiteral("Einstellungen"), {},
                         QStringLiteral("EinstellungenForm"), fenster(QStringLiteral("EinstellungenForm"))));
    QMenu* hilfsprog = menue(mb, QStringLiteral("Hilfsprogramme1"), QStringLiteral("Hilfsprogramme"));
    hilfsprog->addAction(aktion(QStringLiteral("Datenstruktur1"), QStringLiteral("Datenstruktur"), {},
                                QStringLiteral("TabellenStruktur"), fenster(QStringLiteral("TabellenStruktur"))));
    hilfsprog->addAction(aktion(QStringLiteral("DreieckBerechnung1"), QStringLiteral("Dreieck - Berechnung"), {},
                                QStringLiteral("DreieckForm"), fenster(QStringLiteral("DreieckForm"))));
    mb->addMenu(hilfsprog);
    QMenu* hilfe = menue(mb, QStringLiteral("Hilfe1"), QStringLiteral("Hilfe"));
    hilfe->addAction(aktion(QStringLiteral("Hilfe2"), QStringLiteral("Hilfe"), {}, {}, [this] { Hilfe2Click(); }));
    hilfe->addAction(aktion(QStringLiteral("Info1"), QStringLiteral("Info"), {}, {}, [this] { Info1Click(); }));
    mb->addMenu(hilfe);

    // Pop-up menus.
    PopupMenuGrid = new QMenu(this);
    PopupMenuGrid->setObjectName(QStringLiteral("PopupMenuGrid"));
    PopupMenuGrid->addAction(aktion(QStringLiteral("Bearbeiten1"), QStringLiteral("Bearbeiten"), {}, {},
                                    [this] { Bearbeiten1Click(); }));
    PopupMenuGrid->addAction(aktion(QStringLiteral("TRSummenberechnen1"), QStringLiteral("TR-Summen berechnen"), {}, {},
                                    [this] { TRSummenberechnen1Click(); }));

    PopupMenuGrid1 = new QMenu(this);
    PopupMenuGrid1->setObjectName(QStringLiteral("PopupMenuGrid1"));
    PopupMenuGrid1->addAction(aktion(QStringLiteral("Sperrelschen1"), QStringLiteral("Sperre löschen"), {}, {},
                                     [this] { Sperrelschen1Click(); }));
    // The project list's menu offers only the lock deletion. PopupMenuGrid1Popup enables it
    // according to the Satzsperre setting each time the menu opens.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenuGrid1Popup();
        PopupMenuGrid1->popup(DBGrid1->viewport()->mapToGlobal(pos));
    });

    // "Auf&m. erf." opens site capture or the line editor, "&Quorbex" the
    // import or the matching: each needs the window it would open.
    m_befehle->verbundenWenn(QStringLiteral("SpeedButtonErfassen"), [this] {
        // IniDaten.RavezuzBaustelle is read each time the table evaluates this condition, not once
        // here, so a changed setting changes which window must be connected.
        return fensterVerbunden(IniDaten.RavezuzBaustelle ? QStringLiteral("ErfassungFormBaustelle")
                                                          : QStringLiteral("BerechnungForm"));
    });
    m_befehle->verbundenWenn(QStringLiteral("SpeedButtonQuorbex"), [this] {
        return fensterVerbunden(QStringLiteral("SucheQuorbex")) && fensterVerbunden(QStringLiteral("PosAbgleichForm"));
    });

    PopupMenuErfass = new QMenu(this);
    PopupMenuErfass->setObjectName(QStringLiteral("PopupMenuErfass"));
    PopupMenuErfass->addAction(aktion(QStringLiteral("Baustellenerfassung1"), QStringLiteral("Baustellenerfassung"), {},
                                      QStringLiteral("ErfassungFormBaustelle"), [this] { Baustellenaufmass1Click(); }));
    PopupMenuErfass->addAction(aktion(QStringLiteral("Ravezuzerfassung1"), QStringLiteral("Ravezuzerfassung"), {},
                                      QStringLiteral("BerechnungForm"), [this] { Ravezuzerfassen1Click(); }));
    erfassenKnopf->setContextMenuPolicy(Qt::CustomContextMenu);
    // The capture choice menu opens only while the capture command is enabled.
    connect(erfassenKnopf, &QWidget::customContextMenuRequested, this, [this, erfassenKnopf](const QPoint& pos) {
        if (befehl(QStringLiteral("SpeedButtonErfassen"))->isEnabled())
            PopupMenuErfass->popup(erfassenKnopf->mapToGlobal(pos));
    });
}

// --- Commands -----------------------------------------------------------------------------

QAction* TRavezuzForm::befehl(const QString& objectName) const { return m_befehle->befehl(objectName); }

QStringList TRavezuzForm::fensterNamen() { return TBefehlsTabelle::fensterNamen(); }

bool TRavezuzForm::fensterVerbinden(const QString& fensterName, std::function<void()> oeffnen) {
    return m_befehle->fensterVerbinden(fensterName, std::move(oeffnen));
}

bool TRavezuzForm::fensterVerbunden(const QString& fensterName) const { return m_befehle->fensterVerbunden(fensterName); }

void TRavezuzForm::BefehleAktualisieren() { m_befehle->alleAktualisieren(); }

void TRavezuzForm::SperrenGeloescht(const QStringList& kommnrn) {
    for (const QString& k : kommnrn)
        if (m_sperre->haelt(k)) m_sperre->vergessen();
    dm->OffenesProjekt = m_sperre->offen();
}

void TRavezuzForm::freigeben(QAction* a, bool an) { m_befehle->freigeben(a, an); }

void TRavezuzForm::ausfuehren(const std::function<void()>& f) { TBefehlsTabelle::ausfuehren(f); }

void TRavezuzForm::oeffnen(const QString& fensterName) { m_befehle->oeffnen(fensterName); }

// --- Help -------------------------------------------------------------------------------------

void TRavezuzForm::HilfeKontextSetzen(QWidget* fenster, int kontext) { THilfeHook::kontextSetzen(fenster, kontext); }

int TRavezuzForm::HilfeKontext(const QWidget* w) { return THilfeHook::kontext(w); }

void TRavezuzForm::FormCreate() {
    // The help hook, freed with the window; the window sees its own keys first (F2).
    m_hilfeHook = new THilfeHook(this);
    // This filter sees events of every object in the application, which is why eventFilter checks
    // the window before handling F2.
    qApp->installEventFilter(this);
}

void TRavezuzForm::Hilfe2Click() { help::showContext(1000); }

void TRavezuzForm::Info1Click() {
    TAboutBox box(this);
    box.exec();
}

// Receives the application-wide events, plus those of the search edits, the project list and the
// tab grid viewports. F2, Escape, Return, focus and wheel events are handled here; everything else
// passes on.
bool TRavezuzForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    // F2 from every view: the window sees it before its controls.
    if (t == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2 && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // Only where the search command is offered, not while editing or
        // deleting: a search from there would skip the choice to save or
        // discard the header (or to delete or keep the project).
        if (QAction* a = befehl(QStringLiteral("SpeedButtonSuchen")); a && a->isEnabled())
            ausfuehren([this] { SpeedButtonSuchenClick(); });
        // F2 in this window is consumed even while searching is disabled, so no control ever acts
        // on it.
        return true;
    }
    // In the project list, Escape ends the search and Return or Enter opens the current project.
    // Both keys are consumed.
    if (watched == DBGrid1 && t == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            ausfuehren([this] { SpeedButtonSuchenEndeClick(); });
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ausfuehren([this] { SpeedButtonProjektOpenClick(); });
            return true;
        }
    }
    // Only the user's entering counts, not the focus passing while the view changes.
    if (t == QEvent::FocusIn && m_ansicht == Ansicht::Suche && watched == EditProjektnummer)
        ausfuehren([this] { dm->TabProjekt->setIndexName(QStringLiteral("IxKommNr")); });
    if (t == QEvent::FocusIn && m_ansicht == Ansicht::Suche && watched == EditSuchbegriff)
        ausfuehren([this] { dm->TabProjekt->setIndexName(QStringLiteral("IxBezeichn")); });
    // Wheel example: one notch down gives angleDelta y of -120, which calls next(); a notch up
    // calls prior(). A y of 0 moves nothing.
    if (t == QEvent::Wheel) {
        // The wheel moves the grid's data set by one record.
        for (TDBBGrid* g : std::as_const(m_tabGrids)) {
            if (watched != g->viewport()) continue;
            if (data::DataSet* ds = g->dataSet(); ds && ds->isActive()) {
                const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
                ausfuehren([ds, dy] {
                    if (dy < 0) ds->next();
                    else if (dy > 0) ds->prior();
                });
            }
            // The viewport is repainted and the event consumed even when the data set is inactive,
            // so the grid never scrolls on its own.
            g->viewport()->update();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- Views of the project half ------------------------------------------------------------------

void TRavezuzForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only shows the program itself causes reset the window, not spontaneous ones from the window
    // system such as restoring a minimised window.
    if (!event->spontaneous()) ausfuehren([this] { FormShow(); });
}

void TRavezuzForm::closeEvent(QCloseEvent* event) {
    ausfuehren([this] { FormClose(); });
    QMainWindow::closeEvent(event);
}

// Brings the window back to its start view: small bottom panel, stored size, centred, Position
// tab, no project attached and any lock held here released. Ending a search and deleting a project
// also come back here.
void TRavezuzForm::FormShow() {
    panel5Hoehe(32);
    resize(IniDaten.FensterProjektBreite, IniDaten.FensterProjektHoehe);
    FensterZentrieren(this);
    PageControl1->setCurrentWidget(TabSheetPosition);

    // Every detail table shows the current project's rows.
    dm->ProjektLoesen();  // none until a project is attached
    dm->ProjektlistenVerknuepfen();
    dm->Clear_Rel_TabRavezuzPos();
    dm->Rel_TabRavezuzPos_TabProjekt();

    ansichtZeigen(Ansicht::Start);
    suchModus(false);
    DBGridPosition->setFocus();
    befehl(QStringLiteral("Datenstruktur1"))->setVisible(IniDaten.Entwicklerversion);
    // The site-capture tab is hidden while RavezuzNotebook is set.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheetRavezuzBaustelle), !IniDaten.RavezuzNotebook);
    // This runs after ansichtZeigen(Start), so it has the last word: in the start view Bearbeiten
    // is disabled and Neu enabled, the reverse of what PanelBearbeitenEin set.
    ProjektAbkoppeln();
    // Leaving a project releases the lock held here; nothing else is touched.
    sperreFreigeben();
    DBGrid1->setEnabled(false);
    LabelLock->hide();
    DBGridPosition->setSpalteSichtbar(QStringLiteral("posnr_oz"), false);
}

void TRavezuzForm::SpeedButtonSuchenEndeClick() { FormShow(); }

void TRavezuzForm::SpeedButtonSuchenClick() {
    // The list as it stands now (other workstations add projects), read once.
    if (dm->TabProjekt->indexName() != QLatin1String("IxKommNr")) dm->TabProjekt->setIndexName(QStringLiteral("IxKommNr"));
    else if (dm->TabProjekt->isActive()) dm->TabProjekt->refresh();
    // The lock held here goes, whichever row the index change made current.
    sperreFreigeben();
    sperreAnzeigen();
    repaint();
    DBGrid1->setEnabled(true);
    // Detaching clears the header edits and unbinds the grids, so the search never shows the last
    // opened project's details.
    ProjektAbkoppeln();
    // A height of 350 makes the project list visible above the button bar.
    panel5Hoehe(350);
    ansichtZeigen(Ansicht::Suche);
    suchModus(true);
    EditProjektnummer->setFocus();
}

void TRavezuzForm::EditProjektnummerChange() {
    // The index is set again on every change because the other search edit may have switched to
    // IxBezeichn.
    dm->TabProjekt->setIndexName(QStringLiteral("IxKommNr"));
    dm->TabProjekt->findNearest({EditProjektnummer->text()});
}

void TRavezuzForm::EditSuchbegriffChange() {
    dm->TabProjekt->setIndexName(QStringLiteral("IxBezeichn"));
    dm->TabProjekt->findNearest({EditSuchbegriff->text()});
}

bool TRavezuzForm::ProjektSperren(data::Connection& verbindung, const QString& kommnr) {
    // A static wrapper that sets a project's lock on a given connection, without this window's
    // m_sperre.
    return TProjektSperre::setzen(verbindung, kommnr);
}

bool TRavezuzForm::schreibenErlaubt(const QString& vorhaben) {
    // Asks the connection for write access. On refusal, the message built from the given purpose
    // text is shown and false returned, so callers only need to return.
    const data::WriteAccess schreiben = dm->Verbindung().writeAccess();
    if (schreiben.mayWrite()) return true;
    dialogs::error(data::WriteRefused(schreiben, vorhaben).message());
    return false;
}

void TRavezuzForm::SpeedButtonProjektOpenClick() {
    // Works only in the search view, and not on an empty project list.
    if (m_ansicht != Ansicht::Suche || dm->TabProjekt->isEmpty()) return;
    dm->TabProjekt->checkBrowseMode();
    // The chosen project's row is read again; the rest of the list is not
    // needed for opening it.
    dm->TabProjekt->refreshRecord();
    const QString kommnr = aktuelleKommnr();
    // Opening writes the project's lock.
    if (!schreibenErlaubt(QStringLiteral("Das Projekt „%1“ kann nicht geöffnet werden: das Öffnen sperrt es für die "
                                         "anderen Arbeitsplätze, und dazu muss die Datenbank beschrieben werden.")
                              .arg(kommnr)))
        return;
    // Test and set in one statement: of two workstations only one gets it.
    if (!m_sperre->nehmen(kommnr)) {
        // On refusal the row is read again, so the lock label shows the other workstation's lock.
        dm->TabProjekt->refreshRecord();
        sperreAnzeigen();
        dialogs::information(QStringLiteral("Projekt wird bereits bearbeitet."));
        return;
    }
    // Ours from here on: whatever fails below, searching or closing releases it.
    dm->OffenesProjekt = m_sperre->offen();
    // If reading the row fails, the lock just taken is given back and the error rethrown. A
    // failure of that release is swallowed so the first error is the one reported. The window
    // stays in the search view.
    try {
        dm->TabProjekt->refreshRecord();
    } catch (...) {
        try {
            m_sperre->freigeben();
        } catch (const data::DbError&) {
        }
        dm->OffenesProjekt = m_sperre->offen();
        throw;
    }
    panel5Hoehe(32);
    ansichtZeigen(Ansicht::Offen);
    suchModus(false);
    ProjektAnkoppeln();
    DBGrid1->setEnabled(false);
    LabelLock->hide();
    // The posnr_oz column is shown only for projects whose pos_oz flag is set.
    DBGridPosition->setSpalteSichtbar(QStringLiteral("posnr_oz"),
                                      dm->TabProjekt->fieldByName(QStringLiteral("pos_oz")).asBoolean());
}

void TRavezuzForm::SpeedButtonBearbeitenClick() {
    // Saving released the lock; another workstation may have opened the
    // project since. The header is edited only under this workstation's lock.
    const QString kommnr = aktuelleKommnr();
    if (!m_sperre->haelt(kommnr)) {
        // On refusal, sperreNehmen has already rewritten the state and shown the message; the view
        // stays as it was.
        if (!sperreNehmen(kommnr)) return;
        // The lock just taken is brought into OffenesProjekt, and the current row is read again.
        sperreGeschrieben();
    }
    ansichtZeigen(Ansicht::Bearbeiten);
    // The project number stays read-only while the header is edited. Only a new project from Neu
    // gets it enabled.
    DBEditProjektnummer->setEnabled(false);
    DBEditSuchbegriff->setFocus();
}

void TRavezuzForm::SpeedButtonSpeichernClick() {
    // Typed but uncommitted input goes into the record first, so aktuelleKommnr sees the number
    // just typed.
    bindungenSchreiben();
    if (!aktuelleKommnr().isEmpty()) {
        // A number given here must be no other project's, trailing blanks
        // aside. The row's key is its number as stored, which the ERP import
        // may have given the blank row "&Neu" saved.
        const QString neu = aktuelleKommnr();
        // The bookmark's first key value is the number the row was stored under.
        const QVariant gespeichert = dm->TabProjekt->bookmark().key.value(0);
        // Only a number that differs from the stored one is checked for duplicates;
        // nummerVorhanden also gets the stored key.
        if (neu != gespeichert.toString() && TProjektRegeln(*dm).nummerVorhanden(neu, gespeichert)) {
            dialogs::information(QStringLiteral("Projekt schon vorhanden!"));
            DBEditProjektnummer->setFocus();
            return;
        }
        if (dm->TabProjekt->isEditing()) dm->TabProjekt->post();
        // Saving the header releases the lock. Unlike a project kept open after
        // saving, the project is forgotten as opened here: a later search or
        // close must not write the lock over another workstation's lock.
        m_sperre->nummerErhalten(aktuelleKommnr());
        m_sperre->freigeben();
        sperreGeschrieben();
        ansichtZeigen(Ansicht::Offen);
    } else if (dialogs::question(QStringLiteral("Datensatz enthält keine Projektnummer! Bitte erst löschen!"))) {
        SpeedButtonLoeschenClick();
    }
    // Both paths end on the Position tab with focus in its grid.
    zurPositionsliste();
}

void TRavezuzForm::SpeedButtonNichtSpeichernClick() {
    ansichtZeigen(Ansicht::Offen);
    // The view changes first, then the edit is cancelled and every binding reads its field again,
    // so the edits show the stored values.
    if (dm->TabProjekt->isEditing()) dm->TabProjekt->cancel();
    for (data::FieldBinding* b : std::as_const(m_bindungen)) b->refresh();
    zurPositionsliste();
}

void TRavezuzForm::SpeedButtonNeuClick() {
    // A new project is written at once, with its lock.
    if (!schreibenErlaubt(QStringLiteral("Es kann kein neues Projekt angelegt werden."))) return;
    // Attaching first lets the bindings show the new row as soon as it exists.
    ProjektAnkoppeln();
    ansichtZeigen(Ansicht::Bearbeiten);
    DBEditProjektnummer->setFocus();
    data::TableDataSet* t = dm->TabProjekt;
    t->first();
    // Only the first row is checked for an empty number. An empty table, or a first row with a
    // number, gets a new blank row; a blank first row leads to the delete question instead.
    if (t->isEmpty() || !aktuelleKommnr().isEmpty()) {
        t->append();
        t->fieldByName(QStringLiteral("kommnr")).setValue(QString());
        t->fieldByName(QStringLiteral("pos_oz")).setValue(false);
        t->fieldByName(QStringLiteral("lock")).setValue(0);
        t->post();
        // The blank project is locked by this workstation until it is saved.
        m_sperre->freigeben();
        m_sperre->nehmen(QString());
        sperreGeschrieben();
    } else if (dialogs::question(QStringLiteral("Datensatz ohne Projektnummer vorhanden! Bitte erst löschen!"))) {
        SpeedButtonLoeschenClick();
    }
}

void TRavezuzForm::SpeedButtonLoeschenClick() {
    // Only switches to the confirmation view; the actual deletion waits for
    // SpeedButtonJaLoeschenClick.
    ansichtZeigen(Ansicht::Loeschen);
}

void TRavezuzForm::SpeedButtonNeinLoeschenClick() {
    ansichtZeigen(Ansicht::Offen);
    zurPositionsliste();
}

void TRavezuzForm::SpeedButtonJaLoeschenClick() {
    ansichtZeigen(Ansicht::Offen);
    data::TableDataSet* t = dm->TabProjekt;
    // A pending edit is cancelled before the deletion, and an empty table deletes nothing.
    if (t->isEditing()) t->cancel();
    if (!t->isEmpty()) {
        const QString kommnr = aktuelleKommnr();
        TProjektRegeln(*dm).projektLoeschen(kommnr);
        // Once the project is gone, its lock held here is dropped through vergessen, not released
        // through freigeben.
        if (m_sperre->haelt(kommnr)) m_sperre->vergessen();
    }
    // Unlike showing the next project, the window returns to its start view:
    // the row that became current was never locked here and must not look open.
    FormShow();
}

void TRavezuzForm::SpeedButtonQuorbexClick() {
    if (dm->TabProjekt->isEditing()) {
        // Pending input is saved first, so the window opened next reads the stored row.
        bindungenSchreiben();
        dm->TabProjekt->post();
    }
    // A project without a number opens the search window SucheQuorbex; one with a number opens the
    // matching window PosAbgleichForm.
    oeffnen(aktuelleKommnr().isEmpty() ? QStringLiteral("SucheQuorbex") : QStringLiteral("PosAbgleichForm"));
    // The imported blank project keeps its lock under its new number.
    m_sperre->nummerErhalten(aktuelleKommnr());
    sperreGeschrieben();
}

// Lock deletion is offered only with Satzsperre set.
void TRavezuzForm::PopupMenuGrid1Popup() { freigeben(QStringLiteral("Sperrelschen1"), IniDaten.Satzsperre); }

void TRavezuzForm::Sperrelschen1Click() {
    if (!IniDaten.Satzsperre || dm->TabProjekt->isEmpty()) return;
    dialogs::information(QStringLiteral("ACHTUNG ! Kein anderer Arbeitsplatz darf das Programm benutzen."));
    // Deletes the current row's lock whichever workstation holds it, after warning the user. The
    // state is then brought up to date and the lock label reset.
    m_sperre->loeschen(aktuelleKommnr());
    sperreGeschrieben();
    sperreAnzeigen();
    repaint();
}

void TRavezuzForm::FormClose() {
    try {
        // Both paths clear the open project, detach it and close the sessions. A failed release
        // still does all three before the error is rethrown.
        m_sperre->freigeben();
    } catch (const data::DbError&) {
        // The sessions close anyway; the lock can be released by hand.
        dm->OffenesProjekt.clear();
        ProjektAbkoppeln();
        dm->SitzungenSchliessen();
        throw;
    }
    dm->OffenesProjekt.clear();
    ProjektAbkoppeln();
    dm->SitzungenSchliessen();
}

// --- Private operations ------------------------------------------------------------------------------

namespace {
// What each view shows and enables: its button row and the header fields.
enum class Felder { Gesperrt, Frei, Loeschansicht };
// One row of the view table: the view, the method that shows its button row, and how the header
// fields look in it.
struct AnsichtZeile {
    TRavezuzForm::Ansicht ansicht;
    void (TRavezuzForm::*reihe)();
    Felder felder;
};
}  // namespace

// Hides all four rows and disables their buttons, then shows the view's row and sets the fields.
// Example: Loeschen shows the delete row with both delete buttons enabled, and the fields disabled
// on light red. m_ansicht is read later by eventFilter and SpeedButtonProjektOpenClick.
void TRavezuzForm::ansichtZeigen(Ansicht a) {
    static const AnsichtZeile kAnsichten[] = {
        {Ansicht::Start, &TRavezuzForm::PanelBearbeitenEin, Felder::Gesperrt},
        {Ansicht::Suche, &TRavezuzForm::PanelSuchenEin, Felder::Gesperrt},
        {Ansicht::Offen, &TRavezuzForm::PanelBearbeitenEin, Felder::Gesperrt},
        {Ansicht::Bearbeiten, &TRavezuzForm::PanelSpeichernEin, Felder::Frei},
        {Ansicht::Loeschen, &TRavezuzForm::PanelLoeschenEin, Felder::Loeschansicht},
    };
    for (const AnsichtZeile& z : kAnsichten) {
        if (z.ansicht != a) continue;
        PanelBearbeitenAus();
        PanelSpeichernAus();
        PanelLoeschenAus();
        PanelSuchenAus();
        (this->*z.reihe)();
        if (z.felder == Felder::Gesperrt) FelderSperren();
        else if (z.felder == Felder::Frei) FelderFreigeben();
        else FelderLoeschAnsicht();
    }
    m_ansicht = a;
}


// Neu is disabled here; ProjektAbkoppeln enables it again whenever no project is attached.
void TRavezuzForm::PanelBearbeitenEin() {
    PanelRavezuz->show();
    for (const char* n : {"SpeedButtonSuchen", "SpeedButtonBearbeiten", "SpeedButtonEnde"})
        freigeben(QLatin1String(n), true);
    freigeben(QStringLiteral("SpeedButtonNeu"), false);
}

void TRavezuzForm::PanelBearbeitenAus() {
    PanelRavezuz->hide();
    for (const char* n : {"SpeedButtonSuchen", "SpeedButtonBearbeiten", "SpeedButtonEnde", "SpeedButtonNeu"})
        freigeben(QLatin1String(n), false);
}

void TRavezuzForm::PanelSpeichernEin() {
    PanelBearbeiten->show();
    for (const char* n : {"SpeedButtonSpeichern", "SpeedButtonNichtSpeichern", "SpeedButtonLoeschen"})
        freigeben(QLatin1String(n), true);
}

void TRavezuzForm::PanelSpeichernAus() {
    PanelBearbeiten->hide();
    for (const char* n : {"SpeedButtonSpeichern", "SpeedButtonNichtSpeichern", "SpeedButtonLoeschen"})
        freigeben(QLatin1String(n), false);
}

void TRavezuzForm::PanelLoeschenEin() {
    PanelLoeschen->show();
    freigeben(QStringLiteral("SpeedButtonNeinLoeschen"), true);
    freigeben(QStringLiteral("SpeedButtonJaLoeschen"), true);
}

void TRavezuzForm::PanelLoeschenAus() {
    PanelLoeschen->hide();
    freigeben(QStringLiteral("SpeedButtonNeinLoeschen"), false);
    freigeben(QStringLiteral("SpeedButtonJaLoeschen"), false);
}

void TRavezuzForm::PanelSuchenEin() {
    PanelSuchen->show();
    freigeben(QStringLiteral("SpeedButtonSuchenEnde"), true);
}

void TRavezuzForm::PanelSuchenAus() {
    PanelSuchen->hide();
    freigeben(QStringLiteral("SpeedButtonSuchenEnde"), false);
}

// Sets every bound header edit and the position-number check box alike: enabled or not, with the
// given background and black text.
void TRavezuzForm::felderFaerben(bool aktiv, const QColor& farbe) {
    // Fields the user may not change keep dark text on their colour: they are
    // read every day in the open view, not greyed out.
    for (const auto& [edit, feld] : std::as_const(m_kopfFelder)) {
        edit->setEnabled(aktiv);
        farbeSetzen(edit, QPalette::Base, farbe);
        farbeSetzen(edit, QPalette::Text, Qt::black);
    }
    DBCBPosNr->setEnabled(aktiv);
    farbeSetzen(DBCBPosNr, QPalette::WindowText, Qt::black);
}

void TRavezuzForm::FelderSperren() { felderFaerben(false, kWeiss); }
void TRavezuzForm::FelderFreigeben() { felderFaerben(true, kWeiss); }
void TRavezuzForm::FelderLoeschAnsicht() { felderFaerben(false, kHellrot); }

void TRavezuzForm::ProjektAbkoppeln() {
    // Detaching first keeps the detail tables from loading while the bindings and grid sources are
    // taken down.
    dm->ProjektLoesen();  // the detail tables load nothing meanwhile
    qDeleteAll(m_bindungen);
    m_bindungen.clear();
    qDeleteAll(m_textBindungen);
    m_textBindungen.clear();
    for (const auto& [edit, feld] : std::as_const(m_kopfFelder)) edit->clear();
    DBCBPosNr->setChecked(false);
    for (TDBBGrid* g : std::as_const(m_tabGrids)) g->setDataSource(nullptr);
    for (const char* n : {"SpeedButtonBearbeiten", "SpeedButtonErfassen", "SpeedButtonAusgabe", "SpeedButtonUebergabe",
                          "SpeedButtonPosBearbeiten", "SpeedButtonBlattBearb", "SpeedButtonRaumBearb",
                          "SpeedButtonTeilMengen", "SpeedButtonBaustelleCopy", "SpeedButtonNachtrag", "Stammdaten1",
                          "Erfassung1", "Ausgabe1"})
        freigeben(QLatin1String(n), false);
    // Without a project, right clicks on the tab grids show no menu.
    m_popupAuto = false;
    freigeben(QStringLiteral("SpeedButtonNeu"), true);
}

void TRavezuzForm::ProjektAnkoppeln() {
    // Detaching first means repeated calls never stack bindings on the same edits.
    ProjektAbkoppeln();
    for (const auto& [edit, feld] : std::as_const(m_kopfFelder))
        m_bindungen << new data::LineEditBinding(edit, dm->DSProjekt, feld);
    m_bindungen << new data::CheckBoxBinding(DBCBPosNr, dm->DSProjekt, QStringLiteral("pos_oz"));
    // After the binding has put the record into edit and taken the value.
    connect(DBCBPosNr, &QCheckBox::clicked, m_bindungen.last(), [this] { ausfuehren([this] { DBCBPosNrClick(); }); });
    m_textBindungen << new data::LabelBinding(DBText1, dm->DSProjekt, QStringLiteral("kommnr"))
                    << new data::LabelBinding(DBTextOZ_Maske, dm->DSProjekt, QStringLiteral("gaeb_oz"))
                    << new data::LabelBinding(DBText6, dm->DSPosition, QStringLiteral("losnr"))
                    << new data::LabelBinding(DBText7, dm->DSPosition, QStringLiteral("titelnr"));
    DBGridPosition->setDataSource(dm->DSPosition);
    DBGridPosition1->setDataSource(dm->DSPosition);
    DBGridBlatt->setDataSource(dm->DSBlatt);
    DBGridRaum->setDataSource(dm->DSRaum);
    DBGridTeilMenge->setDataSource(dm->DSPosMenge);
    DBBGridBaustelle->setDataSource(dm->DSErfass);
    DBBGridNachtrag->setDataSource(dm->DSRavezuzPos);
    for (const char* n : {"SpeedButtonBearbeiten", "SpeedButtonErfassen", "SpeedButtonAusgabe", "SpeedButtonUebergabe",
                          "SpeedButtonPosBearbeiten", "SpeedButtonBlattBearb", "SpeedButtonRaumBearb",
                          "SpeedButtonTeilMengen", "SpeedButtonBaustelleCopy", "SpeedButtonNachtrag", "Stammdaten1",
                          "Erfassung1", "Ausgabe1"})
        freigeben(QLatin1String(n), true);
    m_popupAuto = true;
    freigeben(QStringLiteral("SpeedButtonNeu"), false);
    // The project is bound last, after every grid and label already has its source.
    dm->ProjektAnbinden();  // the project's rows only
}

void TRavezuzForm::kopfFarbe(bool suche) {
    // Yellow header with black labels while searching; blue with white labels otherwise.
    farbeSetzen(Panel1, QPalette::Window, suche ? kGelb : kBlau);
    for (QLabel* l : std::as_const(m_kopfLabels)) farbeSetzen(l, QPalette::WindowText, suche ? Qt::black : kWeiss);
}

void TRavezuzForm::suchModus(bool suche) {
    kopfFarbe(suche);
    // The focus leaves the search edits before they hide, so that it does not
    // pass from one to the other.
    if (!suche && (EditProjektnummer->hasFocus() || EditSuchbegriff->hasFocus())) DBGridPosition->setFocus();
    DBEditProjektnummer->setVisible(!suche);
    DBEditSuchbegriff->setVisible(!suche);
    if (!suche) {
        // The signals are blocked so that clearing the search edits does not run a search through
        // textChanged.
        const QSignalBlocker b1(EditProjektnummer), b2(EditSuchbegriff);
        EditProjektnummer->clear();
        EditSuchbegriff->clear();
    }
    EditProjektnummer->setVisible(suche);
    EditSuchbegriff->setVisible(suche);
    EditProjektnummer->setEnabled(suche);
    EditSuchbegriff->setEnabled(suche);
}

// Example: 350 shows the project list, lifts the height limit and gives the splitter the total
// minus 350, then 350. 32 hides the list and fixes the panel at 32. Before the first layout the
// splitter has height 0, so the stored window height is used instead.
void TRavezuzForm::panel5Hoehe(int hoehe) {
    // 32: only the button bar; 350: the project grid shows above it.
    const bool suche = hoehe > 32;
    DBGrid1->setVisible(suche);
    Panel5->setMaximumHeight(suche ? QWIDGETSIZE_MAX : hoehe);
    Panel5->setMinimumHeight(suche ? 0 : hoehe);
    const int gesamt = m_splitterUnten->height() > 0 ? m_splitterUnten->height() : IniDaten.FensterProjektHoehe;
    m_splitterUnten->setSizes({qMax(0, gesamt - hoehe), hoehe});
}

void TRavezuzForm::sperreAnzeigen() {
    // The label shows when the current row's lock field is non-zero. An empty table never shows
    // it.
    const bool gesperrt = !dm->TabProjekt->isEmpty() && dm->TabProjekt->fieldByName(QStringLiteral("lock")).asInteger() != 0;
    LabelLock->setVisible(gesperrt);
}

void TRavezuzForm::sperreFreigeben() {
    // With no lock held, only OffenesProjekt is cleared; nothing is written and the table is not
    // read again.
    if (!m_sperre->haeltEine()) {
        dm->OffenesProjekt.clear();
        return;
    }
    m_sperre->freigeben();
    sperreGeschrieben();
}

bool TRavezuzForm::sperreNehmen(const QString& kommnr) {
    // A refused lock also brings the state up to date, so the label and OffenesProjekt match the
    // stored row before the message appears.
    if (m_sperre->nehmen(kommnr)) return true;
    sperreGeschrieben();
    dialogs::information(QStringLiteral("Projekt wird bereits bearbeitet."));
    return false;
}

void TRavezuzForm::sperreGeschrieben() {
    // The previous open project is kept. Nothing more happens while the table is inactive or being
    // edited. Example: releasing 100 with row 100 current makes both sides own, so only that row
    // is read again; opening 200 with 100 current reads the whole list.
    const QString vorher = std::exchange(dm->OffenesProjekt, m_sperre->offen());
    data::TableDataSet* t = dm->TabProjekt;
    if (!t->isActive() || t->isEditing()) return;
    // A lock written for the current project reads its row again, not the
    // whole project list; a lock of another row reads the list.
    const QString aktuell = aktuelleKommnr();
    const auto eigene = [&aktuell](const QString& kommnr) { return kommnr.isEmpty() || kommnr == aktuell; };
    if (!t->isEmpty() && eigene(vorher) && eigene(dm->OffenesProjekt)) t->refreshRecord();
    else t->refresh();
}

void TRavezuzForm::bindungenSchreiben() {
    // Only bindings with typed but uncommitted input write into the record.
    for (data::FieldBinding* b : std::as_const(m_bindungen))
        if (b->hasPendingInput()) b->commit();
}

void TRavezuzForm::zurPositionsliste() {
    PageControl1->setCurrentWidget(TabSheetPosition);
    DBGridPosition->setFocus();
}

QString TRavezuzForm::aktuelleKommnr() const {
    // An empty table still yields the number while it is being edited, for example a row just
    // appended. Otherwise an empty table gives an empty string.
    return dm->TabProjekt->isEmpty() && !dm->TabProjekt->isEditing()
               ? QString()
               : dm->TabProjekt->fieldByName(QStringLiteral("kommnr")).asString();
}

// --- Tabs and commands ------------------------------------------------------------------------------

void TRavezuzForm::PopupMenuGridPopup() {
    // On the quantity tab only the summing entry is enabled; on every other tab only the edit
    // entry.
    const bool teilmengen = PageControl1->currentWidget() == TabSheetTeilmenge;
    freigeben(QStringLiteral("TRSummenberechnen1"), teilmengen);
    freigeben(QStringLiteral("Bearbeiten1"), !teilmengen);
}

// On the quantity tab none of the branches applies, so nothing happens there.
void TRavezuzForm::Bearbeiten1Click() {
    QWidget* seite = PageControl1->currentWidget();
    if (seite == TabSheetPosition) DBGridPositionDblClick();
    else if (seite == TabSheetBlatt) DBGridBlattDblClick();
    else if (seite == TabSheetRaum) DBGridRaumDblClick();
    else if (seite == TabSheetRavezuzBaustelle) SpeedButtonBaustelleCopyClick();
    else if (seite == TabSheetNachtrag) SpeedButtonNachtragClick();
}

void TRavezuzForm::DBGridPositionDblClick() { ausfuehren([this] { oeffnen(QStringLiteral("ProjektPosForm")); }); }
void TRavezuzForm::DBGridBlattDblClick() { ausfuehren([this] { oeffnen(QStringLiteral("BlattForm")); }); }
void TRavezuzForm::DBGridRaumDblClick() { ausfuehren([this] { oeffnen(QStringLiteral("RaumForm")); }); }
void TRavezuzForm::SpeedButtonBaustelleCopyClick() {
    ausfuehren([this] { oeffnen(QStringLiteral("CopyFormBaustelle")); });
}
void TRavezuzForm::SpeedButtonNachtragClick() {
    ausfuehren([this] { oeffnen(QStringLiteral("NachtragFormBaustelle")); });
}

void TRavezuzForm::SpeedButtonErfassenClick() {
    if (IniDaten.RavezuzBaustelle) Baustellenaufmass1Click();
    else Ravezuzerfassen1Click();
}

void TRavezuzForm::Baustellenaufmass1Click() { oeffnen(QStringLiteral("ErfassungFormBaustelle")); }

void TRavezuzForm::Ravezuzerfassen1Click() {
    // Without a connected line editor, nothing happens and no message is shown.
    if (!fensterVerbunden(QStringLiteral("BerechnungForm"))) return;
    QSqlQuery q = dm->Verbindung().exec(QStringLiteral("select count(*) from blatt where kommnr = ?"), {aktuelleKommnr()});
    // A failed query and a count of 0 both mean no sheet yet, so the editor is not opened.
    if (!q.next() || q.value(0).toInt() == 0) {
        dialogs::information(QStringLiteral("Bitte zuerst mindestens ein Aufmaßblatt anlegen !"));
        return;
    }
    oeffnen(QStringLiteral("BerechnungForm"));
}

void TRavezuzForm::SpeedButtonMengenClick() { dm->Mengen_Zusammenfassen(); }

void TRavezuzForm::TRSummenberechnen1Click() {
    if (dm->TabProjekt->isEmpty()) return;
    // Summed under the lock: this workstation's, or taken for the summary; a
    // project another workstation holds is left to it.
    const QString kommnr = aktuelleKommnr();
    const bool gehalten = m_sperre->haelt(kommnr);
    if (!gehalten && !sperreNehmen(kommnr)) return;
    try {
        // The summing runs in one transaction; it is committed only when the summing returns.
        data::Transaction tx(dm->Verbindung());
        dm->Mengen_Zusammenfassen();
        tx.commit();
    } catch (...) {
        // On failure the quantities are read again and a lock taken only for the summing is
        // released. The state is brought up to date and the error rethrown.
        if (dm->TabPosMenge->isActive()) dm->TabPosMenge->refresh();
        // A lock taken only for the summary goes again.
        if (!gehalten) m_sperre->freigeben();
        sperreGeschrieben();
        throw;
    }
    // Afterwards the project is unlocked, also when it was opened here, and no
    // longer counts as opened here: a later search or close leaves the lock to
    // whichever workstation takes it next.
    m_sperre->freigeben();
    sperreGeschrieben();
}

void TRavezuzForm::DBCBPosNrClick() {
    data::TableDataSet* t = dm->TabProjekt;
    // Reacts only while the project row is being edited, and does nothing without an OZ mask.
    if (!t->isEditing()) return;
    const QString maske = t->fieldByName(QStringLiteral("gaeb_oz")).asString();
    if (maske.isEmpty()) {
        dialogs::information(QStringLiteral("Keine OZ-Maske vorhanden."));
        return;
    }
    const bool an = DBCBPosNr->isChecked();
    auto aktuellesOz = [this]() {
        data::TableDataSet* p = dm->TabPosition;
        return p->isActive() && !p->isEmpty() ? p->fieldByName(QStringLiteral("posnr_oz")).asString() : QString();
    };
    // Example: checking the box when positions already have an OZ number asks first, and renumbers
    // only on yes. The second test then finds OZ numbers present and does nothing. With no OZ
    // numbers yet, the second test renumbers without asking. Unchecking does nothing.
    if (an && !aktuellesOz().isEmpty() &&
        dialogs::question(QStringLiteral("Positionsnummern sind bereits umgerechnet. Neu übernehmen")))
        TProjektRegeln(*dm).positionenNummerieren(aktuelleKommnr(), maske);
    if (an && aktuellesOz().isEmpty()) TProjektRegeln(*dm).positionenNummerieren(aktuelleKommnr(), maske);
}

void TRavezuzForm::PageControl1Change() {
    // The supplement tab puts focus on its grid; leaving it for any other tab closes QNachtrag.
    if (PageControl1->currentWidget() == TabSheetNachtrag) DBBGridNachtrag->setFocus();
    else dm->QNachtrag->close();
}
