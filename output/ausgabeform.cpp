/*
 * Output dialog. The user picks one of nine outputs from ListBox1, sets grouping, sorting,
 * settings, range and variant, then opens a report preview or a table view of the data. The free
 * SQL entry can instead be edited, loaded and saved. The list row is cast directly to
 * AusgabeOptionen::Ausgabe, so the item order has to match that enum. Choosing an output runs
 * SetVorEinstellungen, which applies presets from berichte::vorbelegen and shows or hides
 * controls. Optionen reads the controls back; berichtssql::zusammensetzen turns that into the SQL
 * in MemoSQL, which abfrageFuellen runs on the output's query.
 */
#include "output/ausgabeform.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "frame/anwendung.h"
#include "frame/ravezuzform.h"
#include "frame/tools.h"
#include "output/berichte.h"
#include "output/berichtssql.h"
#include "output/berichtsvorschau.h"
#include "output/datenansichtform.h"
#include "output/freiabfrage.h"
#include "output/textdatei.h"
#include "platform/data/querydataset.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/filedialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Points to the open dialog; set by the constructor and cleared by the destructor only if it still
// points here.
TAusgabeForm* AusgabeForm = nullptr;

namespace {

constexpr int kHilfeKontext = 4000;

// A hint kept with the control but not shown as a tooltip.
void verborgenerHinweis(QWidget* w, const QString& text) { w->setProperty("hint", text); }

// A tooltip is set only for a non-empty hint; verborgenerHinweis stores hints as a property
// instead.
QCheckBox* kasten(QWidget* eltern, const char* name, const QString& text, bool an, const QString& hinweis = QString())
{
    auto* c = new QCheckBox(text, eltern);
    c->setObjectName(QLatin1String(name));
    c->setChecked(an);
    if (!hinweis.isEmpty()) c->setToolTip(hinweis);
    return c;
}

QGroupBox* gruppe(QWidget* eltern, const char* name, const QString& titel)
{
    auto* g = new QGroupBox(titel, eltern);
    g->setObjectName(QLatin1String(name));
    return g;
}

// Button ids are the list indexes, which Optionen casts to the option enums. Buttons fill rows of
// `spalten` cells: with 3 columns the three sort choices share one row, and with 1 they are
// stacked.
QButtonGroup* auswahl(QGroupBox* g, const QStringList& texte, int spalten, const QString& namensStamm)
{
    auto* gruppe = new QButtonGroup(g);
    auto* raster = new QGridLayout(g);
    for (int i = 0; i < texte.size(); ++i) {
        auto* r = new QRadioButton(texte.at(i), g);
        r->setObjectName(namensStamm + QString::number(i));
        gruppe->addButton(r, i);
        raster->addWidget(r, i / spalten, i % spalten);
    }
    return gruppe;
}

}  // namespace

TAusgabeForm::TAusgabeForm(QWidget* parent, TDatenModul* dm) : QDialog(parent), m_dm(dm ? dm : DatenModul)
{
    setObjectName(QStringLiteral("AusgabeForm"));
    setWindowTitle(QStringLiteral("Ausgabe"));
    TRavezuzForm::HilfeKontextSetzen(this, kHilfeKontext);
    aufbauen();
    // Default viewer, a modal TDatenAnsichtForm on the given source; the member can be replaced.
    DatenAnsichtOeffnen = [this](data::DataSource* quelle) {
        TDatenAnsichtForm f(this, m_dm);
        f.setDataSource(quelle);
        f.exec();
    };
    AusgabeForm = this;
}

TAusgabeForm::~TAusgabeForm()
{
    if (AusgabeForm == this) AusgabeForm = nullptr;
}

void TAusgabeForm::aufbauen()
{
    auto* haupt = new QVBoxLayout(this);

    GroupBoxListe = gruppe(this, "GroupBoxListe", QStringLiteral(" Listenauswahl "));
    auto* listeLayout = new QVBoxLayout(GroupBoxListe);
    ListBox1 = new QListWidget(GroupBoxListe);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->addItems({QStringLiteral("Aufmaßliste"), QStringLiteral("Aufmaßblatt"),
                        QStringLiteral("Aufmaßblatt (Variante: Bemerkung links)"), QStringLiteral("Raumbuch"),
                        QStringLiteral("Positionsliste"), QStringLiteral("Mengenzusammenstellung (Teilrechnungsübersicht)"),
                        QStringLiteral("Baustellenaufmass"), QStringLiteral("Aufmaßzettel (Blankoausdruck)"),
                        QStringLiteral("SQL-Abfrage (nur Daten-Export möglich)")});
    // Makes the box exactly tall enough for every row: row height times item count, plus the frame
    // on both sides, plus 2.
    ListBox1->setFixedHeight(ListBox1->sizeHintForRow(0) * ListBox1->count() + 2 * ListBox1->frameWidth() + 2);
    listeLayout->addWidget(ListBox1);
    haupt->addWidget(GroupBoxListe);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Created without a parent; addTab gives them the tab widget as parent.
    TabSheetSel = new QWidget;
    TabSheetSel->setObjectName(QStringLiteral("TabSheetSel"));
    TabSheetSQL = new QWidget;
    TabSheetSQL->setObjectName(QStringLiteral("TabSheetSQL"));
    PageControl1->addTab(TabSheetSel, QStringLiteral("Konfiguration"));
    PageControl1->addTab(TabSheetSQL, QStringLiteral("SQL-Abfrage"));
    haupt->addWidget(PageControl1, 1);

    // --- Konfiguration --------------------------------------------------------
    auto* sel = new QGridLayout(TabSheetSel);

    GroupBoxGruppierung = gruppe(TabSheetSel, "GroupBoxGruppierung", QStringLiteral(" Gruppierung "));
    CheckBoxBlatt = kasten(GroupBoxGruppierung, "CheckBoxBlatt", QStringLiteral("Aufmaßblatt"), true);
    verborgenerHinweis(CheckBoxBlatt, QStringLiteral("Gruppenüberschrift Aufmaßblatt."));
    CheckBoxRaum = kasten(GroupBoxGruppierung, "CheckBoxRaum", QStringLiteral("Raum"), false);
    verborgenerHinweis(CheckBoxRaum, QStringLiteral("Gruppenüberschrift Raum."));
    CheckBoxZwSummen = kasten(GroupBoxGruppierung, "CheckBoxZwSummen", QStringLiteral("Zw.Summen"), false);
    CheckBoxUeber = kasten(GroupBoxGruppierung, "CheckBoxUeber", QStringLiteral("Überschriften"), false);
    auto* grLayout = new QGridLayout(GroupBoxGruppierung);
    grLayout->addWidget(CheckBoxBlatt, 0, 0);
    grLayout->addWidget(CheckBoxRaum, 1, 0);
    grLayout->addWidget(CheckBoxZwSummen, 0, 1);
    grLayout->addWidget(CheckBoxUeber, 1, 1);
    sel->addWidget(GroupBoxGruppierung, 0, 0);

    RadioGroupSortierung = gruppe(TabSheetSel, "RadioGroupSortierung", QStringLiteral(" Sortierung "));
    m_sortierung = auswahl(RadioGroupSortierung,
                           {QStringLiteral("Aufmaßblatt"), QStringLiteral("Raum"), QStringLiteral("Position")}, 3,
                           QStringLiteral("RadioSortierung"));
    // Sorting starts on Aufmaßblatt until a preset changes it.
    m_sortierung->button(0)->setChecked(true);
    sel->addWidget(RadioGroupSortierung, 0, 1);

    GroupBoxSettings = gruppe(TabSheetSel, "GroupBoxSettings", QStringLiteral(" Einstellungen "));
    CheckBoxVorschub = kasten(GroupBoxSettings, "CheckBoxVorschub", QStringLiteral("Seitenvorschub"), true,
                              QStringLiteral("Seitenvorschub nach jedem Blatt/Raum."));
    CheckBoxBerech = kasten(GroupBoxSettings, "CheckBoxBerech", QStringLiteral("ohne Ber.zeilen"), false,
                            QStringLiteral("Ausdruck ohne Berechnungszeilen."));
    CheckBoxMitDaten = kasten(GroupBoxSettings, "CheckBoxMitDaten", QStringLiteral("mit Daten"), false);
    CheckBoxDruckdatum = kasten(GroupBoxSettings, "CheckBoxDruckdatum", QStringLiteral("Duckdatum"), true,
                                QStringLiteral("Das Druckdatum wird ausgegeben."));
    CheckBoxPosOZ = kasten(GroupBoxSettings, "CheckBoxPosOZ", QStringLiteral("Pos.Nr. nach OZ"), false,
                           QStringLiteral("Positionsnummer nach OZ-Maske ausgeben."));
    LabelBetreff = new QLabel(QStringLiteral("Betreffzeilen"), GroupBoxSettings);
    LabelBetreff->setObjectName(QStringLiteral("LabelBetreff"));
    EditBetreff = new QLineEdit(QStringLiteral("1"), GroupBoxSettings);
    EditBetreff->setObjectName(QStringLiteral("EditBetreff"));
    EditBetreff->setToolTip(QStringLiteral("Anzahl der betreffzeilen, die ausgedruckt werden."));
    EditBetreff->setFixedWidth(36);
    LabelBetreff->setBuddy(EditBetreff);
    UpDownBetreff = new QWidget(GroupBoxSettings);
    UpDownBetreff->setObjectName(QStringLiteral("UpDownBetreff"));
    auto* pfeile = new QVBoxLayout(UpDownBetreff);
    pfeile->setContentsMargins(0, 0, 0, 0);
    pfeile->setSpacing(0);
    // Builds the up and down arrows with steps +1 and -1; auto repeat lets a held button keep
    // stepping.
    for (const auto& [pfeil, schritt, name] :
         {std::tuple{Qt::UpArrow, 1, "UpDownBetreffAuf"}, std::tuple{Qt::DownArrow, -1, "UpDownBetreffAb"}}) {
        auto* b = new QToolButton(UpDownBetreff);
        b->setObjectName(QLatin1String(name));
        b->setArrowType(pfeil);
        b->setFixedSize(16, 11);
        b->setAutoRepeat(true);
        // The structured binding is copied into a plain variable so the lambda can capture it.
        const int s = schritt;
        connect(b, &QToolButton::clicked, this, [this, s] { betreffSchritt(s); });
        pfeile->addWidget(b);
    }
    auto* einLayout = new QGridLayout(GroupBoxSettings);
    einLayout->addWidget(CheckBoxVorschub, 0, 0);
    einLayout->addWidget(CheckBoxBerech, 1, 0);
    einLayout->addWidget(CheckBoxMitDaten, 2, 0);
    einLayout->addWidget(CheckBoxDruckdatum, 0, 1);
    einLayout->addWidget(CheckBoxPosOZ, 1, 1);
    auto* betreff = new QHBoxLayout;
    betreff->setSpacing(2);
    betreff->addWidget(LabelBetreff);
    betreff->addSpacing(4);
    betreff->addWidget(EditBetreff);
    betreff->addWidget(UpDownBetreff);
    betreff->addStretch();
    einLayout->addLayout(betreff, 2, 1);
    sel->addWidget(GroupBoxSettings, 1, 0);

    GroupBoxAuswahl = gruppe(TabSheetSel, "GroupBoxAuswahl", QStringLiteral(" Auswahl "));
    CheckBoxBlattRaum = kasten(GroupBoxAuswahl, "CheckBoxBlattRaum", QStringLiteral("Blatt-Nr."), false);
    LabelVon = new QLabel(QStringLiteral("von:"), GroupBoxAuswahl);
    LabelVon->setObjectName(QStringLiteral("LabelVon"));
    Edit1 = new QLineEdit(QStringLiteral("0"), GroupBoxAuswahl);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    LabelBis = new QLabel(QStringLiteral("bis:"), GroupBoxAuswahl);
    LabelBis->setObjectName(QStringLiteral("LabelBis"));
    // The default range 0 to 999999999 covers every number; both texts become the von and bis
    // query parameters.
    Edit2 = new QLineEdit(QStringLiteral("999999999"), GroupBoxAuswahl);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    LabelVon->setBuddy(Edit1);
    LabelBis->setBuddy(Edit2);
    CheckBoxAllePos = kasten(GroupBoxAuswahl, "CheckBoxAllePos", QStringLiteral("alle Positionen"), false);
    CheckBoxAuchAngebot = kasten(GroupBoxAuswahl, "CheckBoxAuchAngebot", QStringLiteral("mit Ang.mengen"), false);
    verborgenerHinweis(CheckBoxAuchAngebot, QStringLiteral("Auch Angebotsmengen ausdrucken."));
    auto* auLayout = new QGridLayout(GroupBoxAuswahl);
    auLayout->addWidget(CheckBoxBlattRaum, 0, 0, 1, 2);
    auLayout->addWidget(LabelVon, 1, 0);
    auLayout->addWidget(Edit1, 1, 1);
    auLayout->addWidget(LabelBis, 2, 0);
    auLayout->addWidget(Edit2, 2, 1);
    auLayout->addWidget(CheckBoxAllePos, 3, 0, 1, 2);
    auLayout->addWidget(CheckBoxAuchAngebot, 4, 0, 1, 2);
    sel->addWidget(GroupBoxAuswahl, 1, 1);

    RadioGroupVariante = gruppe(TabSheetSel, "RadioGroupVariante", QStringLiteral(" Variante "));
    // No variant is checked here; SetVorEinstellungen checks the preset one for the Aufmaßzettel.
    m_variante = auswahl(RadioGroupVariante,
                         {QStringLiteral("Hoch L/B/H"), QStringLiteral("Hoch Tabelle"), QStringLiteral("Quer mit Raum")}, 1,
                         QStringLiteral("RadioVariante"));
    sel->addWidget(RadioGroupVariante, 2, 0);

    RadioGroupVariantePosliste = gruppe(TabSheetSel, "RadioGroupVariantePosliste", QStringLiteral("Variante"));
    RadioGroupVariantePosliste->setToolTip(
        QStringLiteral("Ausdruckvarianten Positionsliste:\nHochformat einfach\nQuerformat ausführlich"));
    m_variantePosliste = auswahl(RadioGroupVariantePosliste, {QStringLiteral("Hochformat"), QStringLiteral("Querformat")},
                                 1, QStringLiteral("RadioVariantePosliste"));
    m_variantePosliste->button(0)->setChecked(true);
    sel->addWidget(RadioGroupVariantePosliste, 2, 1);
    // The empty row below the groups takes up any spare height.
    sel->setRowStretch(3, 1);
    sel->setColumnStretch(0, 1);
    sel->setColumnStretch(1, 1);

    // --- SQL-Abfrage ----------------------------------------------------------
    auto* sqlLayout = new QVBoxLayout(TabSheetSQL);
    MemoSQL = new QPlainTextEdit(TabSheetSQL);
    MemoSQL->setObjectName(QStringLiteral("MemoSQL"));
    MemoSQL->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Stays read-only except for the SQL entry when data export is on.
    MemoSQL->setReadOnly(true);
    sqlLayout->addWidget(MemoSQL, 1);
    auto* sqlKnoepfe = new QHBoxLayout;
    SpeedButtonSQLLaden = new QPushButton(QStringLiteral("Laden"), TabSheetSQL);
    SpeedButtonSQLLaden->setObjectName(QStringLiteral("SpeedButtonSQLLaden"));
    SpeedButtonSQLLaden->setToolTip(QStringLiteral("SQL-Abfrage aus Datei laden."));
    SpeedButtonSQLSpeichern = new QPushButton(QStringLiteral("Speichern"), TabSheetSQL);
    SpeedButtonSQLSpeichern->setObjectName(QStringLiteral("SpeedButtonSQLSpeichern"));
    verborgenerHinweis(SpeedButtonSQLSpeichern, QStringLiteral("SQL-Abfrage in Datei speichern."));
    sqlKnoepfe->addWidget(SpeedButtonSQLLaden);
    sqlKnoepfe->addWidget(SpeedButtonSQLSpeichern);
    sqlKnoepfe->addStretch();
    sqlLayout->addLayout(sqlKnoepfe);

    // --- Knopfleiste ----------------------------------------------------------
    auto* leiste = new QHBoxLayout;
    SpeedButtonVorschau = new QPushButton(QStringLiteral("&Ansicht"), this);
    SpeedButtonVorschau->setObjectName(QStringLiteral("SpeedButtonVorschau"));
    SpeedButtonVorschau->setToolTip(QStringLiteral("Listen ansehen und drucken."));
    SpeedButtonDaten = new QPushButton(QStringLiteral("Datenansicht"), this);
    SpeedButtonDaten->setObjectName(QStringLiteral("SpeedButtonDaten"));
    SpeedButtonDaten->setToolTip(QStringLiteral("Tabellenansicht der Druckdaten."));
    SpeedButtonEnde = new QPushButton(QStringLiteral("B&eenden"), this);
    SpeedButtonEnde->setObjectName(QStringLiteral("SpeedButtonEnde"));
    SpeedButtonEnde->setToolTip(QStringLiteral("Ausgabe beenden"));
    leiste->addWidget(SpeedButtonVorschau);
    leiste->addWidget(SpeedButtonDaten);
    leiste->addStretch();
    leiste->addWidget(SpeedButtonEnde);
    haupt->addLayout(leiste);
    // Enter presses no button.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }

    // The size is fixed with every group visible, so later hiding leaves gaps rather than
    // shrinking the dialog.
    adjustSize();
    setFixedSize(size());

    // A click on a different row fires both this and itemClicked, so the presets are applied
    // twice.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    // A click on the output already selected applies its presets again.
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    // Tab changes made by seiteSetzen are ignored; only the user's switch rebuilds the SQL.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (!m_seiteProgrammatisch) PageControl1Change();
    });
    connect(CheckBoxMitDaten, &QCheckBox::toggled, this, [this] { CheckBoxMitDatenClick(); });
    connect(CheckBoxBlattRaum, &QCheckBox::toggled, this, [this] { CheckBoxBlattRaumClick(); });
    connect(CheckBoxAllePos, &QCheckBox::toggled, this, [this] { CheckBoxAllePosClick(); });
    connect(SpeedButtonVorschau, &QPushButton::clicked, this, &TAusgabeForm::SpeedButtonVorschauClick);
    connect(SpeedButtonDaten, &QPushButton::clicked, this, &TAusgabeForm::SpeedButtonDatenClick);
    connect(SpeedButtonEnde, &QPushButton::clicked, this, &TAusgabeForm::SpeedButtonEndeClick);
    connect(SpeedButtonSQLSpeichern, &QPushButton::clicked, this, &TAusgabeForm::SpeedButtonSQLSpeichernClick);
    connect(SpeedButtonSQLLaden, &QPushButton::clicked, this, &TAusgabeForm::SpeedButtonSQLLadenClick);
}

void TAusgabeForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Centering and presets run on the first show only; later shows keep the user's choices.
    if (m_gezeigt) return;
    m_gezeigt = true;
    FensterZentrieren(this);
    FormShow();
}

void TAusgabeForm::FormShow()
{
    ListBox1->setFocus();
    if (ListBox1->currentRow() != 0) ListBox1->setCurrentRow(0);  // presets through the list's change
    else SetVorEinstellungen();
    // The memo starts with the current SQL of the mass query.
    MemoSQL->setPlainText(m_dm->QPrintMassenzus->sql());
    const bool export_ = IniDaten.DatenExport;
    // The SQL tab and the data view button exist for the user only when data export is enabled.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheetSQL), export_);
    SpeedButtonDaten->setVisible(export_);
}

// -1 when no row is selected.
int TAusgabeForm::ausgabe() const { return ListBox1->currentRow(); }

void TAusgabeForm::seiteSetzen(QWidget* seite)
{
    // The flag brackets the change, so the currentChanged handler skips it.
    m_seiteProgrammatisch = true;
    PageControl1->setCurrentWidget(seite);
    m_seiteProgrammatisch = false;
}

void TAusgabeForm::ListBox1Click() { SetVorEinstellungen(); }

void TAusgabeForm::SetVorEinstellungen()
{
    const int nr = ausgabe();
    if (nr < 0) return;
    // The values the output presets; the rest of the options stay as they are.
    AusgabeOptionen v = Optionen();
    v.ausgabe = AusgabeOptionen::Ausgabe(nr);
    berichte::vorbelegen(v, m_dm);
    CheckBoxPosOZ->setChecked(v.CheckBoxPosOZ);

    const bool export_ = IniDaten.DatenExport;
    const bool zeit = IniDaten.ControlZeit;
    const bool mitDaten = CheckBoxMitDaten->isChecked();
    // The range box with its caption, state and fields.
    auto bereich = [this](const QString& titel, bool anzeigen, bool aktiv) {
        CheckBoxBlattRaum->setText(titel);
        CheckBoxBlattRaum->setVisible(anzeigen);
        CheckBoxBlattRaum->setChecked(true);
        CheckBoxBlattRaum->setEnabled(aktiv);
    };
    auto vonBis = [this](bool anzeigen, bool aktiv) {
        for (QWidget* w : {static_cast<QWidget*>(LabelVon), static_cast<QWidget*>(Edit1),
                           static_cast<QWidget*>(LabelBis), static_cast<QWidget*>(Edit2)}) {
            w->setVisible(anzeigen);
            w->setEnabled(aktiv);
        }
    };
    auto betreff = [this](bool anzeigen) {
        for (QWidget* w : {static_cast<QWidget*>(LabelBetreff), static_cast<QWidget*>(EditBetreff),
                           static_cast<QWidget*>(UpDownBetreff)})
            w->setVisible(anzeigen);
    };

    // Any output except SQL returns to the configuration tab, blocks loading and locks the memo.
    if (nr != AusgabeOptionen::SqlAbfrage) {
        seiteSetzen(TabSheetSel);
        SpeedButtonSQLLaden->setEnabled(false);
        SpeedButtonSQLSpeichern->setEnabled(true);
        MemoSQL->setReadOnly(true);
    }
    SpeedButtonVorschau->setEnabled(nr != AusgabeOptionen::SqlAbfrage);
    // These tests rely on the enum order. Gruppierung shows for outputs up to Positionsliste and
    // Sortierung for outputs up to Raumbuch, so Raumbuch shows both and Positionsliste hides the
    // sorting.
    GroupBoxGruppierung->setVisible(nr <= AusgabeOptionen::Positionsliste);
    RadioGroupSortierung->setVisible(nr <= AusgabeOptionen::Raumbuch);
    GroupBoxSettings->setVisible(nr != AusgabeOptionen::Baustellenaufmass && nr != AusgabeOptionen::SqlAbfrage);
    RadioGroupVariante->setVisible(nr == AusgabeOptionen::Aufmasszettel);
    RadioGroupVariantePosliste->setVisible(nr == AusgabeOptionen::Positionsliste);
    if (nr != AusgabeOptionen::SqlAbfrage) {
        CheckBoxDruckdatum->setEnabled(true);
        CheckBoxPosOZ->setVisible(true);
    }
    if (nr <= AusgabeOptionen::Positionsliste) {
        CheckBoxBlatt->setChecked(v.CheckBoxBlatt);
        // A box preset to checked is locked; one preset to unchecked stays changeable. For
        // example, v.CheckBoxBlatt true gives a checked, disabled box.
        CheckBoxBlatt->setEnabled(!CheckBoxBlatt->isChecked());
        CheckBoxRaum->setChecked(v.CheckBoxRaum);
        CheckBoxRaum->setEnabled(!CheckBoxRaum->isChecked());
        CheckBoxZwSummen->setVisible(nr == AusgabeOptionen::Positionsliste);
        CheckBoxUeber->setVisible(nr == AusgabeOptionen::Positionsliste);
        betreff(true);
        CheckBoxAllePos->setVisible(false);
        CheckBoxAuchAngebot->setVisible(false);
    }
    // Aufmaßblatt through Positionsliste show the page break and calculation-line options and the
    // von/bis fields.
    if (nr >= AusgabeOptionen::Aufmassblatt && nr <= AusgabeOptionen::Positionsliste) {
        CheckBoxVorschub->setVisible(true);
        CheckBoxBerech->setVisible(true);
        CheckBoxMitDaten->setVisible(false);
        GroupBoxAuswahl->setVisible(true);
        vonBis(true, true);
    }

    switch (nr) {
    case AusgabeOptionen::Aufmassliste:
        m_sortierung->button(v.sortierung)->setChecked(true);
        GroupBoxAuswahl->setVisible(false);
        // The group is hidden, and isVisibleTo leaves the box's own visibility as it was.
        bereich(QStringLiteral("Blatt-Nr."), CheckBoxBlattRaum->isVisibleTo(GroupBoxAuswahl), false);
        break;
    case AusgabeOptionen::Aufmassblatt:
    case AusgabeOptionen::AufmassblattBemerkungLinks:
        m_sortierung->button(v.sortierung)->setChecked(true);
        bereich(QStringLiteral("Blatt-Nr."), true, false);
        break;
    case AusgabeOptionen::Raumbuch:
        m_sortierung->button(v.sortierung)->setChecked(true);
        bereich(QStringLiteral("Raum-Nr."), true, false);
        break;
    case AusgabeOptionen::Positionsliste:
        CheckBoxVorschub->setChecked(v.CheckBoxVorschub);
        bereich(QStringLiteral("Positionsnr."), true, false);
        break;
    case AusgabeOptionen::Teilrechnungsuebersicht:
        CheckBoxZwSummen->setVisible(false);
        // The selection appears only with the time control enabled, and then only with "mit
        // Ang.mengen".
        GroupBoxAuswahl->setVisible(zeit);
        if (zeit) {
            bereich(CheckBoxBlattRaum->text(), false, false);
            vonBis(false, false);
            CheckBoxAllePos->setVisible(false);
            CheckBoxAuchAngebot->setVisible(true);
        }
        break;
    case AusgabeOptionen::Baustellenaufmass:
        CheckBoxZwSummen->setVisible(false);
        GroupBoxAuswahl->setVisible(true);
        bereich(QStringLiteral("Blatt-Nr."), true, true);
        vonBis(true, true);
        CheckBoxAllePos->setVisible(false);
        CheckBoxAuchAngebot->setVisible(false);
        break;
    case AusgabeOptionen::Aufmasszettel:
        CheckBoxZwSummen->setVisible(false);
        CheckBoxUeber->setVisible(false);
        CheckBoxVorschub->setVisible(false);
        CheckBoxBerech->setVisible(false);
        CheckBoxMitDaten->setVisible(true);
        // The selection follows "mit Daten"; CheckBoxMitDatenClick keeps it in step when that box
        // is toggled.
        GroupBoxAuswahl->setVisible(mitDaten);
        if (mitDaten) {
            bereich(QStringLiteral("Blatt-Nr."), true, true);
            vonBis(true, true);
            CheckBoxAllePos->setVisible(true);
        }
        CheckBoxAuchAngebot->setVisible(false);
        m_variante->button(v.variante)->setChecked(true);
        break;
    case AusgabeOptionen::SqlAbfrage:
        CheckBoxZwSummen->setVisible(false);
        GroupBoxAuswahl->setVisible(false);
        // The statement is editable only with data export, and it is cleared each time this output
        // is selected.
        if (export_) {
            seiteSetzen(TabSheetSQL);
            SpeedButtonSQLLaden->setEnabled(true);
            SpeedButtonSQLSpeichern->setEnabled(true);
            MemoSQL->setReadOnly(false);
            MemoSQL->clear();
        }
        break;
    }
}

// Clamps to 1 through 5. "3" stepped up gives 4, and "5" stepped up stays 5. Unreadable text sets
// n to 1 - schritt, so either arrow gives 1.
void TAusgabeForm::betreffSchritt(int schritt)
{
    bool ok = false;
    int n = EditBetreff->text().trimmed().toInt(&ok);
    if (!ok) n = 1 - schritt;  // an unreadable text starts again at 1
    EditBetreff->setText(QString::number(qBound(1, n + schritt, 5)));
}

void TAusgabeForm::CheckBoxMitDatenClick()
{
    // Checking shows the whole selection with a "Blatt-Nr." range; unchecking only hides the
    // group.
    if (CheckBoxMitDaten->isChecked()) {
        GroupBoxAuswahl->setVisible(true);
        CheckBoxBlattRaum->setText(QStringLiteral("Blatt-Nr."));
        CheckBoxBlattRaum->setEnabled(true);
        CheckBoxBlattRaum->setVisible(true);
        for (QWidget* w : {static_cast<QWidget*>(CheckBoxAllePos), static_cast<QWidget*>(LabelVon),
                           static_cast<QWidget*>(Edit1), static_cast<QWidget*>(LabelBis), static_cast<QWidget*>(Edit2)})
            w->setVisible(true);
    } else {
        GroupBoxAuswahl->setVisible(false);
    }
}

// The range box and "alle Positionen" exclude each other in every state.
void TAusgabeForm::CheckBoxBlattRaumClick() { CheckBoxAllePos->setChecked(!CheckBoxBlattRaum->isChecked()); }
// setChecked with an unchanged state emits nothing, so the second toggle ends the exchange instead
// of looping.
void TAusgabeForm::CheckBoxAllePosClick() { CheckBoxBlattRaum->setChecked(!CheckBoxAllePos->isChecked()); }

AusgabeOptionen TAusgabeForm::Optionen() const
{
    AusgabeOptionen o;
    const int nr = ausgabe();
    // With no row selected, the options describe the SQL entry.
    o.ausgabe = nr < 0 ? AusgabeOptionen::SqlAbfrage : AusgabeOptionen::Ausgabe(nr);
    // With no sort button checked, id -1 becomes the first sorting.
    o.sortierung = AusgabeOptionen::Sortierung(qMax(0, m_sortierung->checkedId()));
    o.variante = AusgabeOptionen::Variante(m_variante->checkedId());  // -1: none chosen
    // With no layout checked, it becomes the first one, Hochformat.
    o.variantePosliste = AusgabeOptionen::VariantePosliste(qMax(0, m_variantePosliste->checkedId()));
    o.CheckBoxBlatt = CheckBoxBlatt->isChecked();
    o.CheckBoxRaum = CheckBoxRaum->isChecked();
    o.CheckBoxZwSummen = CheckBoxZwSummen->isChecked();
    o.CheckBoxUeber = CheckBoxUeber->isChecked();
    o.CheckBoxVorschub = CheckBoxVorschub->isChecked();
    o.CheckBoxBerech = CheckBoxBerech->isChecked();
    o.CheckBoxMitDaten = CheckBoxMitDaten->isChecked();
    o.CheckBoxDruckdatum = CheckBoxDruckdatum->isChecked();
    o.CheckBoxPosOZ = CheckBoxPosOZ->isChecked();
    o.EditBetreff = EditBetreff->text();
    o.CheckBoxBlattRaum = CheckBoxBlattRaum->isChecked();
    o.Edit1 = Edit1->text();
    o.Edit2 = Edit2->text();
    o.CheckBoxAllePos = CheckBoxAllePos->isChecked();
    o.CheckBoxAuchAngebot = CheckBoxAuchAngebot->isChecked();
    return o;
}

// One entry per line; both setSql and the text file writer take this list.
QStringList TAusgabeForm::MemoZeilen() const { return MemoSQL->toPlainText().split(QLatin1Char('\n')); }

// Overwrites the memo with the SQL built from the current options, discarding any edits in it.
void TAusgabeForm::SetEinstellungen() { MemoSQL->setPlainText(berichtssql::zusammensetzen(Optionen())); }

// Outputs without their own query (the lists, sheets, Raumbuch and Positionsliste) share
// QPrintMassenzus. quelleDerAusgabe must map the same outputs to the matching sources.
data::QueryDataSet* TAusgabeForm::abfrageDerAusgabe(int nr) const
{
    switch (nr) {
    case AusgabeOptionen::Teilrechnungsuebersicht: return m_dm->QPrintTeilmengen;
    case AusgabeOptionen::Baustellenaufmass: return m_dm->QPrintBaustelle;
    case AusgabeOptionen::Aufmasszettel: return m_dm->QPrintBlanko;
    case AusgabeOptionen::SqlAbfrage: return m_dm->QSQLAbfrage;
    default: return m_dm->QPrintMassenzus;
    }
}

data::DataSource* TAusgabeForm::quelleDerAusgabe(int nr) const
{
    switch (nr) {
    case AusgabeOptionen::Teilrechnungsuebersicht: return m_dm->DSQPrintTeilmengen;
    case AusgabeOptionen::Baustellenaufmass: return m_dm->DSQPrintBaustelle;
    case AusgabeOptionen::Aufmasszettel: return m_dm->DSQPrintBlanko;
    case AusgabeOptionen::SqlAbfrage: return m_dm->DSQSQLAbfrage;
    default: return m_dm->DSQPrintMassenzus;
    }
}

// The query is closed before its SQL changes. von and bis are passed as the raw texts of the range
// fields.
void TAusgabeForm::abfrageFuellen(data::QueryDataSet* abfrage)
{
    abfrage->close();
    abfrage->setSql(MemoZeilen());
    abfrage->setParam(QStringLiteral("von"), Edit1->text());
    abfrage->setParam(QStringLiteral("bis"), Edit2->text());
    abfrage->open();
}

// Runs the memo's text on the mass query with the current range.
void TAusgabeForm::SQL_Abfrage() { abfrageFuellen(m_dm->QPrintMassenzus); }

void TAusgabeForm::SpeedButtonVorschauClick()
{
    const int nr = ausgabe();
    if (nr < 0 || nr == AusgabeOptionen::SqlAbfrage) return;
    // The memo is rebuilt first, so the query runs the statement for the current options. A
    // failing query shows its error and no preview opens.
    SetEinstellungen();
    try {
        abfrageFuellen(abfrageDerAusgabe(nr));
    } catch (const std::exception& e) {
        dialogs::error(FehlerText(e));
        return;
    }
    const AusgabeOptionen o = Optionen();
    // The options are read after the query has run, and the report class is chosen from them.
    berichtsvorschau::zeigen(berichtsvorschau::berichtKlasse(o), o, m_dm);
}

void TAusgabeForm::SpeedButtonDatenClick()
{
    const int nr = ausgabe();
    if (nr < 0) return;
    data::QueryDataSet* abfrage = abfrageDerAusgabe(nr);
    try {
        if (nr == AusgabeOptionen::SqlAbfrage) {
            // The free statement exactly as typed or loaded, only reading.
            abfrage->close();
            const QString sql = MemoZeilen().join(QLatin1Char('\n'));
            // The free statement goes to freiabfrage::pruefen with the connection's engine; a
            // non-empty answer is the refusal shown, and nothing is run.
            const QString verweigert = freiabfrage::pruefen(sql, m_dm->Verbindung().engine());
            if (!verweigert.isEmpty()) {
                dialogs::error(verweigert);
                return;
            }
            abfrage->setSql(sql);
            // Shown as the engine gives it: a text stays text.
            abfrage->setTextAsGiven(true);
            freiabfrage::lesendOeffnen(*abfrage);
        } else {
            SetEinstellungen();
            abfrageFuellen(abfrage);
        }
    } catch (const std::exception& e) {
        // A failed open leaves the query closed before the error is shown.
        abfrage->close();
        dialogs::error(FehlerText(e));
        return;
    }
    // The viewer is modal by default, so the query is closed once the view is closed.
    DatenAnsichtOeffnen(quelleDerAusgabe(nr));
    abfrage->close();
}

void TAusgabeForm::PageControl1Change()
{
    // A free statement stays as typed.
    if (ausgabe() == AusgabeOptionen::SqlAbfrage) return;
    // Any other tab change rebuilds the memo from the current options.
    SetEinstellungen();
}

void TAusgabeForm::SpeedButtonSQLSpeichernClick()
{
    const QString name = filedialogs::saveFileName(QStringLiteral("SQL-Abfrage speichern"), QString(),
                                                   QStringLiteral("Textdateien (*.TXT)"), QStringLiteral("TXT"));
    // An empty name means the dialog was cancelled.
    if (name.isEmpty()) return;
    QString fehler;
    // The writer reports its failure in `fehler`, which is shown as is.
    if (!textDateiSchreiben(name, MemoZeilen(), &fehler)) dialogs::error(fehler);
}

void TAusgabeForm::SpeedButtonSQLLadenClick()
{
    // Loading applies only to the SQL entry; the button is also disabled for the other outputs.
    if (ausgabe() != AusgabeOptionen::SqlAbfrage) return;
    const QString name = filedialogs::openFileName(QStringLiteral("SQL-Abfrage laden"), QString(),
                                                   QStringLiteral("Text-Dateien (*.TXT)"), QStringLiteral("TXT"));
    if (name.isEmpty()) return;
    // A file too large for a statement is refused before it is read; a
    // failure while reading keeps the lines read so far.
    QString fehler;
    const std::optional<QStringList> zeilen = textDateiLesen(name, &fehler, freiabfrage::kHoechstLaenge);
    // Lines read before a failure are still shown, followed by the error.
    if (zeilen) MemoSQL->setPlainText(zeilen->join(QLatin1Char('\n')));
    if (!fehler.isEmpty()) dialogs::error(fehler);
}
