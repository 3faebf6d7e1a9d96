/*
 * Lays out the "Projekt Position" record editor on top of TDatensatzEditor and supplies the hooks
 * that this base class overrides. The constructor builds a header bound to DSProjekt, a field
 * panel bound to DSPosition, a stacked pair of pages with the eighteen calculated values, a grid
 * and a navigator. It then hands the editing widgets and both value pages to einrichten. Both
 * pages bind the same eighteen fields named by WerteFelder(), one as labels and one as line edits,
 * and gezeigt() picks the visible page from IniDaten.PosManuell. neuErlaubt() ties new records to
 * the same setting, and the event filter turns wheel steps over the grid into moves of
 * TabPosition.
 */
#include "measurement/projektposform.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "frame/dbbgrid.h"
#include "measurement/ausfuehren.h"
#include "measurement/datennavigator.h"
#include "measurement/gridspalten.h"
#include "platform/data/fieldbinding.h"
#include "platform/dialogs/dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QWheelEvent>

TProjektPosForm* ProjektPosForm = nullptr;

namespace {
// The three arrays share their index: value column s pairs the caption kSpalten[s] with the field
// stem kFelder[s] and the editor name stem kEdits[s].
const char* const kSpalten[] = {"Zeit", "Lohn", "Material", "Fremdl.", "Geräte", "Sonstiges"};
const char* const kFelder[] = {"zeit", "lohnnetto", "matnetto", "fremdnetto", "gernetto", "sonstnetto"};
const char* const kEdits[] = {"DBEditZeit", "DBEditLohn", "DBEditMat", "DBEditFremd", "DBEditGer", "DBEditSon"};
}  // namespace

// Field names are stem plus level with the stem outermost (zeit1, zeit2, zeit3, lohnnetto1 and so
// on), eighteen in all; the constructor indexes this list as s * 3 + e - 1.
QStringList TProjektPosForm::WerteFelder() {
    QStringList l;
    for (const char* f : kFelder)
        for (int e = 1; e <= 3; ++e) l << QLatin1String(f) + QString::number(e);
    return l;
}

TProjektPosForm::TProjektPosForm(QWidget* parent, TDatenModul* datenModul)
    : TDatensatzEditor(Art::Direkt, parent, datenModul) {
    setObjectName(QStringLiteral("ProjektPosForm"));
    setWindowTitle(QStringLiteral("Projekt Position"));
    resize(1190, 520);  // the six value columns beside the fields
    setHoeheBeimZeigen(520);
    GridFokusBeimZeigen = true;
    browseHinweise(QStringLiteral("Bearbeiten und Löschen von Projektpositionen."),
                   QStringLiteral("Neuanlegen von Projektpositionen."), QStringLiteral("Projektpositionen beenden"));
    // Every field, the grid and the navigator bind to DSPosition; only the header shows the
    // project.
    data::DataSource* q = dm->DSPosition;
    const QColor weiss(Qt::white);

    QWidget* kopf = panel("Panel1", QColor(128, 128, 0));
    auto* kl = new QHBoxLayout(kopf);
    kl->setContentsMargins(8, 6, 8, 6);
    kl->addWidget(beschriftung(kopf, QStringLiteral("Projektnummer"), weiss, true));
    kl->addWidget(anzeige(kopf, "DBText1", dm->DSProjekt, QStringLiteral("kommnr"), weiss, true));
    kl->addSpacing(20);
    kl->addWidget(beschriftung(kopf, QStringLiteral("Suchbegriff"), weiss, true));
    kl->addWidget(anzeige(kopf, "DBText2", dm->DSProjekt, QStringLiteral("Bezeichn"), weiss, true), 1);
    inhaltHinzufuegen(kopf);

    auto* mitte = new QWidget(this);
    auto* ml = new QHBoxLayout(mitte);
    ml->setContentsMargins(0, 0, 0, 0);
    PanelDaten = new QWidget(mitte);
    PanelDaten->setObjectName(QStringLiteral("PanelDaten"));
    auto* g = new QGridLayout(PanelDaten);
    g->setContentsMargins(8, 4, 8, 4);
    g->setVerticalSpacing(2);
    const PositionsFelder pf = positionsFelder(
        g, PanelDaten, q, {"DBEditLos", "DBEditTitel", "DBEditPosition", "DBEditBezeichnung1", "DBEditBezeichnung2", "DBText19"},
        QStringLiteral("posbez1"), QStringLiteral("posbez2"), 40);
    // The returned widgets are kept as members so the tab order and einrichten below can name
    // them.
    DBEditLos = pf.los;
    DBEditTitel = pf.titel;
    DBEditPosition = pf.position;
    DBEditBezeichnung1 = pf.text1;
    DBEditBezeichnung2 = pf.text2;
    DBText19 = pf.oz;
    g->addWidget(beschriftung(PanelDaten, QStringLiteral("Menge")), 3, 0, 1, 2);
    g->addWidget(beschriftung(PanelDaten, QStringLiteral("Einheit")), 3, 2);
    g->addWidget(beschriftung(PanelDaten, QStringLiteral("Einheitspreis")), 3, 3);
    DBEditMenge = feld(PanelDaten, "DBEditMenge", q, QStringLiteral("mengeges"));
    DBEditEinheit = feld(PanelDaten, "DBEditEinheit", q, QStringLiteral("einheit"), 5);
    DBEditPreis = feld(PanelDaten, "DBEditPreis", q, QStringLiteral("preis"));
    DBEditEinheit->setMinimumWidth(0);
    DBEditEinheit->setFixedWidth(80);
    for (QLineEdit* e : {DBEditMenge, DBEditPreis}) {
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(120);
    }
    g->addWidget(DBEditMenge, 4, 0, 1, 2);
    g->addWidget(DBEditEinheit, 4, 2);
    g->addWidget(DBEditPreis, 4, 3);
    g->addWidget(beschriftung(PanelDaten, QStringLiteral("Bemerkung/Langtext")), 5, 0, 1, 3);
    DBMemo1 = new QPlainTextEdit(PanelDaten);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setTabChangesFocus(true);
    DBMemo1->setMaximumHeight(60);
    new data::MemoBinding(DBMemo1, q, QStringLiteral("bemerkung"));
    // The memo spans six columns, and column 5 takes the spare width of the panel.
    g->addWidget(DBMemo1, 6, 0, 1, 6);
    g->setColumnStretch(5, 1);
    ml->addWidget(PanelDaten, 1);

    // The calculated values twice: as texts and, for PosManuell, as fields.
    PageControl1 = new QStackedWidget(mitte);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Created without a parent; addWidget below gives them to the stack, which then owns them.
    TabSheetWerte = new QWidget;
    TabSheetWerte->setObjectName(QStringLiteral("TabSheetWerte"));
    TabSheetWerteEdit = new QWidget;
    TabSheetWerteEdit->setObjectName(QStringLiteral("TabSheetWerteEdit"));
    const QStringList felder = WerteFelder();
    // Both pages come from the same loop, so the label and the edit for one field sit at the same
    // row and column.
    for (QWidget* seite : {TabSheetWerte, TabSheetWerteEdit}) {
        const bool edit = seite == TabSheetWerteEdit;
        auto* w = new QGridLayout(seite);
        w->setContentsMargins(4, 4, 4, 4);
        w->setSpacing(2);
        // Three rows "Ebene1" to "Ebene3" by the six value columns.
        w->addWidget(beschriftung(seite, QStringLiteral("Kalkulierte Werte"), QColor(), true), 0, 0, 1, 7);
        for (int e = 1; e <= 3; ++e) w->addWidget(beschriftung(seite, QStringLiteral("Ebene%1").arg(e)), e + 1, 0);
        for (int s = 0; s < 6; ++s) {
            w->addWidget(beschriftung(seite, QString::fromUtf8(kSpalten[s])), 1, s + 1);
            for (int e = 1; e <= 3; ++e) {
                // For example, s = 1 ("Lohn") and e = 2 give index 4, which is lohnnetto2, and the
                // editor name DBEditLohn2.
                const QString feldName = felder.at(s * 3 + e - 1);
                const QByteArray name = QByteArray(kEdits[s]) + QByteArray::number(e);
                if (edit) {
                    QLineEdit* le = feld(seite, name.constData(), q, feldName);
                    le->setAlignment(Qt::AlignRight);
                    le->setFixedWidth(90);
                    // Collected with s outermost and e innermost, which matches WerteFelder()
                    // order and becomes the tail of the tab order below.
                    WerteEdits << le;
                    w->addWidget(le, e + 1, s + 1);
                } else {
                    // mid(6) drops the six characters of "DBEdit", so the label for DBEditLohn2 is
                    // named DBTextLohn2.
                    QLabel* l = anzeige(seite, QByteArray("DBText" + name.mid(6)).constData(), q, feldName);
                    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    l->setAutoFillBackground(true);
                    QPalette p = l->palette();
                    p.setColor(QPalette::Window, Qt::white);
                    l->setPalette(p);
                    l->setFixedWidth(90);
                    w->addWidget(l, e + 1, s + 1);
                }
            }
        }
        // Row 5 is the first row below the level rows 2 to 4, so it takes the spare height and
        // keeps the values at the top.
        w->setRowStretch(5, 1);
        // Disabled outside the edit state, but as readable as when enabled.
        QPalette pal = seite->palette();
        pal.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
        pal.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
        pal.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
        seite->setPalette(pal);
        PageControl1->addWidget(seite);
    }
    ml->addWidget(PageControl1);
    inhaltHinzufuegen(mitte);

    DBBGrid1 = new TDBBGrid(this);
    DBBGrid1->setObjectName(QStringLiteral("DBBGrid1"));
    DBBGrid1->setAltColor(QColor(236, 255, 236));
    DBBGrid1->setDataSource(q);
    messung::SpaltenEinrichten(DBBGrid1, {{QStringLiteral("losnr"), QStringLiteral("Losnr."), 50},
                                          {QStringLiteral("titelnr"), QStringLiteral("Titelnr."), 43},
                                          {QStringLiteral("posnr"), QStringLiteral("Posnr."), 65},
                                          {QStringLiteral("posbez1"), QStringLiteral("Bezeichnung 1"), 190},
                                          {QStringLiteral("posbez2"), QStringLiteral("Bezeichnung2"), 190},
                                          {QStringLiteral("bemerkung"), QStringLiteral("Bemerkung"), 186}});
    DBBGrid1->viewport()->installEventFilter(this);
    inhaltHinzufuegen(DBBGrid1, 1);

    DBNavigator1 = new TDatenNavigator;
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setHinweis(QStringLiteral("Blättern in der Positionstabelle"));
    DBNavigator1->setDataSource(q);
    browseHinzufuegen(DBNavigator1);

    // Tab runs through the fields, then the memo, then the eighteen value edits; the label page
    // adds no stops.
    QList<QWidget*> reihenfolge = {DBEditLos, DBEditTitel, DBEditPosition, DBEditBezeichnung1, DBEditBezeichnung2,
                                   DBEditMenge, DBEditEinheit, DBEditPreis, DBMemo1};
    for (QLineEdit* e : std::as_const(WerteEdits)) reihenfolge << e;
    for (int i = 1; i < reihenfolge.size(); ++i) setTabOrder(reihenfolge.at(i - 1), reihenfolge.at(i));
    einrichten(q, DBBGrid1,
               {DBEditLos, DBEditTitel, DBEditPosition, DBEditBezeichnung1, DBEditBezeichnung2, DBEditMenge,
                DBEditEinheit, DBEditPreis, DBMemo1},
               DBEditLos, {TabSheetWerte, TabSheetWerteEdit});
    // Registered globally once the editor is complete; the destructor clears the global only while
    // it still points here.
    ProjektPosForm = this;
}

TProjektPosForm::~TProjektPosForm() {
    if (ProjektPosForm == this) ProjektPosForm = nullptr;
}

void TProjektPosForm::gezeigt() {
    // The setting is read each time this runs, not kept, so a change to PosManuell shows on the
    // next call.
    PageControl1->setCurrentWidget(IniDaten.PosManuell ? TabSheetWerteEdit : TabSheetWerte);
}

bool TProjektPosForm::neuErlaubt() {
    // With PosManuell set, new positions are allowed at once; otherwise the warning must be
    // confirmed.
    if (IniDaten.PosManuell) return true;
    return dialogs::question(QStringLiteral("ACHTUNG!!!\nHier angelegte Positionen werden nicht nach Quorbex übergeben.\n"
                                            " \nNachträge bitte in der Ravezuzerfassung anlegen!\n \n"
                                            "Trotzdem eine neue Position anlegen ?"));
}

void TProjektPosForm::vorSpeichern() {
    // The value being typed is taken over before the save.
    DBEditLos->setFocus(Qt::OtherFocusReason);
}

bool TProjektPosForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBBGrid1->viewport() && event->type() == QEvent::Wheel) {
        // The wheel moves the current position by one record per step.
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        data::DataSet* ds = dm->TabPosition;
        // One notch is 120 units, and turning the wheel up (positive) moves back. For example, dy
        // = 240 gives -2, two records back, and dy = -120 gives +1.
        int schritte = -dy / 120;
        // Smaller deltas would divide to 0, so any nonzero delta still moves one record; for
        // example, dy = 40 gives -1.
        if (schritte == 0 && dy != 0) schritte = dy < 0 ? 1 : -1;
        // There is no move while the table is closed or the grid is disabled.
        if (ds->isActive() && DBBGrid1->isEnabled() && schritte != 0)
            messung::Ausfuehren([ds, schritte] { ds->moveBy(schritte); });
        // The wheel event is always consumed, so the grid never scrolls its view on its own; only
        // the current record moves.
        DBBGrid1->viewport()->update();
        return true;
    }
    // Every other event goes to the base class filter.
    return TDatensatzEditor::eventFilter(watched, event);
}
