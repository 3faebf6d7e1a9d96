/*
 * A wizard that hands measured quantities from the measurement database back to the ERP. A stacked
 * widget holds five pages: selection, selected data, SQL query, start and protocol. Back and Next
 * move between them, and the query page appears only in the developer version. Next on the
 * selection page checks the choice and runs it through TRueckUebergabe into QPosRueck. The start
 * page's button then runs the transfer: callbacks fill the value labels and the progress bar, and
 * a protocol file is written in the working folder, which the last page loads. A project panel
 * follows TabProjekt through its signals, and done closes QPosRueck and QRueckTemp.
 */
#include "erp/ravezuzrueck.h"

#include "core/datenmodul.h"
#include "core/folders.h"
#include "core/inidaten.h"
#include "core/tools.h"
#include "erp/erpuebernahme.h"
#include "frame/hilfehook.h"
#include "platform/data/datasetmodel.h"
#include "platform/dialogs/dialogs.h"
#include "platform/text/numberformat.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Help context that THilfeHook attaches to this dialog.
constexpr int kHilfeKontext = 1130;

// Holds the display of a data set; released on every way out.
class AnzeigeHalten {
public:
    // Disables controls in the constructor and re-enables them in the destructor. This also covers
    // a DbError leaving the scope, as in blaetterPruefen.
    explicit AnzeigeHalten(data::DataSet* ds) : m_ds(ds) { m_ds->disableControls(); }
    ~AnzeigeHalten() { m_ds->enableControls(); }
    // Copying is deleted so that each disable is matched by exactly one enable.
    AnzeigeHalten(const AnzeigeHalten&) = delete;
    AnzeigeHalten& operator=(const AnzeigeHalten&) = delete;

private:
    data::DataSet* m_ds;
};

// The leading blanks belong to the captions shown in PanelTop. SpeedButtonBackClick trims the data
// caption when it goes back from the start page.
const QString kSeiteSelect = QStringLiteral("    Auswahlkriterien setzen");
const QString kSeiteData = QStringLiteral("    Ausgewählte Daten anzeigen");
const QString kSeiteQuery = QStringLiteral("    SQL-Abfrage");
const QString kSeiteStart = QStringLiteral("    Übergabe der Daten");
const QString kSeiteProtokoll = QStringLiteral("    Übergabeprotokoll anzeigen");
// SpeedButtonMengenClick compares the status text with this constant to clear it. The text shown
// and the constant must therefore stay identical.
const QString kKeineDaten = QStringLiteral("Keine Daten vorhanden! Bitte erst Mengen zusammenfassen.");

// The object name is set only when one is given.
QLabel* label(const QString& text, QWidget* parent, const QString& name = QString()) {
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

// Auto-default is off so that Enter does not fire the button.
QPushButton* knopf(const QString& text, const QString& name, const QString& hinweis, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(hinweis);
    b->setAutoDefault(false);
    return b;
}
}  // namespace

// Without a data module the global DatenModul is used. The ERP file set comes from the
// configuration's ERP settings and lives as long as the dialog.
TRavezuzRueckForm::TRavezuzRueckForm(QWidget* parent, TDatenModul* dm)
    : QDialog(parent), m_dm(dm ? dm : DatenModul), m_erp(std::make_unique<erp::ErpDateien>(erp::ErpEinstellungenAusIni())) {
    setObjectName(QStringLiteral("RavezuzRueckForm"));
    THilfeHook::kontextSetzen(this, kHilfeKontext);
    setWindowTitle(QStringLiteral("Übergabe an Quorbex"));
    resize(440, 444);
    auto* haupt = new QVBoxLayout(this);

    // Project panel.
    auto* projekt = new QWidget(this);
    projekt->setObjectName(QStringLiteral("PanelProjekt"));
    // Without autoFillBackground the teal Window colour would not be painted.
    projekt->setAutoFillBackground(true);
    QPalette teal = projekt->palette();
    teal.setColor(QPalette::Window, QColor(0, 128, 128));
    teal.setColor(QPalette::WindowText, Qt::white);
    projekt->setPalette(teal);
    auto* projektLayout = new QVBoxLayout(projekt);
    projektLayout->addWidget(label(QStringLiteral("Projekt"), projekt, QStringLiteral("LabelProjekt")));
    for (int i = 0; i < 3; ++i) {
        // DBText1 to DBText3 receive kommnr, Bezeichn and Baustelle in projektAnzeigen.
        m_projekt[i] = label(QString(), projekt, QStringLiteral("DBText%1").arg(i + 1));
        m_projekt[i]->setAlignment(Qt::AlignCenter);
        QFont f = m_projekt[i]->font();
        f.setBold(true);
        m_projekt[i]->setFont(f);
        projektLayout->addWidget(m_projekt[i]);
    }
    haupt->addWidget(projekt);

    PanelTop = label(QString(), this, QStringLiteral("PanelTop"));
    QFont fett = PanelTop->font();
    fett.setBold(true);
    PanelTop->setFont(fett);
    PanelTop->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    haupt->addWidget(PanelTop);

    PageControlWizzard = new QStackedWidget(this);
    PageControlWizzard->setObjectName(QStringLiteral("PageControlWizzard"));
    haupt->addWidget(PageControlWizzard, 1);

    // Select page.
    TabSheetSelect = new QWidget;
    TabSheetSelect->setObjectName(QStringLiteral("TabSheetSelect"));
    {
        auto* l = new QVBoxLayout(TabSheetSelect);
        RadioGroupAuswahl = new QGroupBox(QStringLiteral(" Auswahl "), TabSheetSelect);
        RadioGroupAuswahl->setObjectName(QStringLiteral("RadioGroupAuswahl"));
        auto* rg = new QGridLayout(RadioGroupAuswahl);
        m_auswahl = new QButtonGroup(this);
        auto* angebot = new QRadioButton(QStringLiteral("Angebotsaufmaß"), RadioGroupAuswahl);
        angebot->setObjectName(QStringLiteral("RadioAngebotsaufmass"));
        auto* teil = new QRadioButton(QStringLiteral("Teilrechnungsaufmaß"), RadioGroupAuswahl);
        teil->setObjectName(QStringLiteral("RadioTeilrechnungsaufmass"));
        // The ids are what ItemIndex returns: 0 for the offer measurement, 1 for the
        // partial-invoice measurement. Auswahl and the page logic test these values.
        m_auswahl->addButton(angebot, 0);
        m_auswahl->addButton(teil, 1);
        rg->addWidget(angebot, 0, 0);
        rg->addWidget(teil, 0, 1);
        // setChecked does not emit idClicked, so RadioGroupAuswahlClick does not run here. The
        // fields keep their built state until a click or setItemIndex.
        teil->setChecked(true);
        connect(m_auswahl, &QButtonGroup::idClicked, this, [this] { RadioGroupAuswahlClick(); });
        l->addWidget(RadioGroupAuswahl);

        auto* was = new QGroupBox(QStringLiteral(" Was wird übergeben ? "), TabSheetSelect);
        was->setObjectName(QStringLiteral("GroupBoxWas"));
        auto* wg = new QGridLayout(was);
        wg->addWidget(label(QStringLiteral("Teilaufmaß"), was, QStringLiteral("LabelTeilaufmass")), 0, 0);
        LabelVon = label(QStringLiteral("von:"), was, QStringLiteral("LabelVon"));
        EditVon = new QLineEdit(was);
        EditVon->setObjectName(QStringLiteral("EditVon"));
        LabelBis = label(QStringLiteral("bis:"), was, QStringLiteral("LabelBis"));
        EditBis = new QLineEdit(was);
        EditBis->setObjectName(QStringLiteral("EditBis"));
        CheckBoxEinzeln = new QCheckBox(QStringLiteral("einzeln"), was);
        CheckBoxEinzeln->setObjectName(QStringLiteral("CheckBoxEinzeln"));
        wg->addWidget(LabelVon, 0, 1);
        wg->addWidget(EditVon, 0, 2);
        wg->addWidget(LabelBis, 0, 3);
        wg->addWidget(EditBis, 0, 4);
        wg->addWidget(CheckBoxEinzeln, 1, 2);
        connect(CheckBoxEinzeln, &QCheckBox::clicked, this, &TRavezuzRueckForm::CheckBoxEinzelnClick);
        l->addWidget(was);

        auto* kn = new QHBoxLayout;
        SpeedButtonBlaetter = knopf(QStringLiteral("&Aufmaßblätter"), QStringLiteral("SpeedButtonBlaetter"),
                                    QStringLiteral("Aufmaßblätter bearbeiten."), TabSheetSelect);
        SpeedButtonMengen = knopf(QStringLiteral("&Mengen zus.fassen"), QStringLiteral("SpeedButtonMengen"),
                                  QStringLiteral("Teilmengen zusammenfassen."), TabSheetSelect);
        kn->addWidget(SpeedButtonBlaetter);
        kn->addWidget(SpeedButtonMengen);
        kn->addStretch();
        l->addLayout(kn);
        l->addStretch();
        connect(SpeedButtonBlaetter, &QPushButton::clicked, this, &TRavezuzRueckForm::SpeedButtonBlaetterClick);
        connect(SpeedButtonMengen, &QPushButton::clicked, this, &TRavezuzRueckForm::SpeedButtonMengenClick);
    }
    PageControlWizzard->addWidget(TabSheetSelect);

    // Data page.
    TabSheetData = new QWidget;
    TabSheetData->setObjectName(QStringLiteral("TabSheetData"));
    {
        auto* l = new QVBoxLayout(TabSheetData);
        DBGridData = new QTableView(TabSheetData);
        DBGridData->setObjectName(QStringLiteral("DBGridData"));
        DBGridData->setSelectionBehavior(QAbstractItemView::SelectRows);
        DBGridData->setEditTriggers(QAbstractItemView::NoEditTriggers);
        DBGridData->verticalHeader()->hide();
        // The grid shows four columns of QPosRueck, which ButtonSelectClick fills.
        m_datenModell = new data::DataSetModel(m_dm->QPosRueck, this);
        m_datenModell->setColumns({QStringLiteral("lfdposnr"), QStringLiteral("kennzeichen"), QStringLiteral("mengenr"),
                                   QStringLiteral("menge")});
        DBGridData->setModel(m_datenModell);
        m_datenModell->attachView(DBGridData);
        l->addWidget(DBGridData);
    }
    PageControlWizzard->addWidget(TabSheetData);

    // Query page.
    TabSheetQuery = new QWidget;
    TabSheetQuery->setObjectName(QStringLiteral("TabSheetQuery"));
    {
        auto* l = new QVBoxLayout(TabSheetQuery);
        MemoSQL = new QPlainTextEdit(TabSheetQuery);
        MemoSQL->setObjectName(QStringLiteral("MemoSQL"));
        l->addWidget(MemoSQL);
    }
    PageControlWizzard->addWidget(TabSheetQuery);

    // Start page.
    TabSheetStart = new QWidget;
    TabSheetStart->setObjectName(QStringLiteral("TabSheetStart"));
    {
        auto* g = new QGridLayout(TabSheetStart);
        const char* titel[6] = {"Projektnr.:", "Positionsnr.:", "lfd.Nr. (Quorbex):", "lfd.Nr. (Rovidoz):",
                                "Teilrechnung:", "Menge:"};
        // werte holds the addresses of the member pointers, so the loop assigns the members
        // themselves. titel, werte and namen must list the six entries in the same order.
        QLabel** werte[6] = {&LabelKommNr, &LabelPosNr, &LabelUnterPosNr, &LabelLfdPosnr, &LabelMengeNr, &LabelMenge};
        const char* namen[6] = {"LabelKommNr", "LabelPosNr", "LabelUnterPosNr", "LabelLfdPosnr", "LabelMengeNr",
                                "LabelMenge"};
        for (int i = 0; i < 6; ++i) {
            g->addWidget(label(QString::fromUtf8(titel[i]), TabSheetStart), i, 0);
            *werte[i] = label(QString(), TabSheetStart, QLatin1String(namen[i]));
            g->addWidget(*werte[i], i, 1);
        }
        SpeedButtonRueck = knopf(QStringLiteral("&Übergabe starten"), QStringLiteral("SpeedButtonRueck"),
                                 QStringLiteral("Übergabe nach Quorbex starten."), TabSheetStart);
        g->addWidget(SpeedButtonRueck, 6, 0, 1, 2);
        g->setRowStretch(7, 1);
        connect(SpeedButtonRueck, &QPushButton::clicked, this, &TRavezuzRueckForm::SpeedButtonRueckClick);
    }
    PageControlWizzard->addWidget(TabSheetStart);

    // Protocol page.
    TabSheetProtokoll = new QWidget;
    TabSheetProtokoll->setObjectName(QStringLiteral("TabSheetProtokoll"));
    {
        auto* l = new QVBoxLayout(TabSheetProtokoll);
        MemoProtokoll = new QPlainTextEdit(TabSheetProtokoll);
        MemoProtokoll->setObjectName(QStringLiteral("MemoProtokoll"));
        MemoProtokoll->setReadOnly(true);
        MemoProtokoll->setLineWrapMode(QPlainTextEdit::NoWrap);
        MemoProtokoll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        MemoProtokoll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        MemoProtokoll->setContextMenuPolicy(Qt::ActionsContextMenu);
        Drucken1 = new QAction(QStringLiteral("Im Editor öffnen."), MemoProtokoll);
        Drucken1->setObjectName(QStringLiteral("Drucken1"));
        MemoProtokoll->addAction(Drucken1);
        connect(Drucken1, &QAction::triggered, this, &TRavezuzRueckForm::Drucken1Click);
        l->addWidget(MemoProtokoll);
    }
    PageControlWizzard->addWidget(TabSheetProtokoll);

    // Status panel.
    LabelStatus = label(QString(), this, QStringLiteral("LabelStatus"));
    LabelStatus->setAlignment(Qt::AlignCenter);
    haupt->addWidget(LabelStatus);
    ProgressBarStatus = new QProgressBar(this);
    ProgressBarStatus->setObjectName(QStringLiteral("ProgressBarStatus"));
    // setRange(0, 0) followed by setMaximum(100) leaves the range at 0 to 100 with value 0. The
    // transfer's callbacks set the real maximum later.
    ProgressBarStatus->setRange(0, 0);
    ProgressBarStatus->setMaximum(100);
    ProgressBarStatus->setValue(0);
    haupt->addWidget(ProgressBarStatus);

    // Button bar.
    ControlBar1 = new QWidget(this);
    ControlBar1->setObjectName(QStringLiteral("ControlBar1"));
    ControlBar1->setMinimumHeight(34);
    PanelKnoepfe = new QWidget(ControlBar1);
    PanelKnoepfe->setObjectName(QStringLiteral("Panel2"));
    auto* kn = new QHBoxLayout(PanelKnoepfe);
    kn->setContentsMargins(2, 2, 2, 2);
    SpeedButtonBack = knopf(QStringLiteral("Zurück"), QStringLiteral("SpeedButtonBack"),
                            QStringLiteral("Eine Seite zurückblättern."), PanelKnoepfe);
    SpeedButtonNext = knopf(QStringLiteral("Weiter"), QStringLiteral("SpeedButtonNext"),
                            QStringLiteral("Eine Seite vorwärts blättern."), PanelKnoepfe);
    SpeedButtonEnde = knopf(QStringLiteral("B&eenden"), QStringLiteral("SpeedButtonEnde"),
                            QStringLiteral("Programm beenden"), PanelKnoepfe);
    kn->addWidget(SpeedButtonBack);
    kn->addWidget(SpeedButtonNext);
    kn->addStretch();
    kn->addWidget(SpeedButtonEnde);
    ControlBar1->installEventFilter(this);
    haupt->addWidget(ControlBar1);
    connect(SpeedButtonBack, &QPushButton::clicked, this, &TRavezuzRueckForm::SpeedButtonBackClick);
    connect(SpeedButtonNext, &QPushButton::clicked, this, &TRavezuzRueckForm::SpeedButtonNextClick);
    connect(SpeedButtonEnde, &QPushButton::clicked, this, &TRavezuzRueckForm::SpeedButtonEndeClick);

    // The project panel follows the current project.
    data::DataSet* p = m_dm->TabProjekt;
    // Three signals cover moving to another record, a reset and edits to the current row. All of
    // them refresh the panel.
    connect(p, &data::DataSet::currentChanged, this, &TRavezuzRueckForm::projektAnzeigen);
    connect(p, &data::DataSet::reset, this, &TRavezuzRueckForm::projektAnzeigen);
    connect(p, &data::DataSet::rowChanged, this, &TRavezuzRueckForm::projektAnzeigen);
}

TRavezuzRueckForm::~TRavezuzRueckForm() = default;

// The same path is handed to the transfer, loaded by protokollLaden and opened by Drucken1Click.
QString TRavezuzRueckForm::ProtokollPfad() { return QDir(ArbeitsVerzeichnis()).filePath(erp::kProtokollDatei); }

// Returns -1 when no button is checked.
int TRavezuzRueckForm::ItemIndex() const { return m_auswahl->checkedId(); }

void TRavezuzRueckForm::setItemIndex(int index) {
    // An unknown index leaves the check as it is, but the page is still refreshed.
    if (QAbstractButton* b = m_auswahl->button(index)) b->setChecked(true);
    RadioGroupAuswahlClick();
}

// von and bis are passed as raw text. AuswahlPruefen checks them in auswahlGueltig before any
// selection runs.
erp::RueckAuswahl TRavezuzRueckForm::Auswahl() const {
    erp::RueckAuswahl a;
    a.angebot = ItemIndex() == 0;
    a.von = EditVon->text();
    a.bis = EditBis->text();
    a.einzeln = CheckBoxEinzeln->isChecked();
    return a;
}

void TRavezuzRueckForm::projektAnzeigen() {
    data::DataSet* p = m_dm->TabProjekt;
    const char* felder[3] = {"kommnr", "Bezeichn", "Baustelle"};
    for (int i = 0; i < 3; ++i) {
        // A label is cleared when the table is inactive, the field is missing or there is no
        // current record (recNo below 0).
        const data::Field* f = p->isActive() ? p->findField(QLatin1String(felder[i])) : nullptr;
        m_projekt[i]->setText(f && p->recNo() >= 0 ? f->displayText() : QString());
    }
}

void TRavezuzRueckForm::seite(QWidget* page, const QString& caption) {
    PageControlWizzard->setCurrentWidget(page);
    PanelTop->setText(caption);
}

// Red marks errors and notices, black marks plain information. The colour is set on the label's
// WindowText role.
void TRavezuzRueckForm::status(const QString& text, bool rot) {
    QPalette pal = LabelStatus->palette();
    pal.setColor(QPalette::WindowText, rot ? QColor(Qt::red) : QColor(Qt::black));
    LabelStatus->setPalette(pal);
    LabelStatus->setText(text);
}

// Scans every row of TabBlatt for a non-null teilrechnr. The flag is only ever set here, never
// cleared; FormShow resets it. On a DbError the message is shown and the rest of the scan is
// skipped.
void TRavezuzRueckForm::blaetterPruefen() {
    data::DataSet* b = m_dm->TabBlatt;
    if (b->isActive()) {
        try {
            AnzeigeHalten halten(b);
            const data::Field* f = b->findField(QStringLiteral("teilrechnr"));
            for (int i = 0; f && i < b->recordCount(); ++i)
                if (!b->valueAt(i, f->index()).isNull()) m_teilrechnungGesehen = true;
            // Moving posts a pending sheet edit, which can fail.
            if (!b->isEmpty()) b->first();
        } catch (const data::DbError& e) {
            dialogs::error(e.message());
        }
    }
    // The notice belongs to the partial-invoice choice: an offer needs no
    // partial invoice.
    if (!m_teilrechnungGesehen && ItemIndex() == 1)
        status(QStringLiteral("Es wurden bisher keine Teilrechnungen definiert. Übergabe nicht möglich!"), true);
}

void TRavezuzRueckForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example on restore. Skipping them
    // means FormShow resets the wizard only when the program itself shows the dialog.
    if (!e->spontaneous()) FormShow();
}

// Clears the transfer labels and the status, then starts again on the selection page with Back
// disabled.
void TRavezuzRueckForm::FormShow() {
    status(QString(), false);
    for (QLabel* l : {LabelKommNr, LabelPosNr, LabelUnterPosNr, LabelLfdPosnr, LabelMengeNr, LabelMenge}) l->clear();
    projektAnzeigen();
    m_teilrechnungGesehen = false;
    blaetterPruefen();
    seite(TabSheetSelect, kSeiteSelect);
    SpeedButtonBack->setEnabled(false);
    SpeedButtonNext->setEnabled(true);
}

// The status is cleared first, so the notice from blaetterPruefen appears only if it still holds.
// Offer: von is fixed to "0" and disabled, and bis, the labels and einzeln are hidden. Partial
// invoice: von is cleared and enabled, and bis and einzeln are shown unchecked.
void TRavezuzRueckForm::RadioGroupAuswahlClick() {
    status(QString(), false);
    blaetterPruefen();
    if (ItemIndex() == 0) {
        CheckBoxEinzeln->setChecked(false);
        CheckBoxEinzeln->setEnabled(false);
        CheckBoxEinzeln->hide();
        LabelVon->hide();
        LabelBis->hide();
        EditVon->show();
        EditVon->setText(QStringLiteral("0"));
        EditVon->setEnabled(false);
        EditBis->hide();
    } else {
        CheckBoxEinzeln->show();
        CheckBoxEinzeln->setChecked(false);
        CheckBoxEinzeln->setEnabled(true);
        LabelVon->show();
        LabelBis->show();
        EditVon->show();
        EditVon->clear();
        EditVon->setEnabled(true);
        EditBis->show();
    }
}

// With einzeln checked only von is visible. The hidden bis keeps its text, and that text still
// goes into Auswahl.
void TRavezuzRueckForm::CheckBoxEinzelnClick() {
    const bool bis = !CheckBoxEinzeln->isChecked();
    LabelBis->setVisible(bis);
    EditBis->setVisible(bis);
}

// A rejected choice shows AuswahlPruefen's reason in red.
bool TRavezuzRueckForm::auswahlGueltig() {
    QString fehler;
    if (erp::AuswahlPruefen(Auswahl(), &fehler)) return true;
    status(fehler, true);
    return false;
}

// The SQL produced is put on the query page, and the progress bar's maximum becomes the returned
// count. A DbError is passed to the caller.
void TRavezuzRueckForm::ButtonSelectClick() {
    erp::TRueckUebergabe u(*m_dm, *m_erp);
    u.SqlAnzeigen = [this](const QStringList& sql) { MemoSQL->setPlainText(sql.join(QLatin1Char('\n'))); };
    const int n = u.AuswahlAusfuehren(Auswahl());
    ProgressBarStatus->setMaximum(n);
    ProgressBarStatus->setValue(0);
}

// Forward order is Select, Data, Query (developer version only), Start, Protocol. Back is enabled
// up front and disabled again whenever the selection page refuses to move on, so the first page
// never offers Back.
void TRavezuzRueckForm::SpeedButtonNextClick() {
    SpeedButtonBack->setEnabled(true);
    status(QString(), false);
    QWidget* aktuell = PageControlWizzard->currentWidget();
    if (aktuell == TabSheetStart) {
        seite(TabSheetProtokoll, kSeiteProtokoll);
        SpeedButtonNext->setEnabled(false);
        protokollLaden();
    } else if (aktuell == TabSheetQuery) {
        seite(TabSheetStart, kSeiteStart);
        SpeedButtonNext->setEnabled(true);
    } else if (aktuell == TabSheetData) {
        if (IniDaten.Entwicklerversion)
            seite(TabSheetQuery, kSeiteQuery);
        else
            seite(TabSheetStart, kSeiteStart);
        SpeedButtonNext->setEnabled(true);
    } else if (aktuell == TabSheetSelect) {
        // An empty von stops here, before AuswahlPruefen runs.
        if (EditVon->text().isEmpty()) {
            status(QStringLiteral("Kein Teilaufmass angegeben!"), true);
            EditVon->setFocus();
            SpeedButtonBack->setEnabled(false);
            return;
        }
        if (!auswahlGueltig()) {
            EditVon->setFocus();
            SpeedButtonBack->setEnabled(false);
            return;
        }
        try {
            ButtonSelectClick();
        } catch (const data::DbError& e) {
            SpeedButtonBack->setEnabled(false);
            dialogs::error(e.message());
            return;
        }
        // The count shown comes from QPosRueck after the selection, not from the value
        // ButtonSelectClick received.
        const int n = m_dm->QPosRueck->recordCount();
        if (n == 0) {
            status(kKeineDaten, true);
            SpeedButtonBack->setEnabled(false);
            return;
        }
        seite(TabSheetData, kSeiteData);
        SpeedButtonNext->setEnabled(true);
        status(QString::number(n) + QStringLiteral("  Datensätze vorhanden! "), false);
    }
}

// Leaving the data page returns to the first page and disables Back. Every other step back leaves
// Back enabled. The start page returns to the query page only in the developer version.
void TRavezuzRueckForm::SpeedButtonBackClick() {
    SpeedButtonNext->setEnabled(true);
    QWidget* aktuell = PageControlWizzard->currentWidget();
    if (aktuell == TabSheetData) {
        seite(TabSheetSelect, kSeiteSelect);
        SpeedButtonBack->setEnabled(false);
        return;
    }
    if (aktuell == TabSheetQuery) {
        seite(TabSheetData, kSeiteData);
    } else if (aktuell == TabSheetStart) {
        if (IniDaten.Entwicklerversion)
            seite(TabSheetQuery, kSeiteQuery);
        else
            seite(TabSheetData, kSeiteData.trimmed());
    } else if (aktuell == TabSheetProtokoll) {
        seite(TabSheetStart, kSeiteStart);
    }
    SpeedButtonBack->setEnabled(true);
}

void TRavezuzRueckForm::SpeedButtonBlaetterClick() {
    // BlaetterBearbeiten is a callback set from outside; nothing happens while it is unset.
    if (BlaetterBearbeiten) BlaetterBearbeiten();
}

void TRavezuzRueckForm::SpeedButtonMengenClick() {
    try {
        // On a DbError the message is shown and the status is left unchanged.
        m_dm->Mengen_Zusammenfassen(this);
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
        return;
    }
    // The notice asked for this summary; it no longer holds.
    if (LabelStatus->text() == kKeineDaten) status(QString(), false);
}

// Overwriting follows ControlTRueberschreiben in the configuration. AuswahlGeoeffnet resets the
// bar to the selection's size, and each Schritt advances it by one, capped at the maximum.
// Fortschritt converts the ERP's texts with OemNachAnsi and repaints at once, so the labels update
// while the transfer is still running.
void TRavezuzRueckForm::SpeedButtonRueckClick() {
    erp::TRueckUebergabe u(*m_dm, *m_erp);
    u.Ueberschreiben = IniDaten.ControlTRueberschreiben;
    u.SqlAnzeigen = [this](const QStringList& sql) { MemoSQL->setPlainText(sql.join(QLatin1Char('\n'))); };
    u.AuswahlGeoeffnet = [this](int n) {
        ProgressBarStatus->setMaximum(n);
        ProgressBarStatus->setValue(0);
    };
    u.Schritt = [this] { ProgressBarStatus->setValue(qMin(ProgressBarStatus->value() + 1, ProgressBarStatus->maximum())); };
    u.Fortschritt = [this](const erp::TRueckUebergabe::Anzeige& a) {
        LabelKommNr->setText(OemNachAnsi(a.kommnr));
        LabelPosNr->setText(OemNachAnsi(a.posnr));
        LabelUnterPosNr->setText(QString::number(a.lfdQuorbex));
        LabelLfdPosnr->setText(QString::number(a.lfdposnr));
        LabelMengeNr->setText(QString::number(a.mengenr));
        LabelMenge->setText(text::floatToStr(a.menge));
        repaint();
    };
    const auto ausgang = u.Uebertragen(Auswahl(), ProtokollPfad());
    // "FERTIG !!!" appears for Fertig and Abgelehnt. Any other outcome leaves the status as it is.
    if (ausgang == erp::TRueckUebergabe::Ausgang::Fertig || ausgang == erp::TRueckUebergabe::Ausgang::Abgelehnt)
        status(QStringLiteral("FERTIG !!!"), false);
}

void TRavezuzRueckForm::protokollLaden() {
    QFile f(ProtokollPfad());
    if (!f.open(QIODevice::ReadOnly)) {
        dialogs::error(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(QDir::toNativeSeparators(f.fileName())));
        return;
    }
    // The ERP's numbers in the lines are DOS text.
    QString text = OemNachAnsi(f.readAll());
    // CRLF becomes LF, and the final newline is dropped so the memo ends without an empty last
    // line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    MemoProtokoll->setPlainText(text);
}

void TRavezuzRueckForm::Drucken1Click() {
    // Opens the protocol with the system's application for that file type.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(ProtokollPfad())))
        dialogs::error(QStringLiteral("Die Datei protokoll.txt kann nicht geöffnet werden"));
}

void TRavezuzRueckForm::FormClose() {
    // Each query has its own try block, so a failure closing the first still lets the second
    // close.
    for (data::DataSet* q : {static_cast<data::DataSet*>(m_dm->QPosRueck), static_cast<data::DataSet*>(m_dm->QRueckTemp)})
        try {
            if (q->isActive()) q->close();
        } catch (const data::DbError& e) {
            dialogs::error(e.message());
        }
}

// Accept, reject and close() all arrive here, so FormClose runs before the dialog ends.
void TRavezuzRueckForm::done(int r) {
    FormClose();
    QDialog::done(r);
}

void TRavezuzRueckForm::ControlBar1Resize() {
    // The panel stays 15 pixels short of the bar's right edge. qMax keeps the width from going
    // negative.
    PanelKnoepfe->setGeometry(0, 0, qMax(0, ControlBar1->width() - 15), ControlBar1->height());
}

bool TRavezuzRueckForm::eventFilter(QObject* o, QEvent* e) {
    if (o == ControlBar1 && e->type() == QEvent::Resize) ControlBar1Resize();
    return QDialog::eventFilter(o, e);
}

// Swallowing Escape stops QDialog from rejecting the wizard by keyboard. All other keys go on to
// QDialog.
void TRavezuzRueckForm::keyPressEvent(QKeyEvent* e) {
    // The wizard closes by its buttons only.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}
