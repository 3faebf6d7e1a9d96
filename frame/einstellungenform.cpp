/*
 * A settings dialog that fills its controls from the saved settings record (IniDaten) each time
 * the program shows it and writes them back on save. The constructor builds a tree with one root
 * and five child nodes, and a stack of six pages. The pages are added in the same order as the
 * tree nodes, because TreeView1Change picks a page by the node's position. Saving reads and checks
 * every control into a copy of the record, makes that copy current for the write, and restores the
 * old record if the write fails. SpeedButton4 shows or hides three check boxes together.
 */
#include "frame/einstellungenform.h"

#include "core/inidaten.h"
#include "frame/ravezuzform.h"
#include "frame/tools.h"
#include "platform/data/dberror.h"
#include "platform/dbadmin/dbadmin.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/filedialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Help context number given to HilfeKontextSetzen in the constructor.
constexpr int kHilfeKontext = 6000;

// Adds one page to the stack and returns it. The page's index in the stack is its place in the
// sequence of calls, so the constructor's call order decides which tree node shows it (first call
// is page 0, the root). The inner layout is handed back through inhalt and takes the page's
// remaining height with stretch 1, below the bold header on a gray background.
QWidget* seite(QStackedWidget* stapel, const QString& name, const QString& kopf, QVBoxLayout** inhalt) {
    auto* s = new QWidget(stapel);
    s->setObjectName(name);
    auto* v = new QVBoxLayout(s);
    v->setContentsMargins(0, 0, 0, 0);
    auto* k = new QLabel(kopf, s);
    k->setObjectName(name + QStringLiteral("Kopf"));
    k->setAutoFillBackground(true);
    QPalette p = k->palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    p.setColor(QPalette::WindowText, Qt::black);
    k->setPalette(p);
    QFont f = k->font();
    f.setBold(true);
    k->setFont(f);
    k->setContentsMargins(8, 6, 8, 6);
    v->addWidget(k);
    auto* innen = new QVBoxLayout;
    innen->setContentsMargins(10, 6, 10, 6);
    v->addLayout(innen, 1);
    stapel->addWidget(s);
    *inhalt = innen;
    return s;
}

// Check box with an object name, so the widget can be found by name, and an optional tool tip; an
// empty hint sets no tip.
QCheckBox* box(QWidget* parent, const char* name, const QString& text, const QString& hinweis = QString()) {
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hinweis);
    return b;
}

// Line edit with object name and optional tool tip, the counterpart of box for text fields.
QLineEdit* feld(QWidget* parent, const char* name, const QString& hinweis = QString()) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(hinweis);
    return e;
}

// A whole number as the conversion of a typed text reads it.
bool ganzzahl(const QLineEdit* e, qint32* wert) {
    bool ok = false;
    // Blanks around the number are dropped first, so " 42 " gives 42. Text such as "4.5", an empty
    // field or a number beyond the 32-bit range sets ok to false.
    const int v = e->text().trimmed().toInt(&ok);
    if (!ok) {
        // The message quotes the text as typed, not trimmed. On failure *wert keeps its old value
        // and the caller stops at this field.
        dialogs::error(data::notAnIntegerMessage(e->text()));
        return false;
    }
    *wert = v;
    return true;
}

}  // namespace

TEinstellungenForm::TEinstellungenForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EinstellungenForm"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    resize(527, 411);
    TRavezuzForm::HilfeKontextSetzen(this, kHilfeKontext);

    auto* haupt = new QVBoxLayout(this);
    auto* oben = new QHBoxLayout;
    haupt->addLayout(oben, 1);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // Node names cannot be edited: TreeView1Change matches nodes by position, and the page titles
    // come from the pages themselves.
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ZeilenhoeheAnpassen(TreeView1);
    TreeView1->setFixedWidth(165);
    auto* wurzel = new QTreeWidgetItem(TreeView1, {QStringLiteral("Einstellungen")});
    // The five children must stay in this order: child i opens page i + 1, so "Ansicht" (child 0)
    // opens page 1 and "Datenbank" (child 4) opens page 5.
    for (const char* k : {"Ansicht", "Steuerung", "Baustellenaufmaß", "Verzeichnisse", "Datenbank"})
        new QTreeWidgetItem(wurzel, {QString::fromUtf8(k)});
    oben->addWidget(TreeView1);

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    oben->addWidget(PageControl1, 1);

    // Each call to seite points l at the new page's inner layout; every block below adds to the
    // page created just before it.
    QVBoxLayout* l = nullptr;
    // "Einstellungen"
    QWidget* s = seite(PageControl1, QStringLiteral("TabSheetEinstellungen"), QStringLiteral("Allgemeine Einstellungen"), &l);
    {
        auto* form = new QFormLayout;
        Edit9 = feld(s, "Edit9", QStringLiteral("Firmenname zur Ausgabe auf den Auswertungen."));
        auto* lbl = new QLabel(QStringLiteral("Firma:"), s);
        lbl->setToolTip(Edit9->toolTip());
        form->addRow(lbl, Edit9);
        l->addLayout(form);
        l->addStretch(1);
    }
    // "Ansicht"
    s = seite(PageControl1, QStringLiteral("TabSheetAnsicht"), QStringLiteral("Ansichtseinstellungen"), &l);
    {
        auto* form = new QFormLayout;
        ComboBox1 = new QComboBox(s);
        ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
        ComboBox1->addItems({QStringLiteral("Einzelmenge"), QStringLiteral("Tabelle"), QStringLiteral("Formel"),
                             QStringLiteral("Gesamtanzeige")});
        ComboBox1->setToolTip(QStringLiteral("Legt die Anzeigevariante für die Berchnungszeilen fest."));
        form->addRow(QStringLiteral("Tabelle Berechnung"), ComboBox1);
        l->addLayout(form);
        CheckBoxDruckvorschau = box(s, "CheckBoxDruckvorschau", QStringLiteral("Druckvorschau maximieren"),
                                    QStringLiteral("Maximiert das Fenster für die Druckvorschau."));
        CheckBoxRavezuz = box(s, "CheckBoxRavezuz", QStringLiteral("Aufmaßpositionen maximieren"),
                              QStringLiteral("Maximiert das Fenster für die Aufmaßpositionen."));
        CheckBoxBerechnungszeile = box(s, "CheckBoxBerechnungszeile", QStringLiteral("Berechnungszeilen maximieren"),
                                       QStringLiteral("Maximiert das Fenster für die Berechnungszeilen."));
        l->addWidget(CheckBoxDruckvorschau);
        l->addWidget(CheckBoxRavezuz);
        l->addWidget(CheckBoxBerechnungszeile);
        struct Feld {
            QString text;
            const char* name;
            QLineEdit** ziel;
        };
        // Builds one framed row of label and edit pairs and stores each new edit through ziel into
        // its member pointer. The lambda captures s and l by reference, so it uses the page
        // current at the time of the call.
        auto gruppe = [&](const QString& titel, const QList<Feld>& felder) {
            auto* g = new QGroupBox(titel, s);
            auto* gl = new QHBoxLayout(g);
            for (const Feld& f : felder) {
                gl->addWidget(new QLabel(f.text, g));
                QLineEdit* e = feld(g, f.name);
                // Each of these fields holds a window size or row count that ausSteuerelementen
                // reads as a whole number.
                e->setMaximumWidth(60);
                *f.ziel = e;
                gl->addWidget(e);
            }
            gl->addStretch(1);
            l->addWidget(g);
        };
        const QString breite = QStringLiteral("Breite"), hoehe = QStringLiteral("Höhe");
        gruppe(QStringLiteral(" Projektfenster "),
               {{breite, "EditProjektBreite", &EditProjektBreite}, {hoehe, "EditProjektHoehe", &EditProjektHoehe}});
        gruppe(QStringLiteral(" Aufmaßfenster "),
               {{breite, "EditRavezuzBreite", &EditRavezuzBreite},
                {hoehe, "EditRavezuzHoehe", &EditRavezuzHoehe},
                {QStringLiteral("Anzahl Zeilen"), "EditRavezuzZeilen", &EditRavezuzZeilen}});
        gruppe(QStringLiteral(" Berechnungsfenster "),
               {{breite, "EditBerechBreite", &EditBerechBreite}, {hoehe, "EditBerechHoehe", &EditBerechHoehe}});
        l->addStretch(1);
    }
    // "Steuerung"
    s = seite(PageControl1, QStringLiteral("TabSheetSteuerung"), QStringLiteral("Programmsteuerung"), &l);
    {
        auto* raster = new QGridLayout;
        CheckBoxKopieLoeschen = box(s, "CheckBoxKopieLoeschen", QStringLiteral("Kopie Ablage nach Einfügen löschen"),
                                    QStringLiteral("Löscht die Berechnungszeilen im Ablagefenster für Kopien nach dem Einfügen."));
        CheckBoxKopieerhoehen =
            box(s, "CheckBoxKopieerhoehen", QStringLiteral("Zeilennummer beim Einfügen nach Kopie erhöhen"),
                QStringLiteral("Erhöht die Zeilennummer beim Einfügen kopierter Berchnungszeilen."));
        CheckBoxTeilmengeUeberschreiben =
            box(s, "CheckBoxTeilmengeUeberschreiben", QStringLiteral("Teilmengen bei Übergabe überschreiben"),
                QStringLiteral("Überschreibt die Teilmenge bei erneuter Übergabe der Aufmaßpositionen."));
        CheckBoxZeitCheck = box(s, "CheckBoxZeitCheck", QStringLiteral("Zeiten berücksichtigen"),
                                QStringLiteral("Gibt die in den Positionen gespeicherten Zeiten aus."));
        CheckBoxDatenExport = box(s, "CheckBoxDatenExport", QStringLiteral("Daten-Export zulassen"));
        CheckBoxSatzsperre = box(s, "CheckBoxSatzsperre", QStringLiteral("Satzsperre aufheben"),
                                 QStringLiteral("Ermöglicht das Aufheben der Satzsperre."));
        CheckBoxPosOZ = box(s, "CheckBoxPosOZ", QStringLiteral("Pos.Nr. entsprechend OZ-Maske ausgeben"),
                            QStringLiteral("Schaltet die Konvertierung der Positionsnummer entsprechend der OZ-Maske ein."));
        int zeile = 0;
        // The seven check boxes take rows 0 to 6 and span two columns; zeile is then 7 for the
        // next rows. The step-width row goes to 7, the preset count row to 8, the supplement group
        // to 9 and manual entry to 10.
        for (QCheckBox* b : {CheckBoxKopieLoeschen, CheckBoxKopieerhoehen, CheckBoxTeilmengeUeberschreiben,
                             CheckBoxZeitCheck, CheckBoxDatenExport, CheckBoxSatzsperre, CheckBoxPosOZ})
            raster->addWidget(b, zeile++, 0, 1, 2);
        SpeedButton4 = new QToolButton(s);
        SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
        SpeedButton4->setAutoRaise(true);
        SpeedButton4->setFixedSize(31, 30);
        // Column 2 of row 0 holds SpeedButton4 beside the check boxes; the supplement group below
        // spans all three columns to line up with it.
        raster->addWidget(SpeedButton4, 0, 2, Qt::AlignRight | Qt::AlignTop);
        EditZeilenNr = new QSpinBox(s);
        EditZeilenNr->setObjectName(QStringLiteral("EditZeilenNr"));
        // The spin box clamps to 1..9999, so a step width of 0 cannot be entered or saved.
        EditZeilenNr->setRange(1, 9999);
        EditZeilenNr->setToolTip(QStringLiteral("Hinterlegung des Schrittabstandes beim Anfügen von Berechnungszeilen."));
        EditAnzahl = new QSpinBox(s);
        EditAnzahl->setObjectName(QStringLiteral("EditAnzahl"));
        // Preset count is limited to 0..100; FormShow shows a stored value outside this range at
        // the nearest end.
        EditAnzahl->setRange(0, 100);
        EditAnzahl->setToolTip(
            QStringLiteral("Beim Neuanlagen von Berechnungszeilen wird bei Anzahl diese Zahl eingetragen."));
        raster->addWidget(new QLabel(QStringLiteral("Schrittabstand Berechnungszeilen"), s), zeile, 0);
        raster->addWidget(EditZeilenNr, zeile++, 1);
        raster->addWidget(new QLabel(QStringLiteral("Vorbelegung für Anzahl in der Berechnung"), s), zeile, 0);
        raster->addWidget(EditAnzahl, zeile++, 1);
        auto* g = new QGroupBox(QStringLiteral(" Vorbelegung für Nachtragspositionen "), s);
        auto* gl = new QHBoxLayout(g);
        EditNachtragNummer = feld(g, "EditNachtragNummer");
        EditNachtragText = feld(g, "EditNachtragText");
        EditNachtragNummer->setMaximumWidth(90);
        gl->addWidget(new QLabel(QStringLiteral("Pos.nummer"), g));
        gl->addWidget(EditNachtragNummer);
        gl->addWidget(new QLabel(QStringLiteral("Text "), g));
        gl->addWidget(EditNachtragText, 1);
        raster->addWidget(g, zeile++, 0, 1, 3);
        CheckBoxPosManuell = box(s, "CheckBoxPosManuell", QStringLiteral("manuelle Positionserfassung "),
                                 QStringLiteral("Erweitert die Möglichkeiten der manuellen Erfassung von Projektpositionen."));
        raster->addWidget(CheckBoxPosManuell, zeile++, 0, 1, 2);
        l->addLayout(raster);
        l->addStretch(1);
    }
    // "Baustellenaufmaß"
    s = seite(PageControl1, QStringLiteral("TabSheetBaustelle"), QStringLiteral("Programmsteuerung"), &l);
    {
        CheckBoxRavezuzBaustelle =
            box(s, "CheckBoxRavezuzBaustelle", QStringLiteral("Baustellenaufmass benutzen"),
                QStringLiteral("Schaltet das Baustellenaufmass als bevorzugte Erfassungsvariante ein."));
        l->addWidget(CheckBoxRavezuzBaustelle);
        auto* form = new QFormLayout;
        EditBlattnr = feld(s, "EditBlattnr", QStringLiteral("Speichert die zuletzt bearbeitete Blattnr."));
        form->addRow(QStringLiteral("letzte Blattnr."), EditBlattnr);
        l->addLayout(form);
        cbRaumKopie = box(s, "cbRaumKopie", QStringLiteral("Räume in das neue Blatt übertragen ?"));
        cbPositionKopie = box(s, "cbPositionKopie", QStringLiteral("Positionen in das neue Blatt übertragen ?"));
        l->addWidget(cbRaumKopie);
        l->addWidget(cbPositionKopie);
        l->addStretch(1);
    }
    // "Verzeichnisse"
    s = seite(PageControl1, QStringLiteral("TabSheetVerzeichnisse"), QStringLiteral("Verzeichnisse"), &l);
    {
        auto* form = new QFormLayout;
        // Adds a form row with an edit and a "..." button and returns the edit. The chooser opens
        // at the root folder. Cancelling yields an empty name, which leaves the edit's text
        // unchanged.
        auto ordner = [&](const QString& text, const char* name, const char* knopfName) {
            QLineEdit* e = feld(s, name);
            auto* zeile = new QHBoxLayout;
            zeile->addWidget(e, 1);
            auto* k = new QToolButton(s);
            k->setObjectName(QLatin1String(knopfName));
            k->setText(QStringLiteral("..."));
            connect(k, &QToolButton::clicked, this, [e] {
                const QString gewaehlt = filedialogs::folderName(QStringLiteral("Ordner auswählen"), QStringLiteral("/"));
                if (!gewaehlt.isEmpty()) e->setText(gewaehlt);
            });
            zeile->addWidget(k);
            form->addRow(text, zeile);
            return e;
        };
        Edit1 = ordner(QStringLiteral("Datenbank"), "Edit1", "SpeedButtonDB");
        // The UNC path and the file name field have no browse button; they are plain text.
        EditUnc = feld(s, "EditUnc");
        form->addRow(QStringLiteral("DB UNC"), EditUnc);
        Edit2 = ordner(QStringLiteral("Programm"), "Edit2", "SpeedButtonProgramm");
        Edit3 = ordner(QStringLiteral("Quorbex"), "Edit3", "SpeedButtonQuorbex");
        Edit8 = feld(s, "Edit8");
        form->addRow(QStringLiteral("Dateien"), Edit8);
        l->addLayout(form);
        l->addStretch(1);
    }
    // "Datenbank"
    s = seite(PageControl1, QStringLiteral("TabSheetDatenbank"), QStringLiteral("Datenbankeinstellungen"), &l);
    {
        auto* form = new QFormLayout;
        Edit4 = feld(s, "Edit4");
        Edit5 = feld(s, "Edit5");
        Edit6 = feld(s, "Edit6");
        Edit7 = feld(s, "Edit7");
        form->addRow(QStringLiteral("Servername:"), Edit4);
        form->addRow(QStringLiteral("Datenbankname (DBName):"), Edit5);
        form->addRow(QStringLiteral("Datasourcename (ODBC-DSN):"), Edit6);
        form->addRow(QStringLiteral("Benutzername:"), Edit7);
        l->addLayout(form);
        l->addStretch(1);
    }
    PageControl1->setCurrentIndex(4);  // "Verzeichnisse" until a node is chosen

    auto* leiste = new QHBoxLayout;
    // Adds a button to the bottom bar through LeistenKnopf and forces text-only style, so the
    // mnemonic in the text is what the user sees.
    auto knopf = [&](const char* name, const QString& text, const QString& hinweis) {
        QToolButton* b = LeistenKnopf(this, leiste, name, text, hinweis);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    SpeedButtonSpeichern = knopf("SpeedButtonSpeichern", QStringLiteral("&Speichern"),
                                 QStringLiteral("Datensatz in der ROVIDOZ.INI speichern"));
    leiste->addStretch(1);
    SpeedButtonEnde = knopf("SpeedButtonEnde", QStringLiteral("B&eenden"), QStringLiteral("Einstellungen beenden"));
    haupt->addLayout(leiste);

    // The current item can become null, for example when the tree is cleared; TreeView1Change
    // returns early then.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem*) { TreeView1Change(now); });
    // The lambda drops the clicked signal's checked flag and the bool that the save returns.
    connect(SpeedButtonSpeichern, &QToolButton::clicked, this, [this] { SpeedButtonSpeichernClick(); });
    connect(SpeedButtonEnde, &QToolButton::clicked, this, &TEinstellungenForm::SpeedButtonEndeClick);
    connect(SpeedButton4, &QToolButton::clicked, this, &TEinstellungenForm::SpeedButton4Click);
}

// Spontaneous show events come from the window system, for example when the window is restored
// from minimized; those keep the user's unsaved edits. Every show by the program reloads from the
// file.
void TEinstellungenForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TEinstellungenForm::FormShow() {
    // The dialog starts from the file, not from unsaved values in memory.
    IniLesen();
    const TIniRecord& r = IniDaten;
    ComboBox1->setCurrentIndex(ComboBox1->findText(r.AnsichtTabelle));  // none when none is equal
    Edit9->setText(r.FirmaName);
    CheckBoxDruckvorschau->setChecked(r.AnsichtDruckvorschau);
    CheckBoxRavezuz->setChecked(r.AnsichtRavezuz);
    CheckBoxBerechnungszeile->setChecked(r.AnsichtBerechZeile);
    EditProjektBreite->setText(QString::number(r.FensterProjektBreite));
    EditProjektHoehe->setText(QString::number(r.FensterProjektHoehe));
    EditRavezuzBreite->setText(QString::number(r.FensterRavezuzBreite));
    EditRavezuzHoehe->setText(QString::number(r.FensterRavezuzHoehe));
    EditRavezuzZeilen->setText(QString::number(r.FensterRavezuzZeilen));
    EditBerechBreite->setText(QString::number(r.FensterBerechBreite));
    EditBerechHoehe->setText(QString::number(r.FensterBerechHoehe));
    CheckBoxKopieLoeschen->setChecked(r.ControlKopieLoeschen);
    CheckBoxKopieerhoehen->setChecked(r.ControlKopieErhoehen);
    CheckBoxTeilmengeUeberschreiben->setChecked(r.ControlTRueberschreiben);
    CheckBoxZeitCheck->setChecked(r.ControlZeit);
    CheckBoxDatenExport->setChecked(r.DatenExport);
    CheckBoxSatzsperre->setChecked(r.Satzsperre);
    // The two developer options stay in the record and are saved in any case; only their
    // visibility depends on Entwicklerversion.
    CheckBoxDatenExport->setVisible(r.Entwicklerversion);
    CheckBoxSatzsperre->setVisible(r.Entwicklerversion);
    CheckBoxPosOZ->setChecked(r.DruckenPosOZ);
    // The spin fields keep their ranges: a value outside is shown (and saved) at the nearest end.
    EditZeilenNr->setValue(r.ControlZeileNr);
    EditAnzahl->setValue(r.ControlAnzahl);
    EditNachtragNummer->setText(r.NachtragPosnr);
    EditNachtragText->setText(r.NachtragText);
    CheckBoxPosManuell->setChecked(r.PosManuell);
    CheckBoxRavezuzBaustelle->setChecked(r.RavezuzBaustelle);
    EditBlattnr->setText(r.LetzteBlattNr);
    cbRaumKopie->setChecked(r.RaumKopie);
    cbPositionKopie->setChecked(r.PositionsKopie);
    Edit1->setText(r.DBVerzeichnis);
    EditUnc->setText(r.DBUNCVerzeichnis);
    Edit2->setText(r.ProgVerzeichnis);
    Edit3->setText(r.MasterVerzeichnis);
    Edit8->setText(r.MasterDatei);
    Edit4->setText(r.ServerName);
    Edit5->setText(r.DBName);
    Edit6->setText(r.DSName);
    Edit7->setText(r.ServerAdminUser);
    // Long values show their start, as typed.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->setCursorPosition(0);
    // Expanding makes the five children visible so each page can be reached; expanding has no
    // effect on the mapping.
    TreeView1->expandAll();
}

void TEinstellungenForm::TreeView1Change(QTreeWidgetItem* node) {
    if (!node) return;
    // The node's position in the fully expanded tree chooses the page.
    QTreeWidgetItem* wurzel = TreeView1->topLevelItem(0);
    // Example: "Verzeichnisse" is child 3 of the root, so index is 4, the fifth page. A node
    // outside the root's children would give -1 + 1 = 0, the root page.
    const int index = node == wurzel ? 0 : wurzel->indexOfChild(node) + 1;
    // The bounds check keeps the current page when the tree has more nodes than the stack has
    // pages.
    if (index >= 0 && index < PageControl1->count()) PageControl1->setCurrentIndex(index);
}

bool TEinstellungenForm::ausSteuerelementen(TIniRecord& r) {
    // The index is -1 when FormShow found no entry equal to the saved view name. Saving is then
    // refused until the user picks one of the four entries, and the message shows that index.
    if (ComboBox1->currentIndex() < 0) {
        dialogs::error(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(-1));
        return false;
    }
    r.AnsichtTabelle = ComboBox1->currentText();
    r.AnsichtRavezuz = CheckBoxRavezuz->isChecked();
    r.AnsichtBerechZeile = CheckBoxBerechnungszeile->isChecked();
    r.AnsichtDruckvorschau = CheckBoxDruckvorschau->isChecked();
    r.ControlKopieLoeschen = CheckBoxKopieLoeschen->isChecked();
    r.ControlKopieErhoehen = CheckBoxKopieerhoehen->isChecked();
    r.ControlTRueberschreiben = CheckBoxTeilmengeUeberschreiben->isChecked();
    r.ControlZeit = CheckBoxZeitCheck->isChecked();
    r.DBVerzeichnis = Edit1->text();
    r.DBUNCVerzeichnis = EditUnc->text();
    r.ProgVerzeichnis = Edit2->text();
    r.MasterVerzeichnis = Edit3->text();
    r.ServerName = Edit4->text();
    r.DBName = Edit5->text();
    r.DSName = Edit6->text();
    r.ServerAdminUser = Edit7->text();
    r.MasterDatei = Edit8->text();
    r.FirmaName = Edit9->text();
    r.ControlZeileNr = EditZeilenNr->value();
    r.Satzsperre = CheckBoxSatzsperre->isChecked();
    r.DatenExport = CheckBoxDatenExport->isChecked();
    r.RavezuzBaustelle = CheckBoxRavezuzBaustelle->isChecked();
    r.DruckenPosOZ = CheckBoxPosOZ->isChecked();
    r.PosManuell = CheckBoxPosManuell->isChecked();
    r.LetzteBlattNr = EditBlattnr->text();
    r.RaumKopie = cbRaumKopie->isChecked();
    r.PositionsKopie = cbPositionKopie->isChecked();
    r.ControlAnzahl = EditAnzahl->value();
    r.NachtragPosnr = EditNachtragNummer->text();
    r.NachtragText = EditNachtragText->text();
    // Each pair binds an edit to the record field it fills. The loop stops at the first field that
    // is not a whole number; earlier fields have already been written to r, which is harmless
    // because r is the caller's copy.
    for (const auto& [e, wert] : {std::pair{EditProjektBreite, &r.FensterProjektBreite},
                                  {EditProjektHoehe, &r.FensterProjektHoehe},
                                  {EditRavezuzBreite, &r.FensterRavezuzBreite},
                                  {EditRavezuzHoehe, &r.FensterRavezuzHoehe},
                                  {EditRavezuzZeilen, &r.FensterRavezuzZeilen},
                                  {EditBerechBreite, &r.FensterBerechBreite},
                                  {EditBerechHoehe, &r.FensterBerechHoehe}})
        if (!ganzzahl(e, wert)) return false;
    // A mistyped name would register a new, empty database at the next start.
    if (!r.DBName.trimmed().isEmpty() && !dbadmin::isValidDatabaseName(r.DBName.trimmed())) {
        // The name is checked without its surrounding blanks, and an empty or blank name passes;
        // the message quotes the text as typed.
        dialogs::error(QStringLiteral("Der Datenbankname „%1“ ist ungültig: erlaubt sind Buchstaben, Ziffern und "
                                      "„_“, am Anfang ein Buchstabe oder „_“, höchstens 63 Zeichen.")
                           .arg(r.DBName));
        return false;
    }
    return true;
}

bool TEinstellungenForm::SpeedButtonSpeichernClick() {
    // Everything is checked on a copy first; the record changes only when the
    // file could be written, so no later write elsewhere carries half a save.
    const TIniRecord vorher = IniDaten;
    // Both copies start from the current record: vorher for the rollback and the change test
    // below, neu for the values from the controls.
    TIniRecord neu = IniDaten;
    // On invalid input IniDaten is unchanged and false is returned; the dialog stays open with the
    // user's edits.
    if (!ausSteuerelementen(neu)) return false;
    // IniSchreiben takes no record, so the new values must be in IniDaten before the call.
    IniDaten = neu;
    if (!IniSchreiben()) {
        // A failed write puts the old record back, so the record in memory still matches the file.
        IniDaten = vorher;
        return false;
    }
    // The flag is set only after a successful write, never on a refused or failed save.
    m_gespeichert = true;
    // Any change to one of the six database fields triggers the notice, compared as exact text, so
    // even an added blank counts. Other settings are written without a notice.
    if (neu.ServerName != vorher.ServerName || neu.DBName != vorher.DBName || neu.DSName != vorher.DSName ||
        neu.ServerAdminUser != vorher.ServerAdminUser || neu.DBVerzeichnis != vorher.DBVerzeichnis ||
        neu.DBUNCVerzeichnis != vorher.DBUNCVerzeichnis)
        dialogs::information(QStringLiteral("Die geänderten Datenbankeinstellungen werden beim nächsten Programmstart wirksam."));
    return true;
}

void TEinstellungenForm::SpeedButtonEndeClick() { close(); }

void TEinstellungenForm::SpeedButton4Click() {
    // The Baustelle box's own hidden flag leads, and all three boxes take its opposite. Example:
    // when Entwicklerversion is off, FormShow has hidden the two developer boxes. The first click
    // hides the Baustelle box as well, and the second shows all three.
    const bool sichtbar = CheckBoxRavezuzBaustelle->isHidden();
    for (QCheckBox* b : {CheckBoxRavezuzBaustelle, CheckBoxDatenExport, CheckBoxSatzsperre}) b->setVisible(sichtbar);
}
