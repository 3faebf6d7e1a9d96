/*
 * Builds the shared record-editor dialog and drives its three-state button bar. The constructor
 * stacks three button rows in ControlBar1. The subclass window adds its content above the bar
 * through inhaltHinzufuegen and the building-block helpers, then hands over source, grid and
 * fields through einrichten. zustandSetzen is the one place that shows a row, enables its buttons,
 * enables and colours the registered fields and enables the grid; each click handler runs its
 * data-set operation through messung::Ausfuehren and switches state only when that reports
 * success. The delete confirmation remembers the chosen record and watches currentChanged through
 * m_bewegt, so a move of the record ends it.
 */
#include "measurement/datensatzeditor.h"

#include "core/datenmodul.h"
#include "measurement/ausfuehren.h"
#include "platform/data/fieldbinding.h"
#include "platform/dialogs/dialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Creates one row of the bar as a child of bar with its own horizontal layout, and hands that
// layout back through the out-parameter; knopf relies on the row already having this layout when
// it adds a button.
QWidget* zeile(QWidget* bar, const char* name, QHBoxLayout** layout) {
    auto* p = new QWidget(bar);
    p->setObjectName(QLatin1String(name));
    auto* l = new QHBoxLayout(p);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    *layout = l;
    return p;
}

}  // namespace

TDatensatzEditor::TDatensatzEditor(Art art, QWidget* parent, TDatenModul* datenModul)
    : QDialog(parent), dm(datenModul ? datenModul : DatenModul), m_art(art) {
    m_haupt = new QVBoxLayout(this);
    m_haupt->setContentsMargins(0, 0, 0, 0);
    m_haupt->setSpacing(0);

    ControlBar1 = new QWidget(this);
    ControlBar1->setObjectName(QStringLiteral("ControlBar1"));
    ControlBar1->setFixedHeight(32);
    // The filter lets eventFilter re-cap the row widths whenever the bar is resized.
    ControlBar1->installEventFilter(this);
    auto* bar = new QVBoxLayout(ControlBar1);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);

    QHBoxLayout* l = nullptr;
    PanelBearbeiten = zeile(ControlBar1, "PanelBearbeiten", &l);
    m_browseZeile = l;
    SpeedButtonBearbeiten = knopf(PanelBearbeiten, "SpeedButtonBearbeiten", QStringLiteral("&Bearbeiten"),
                                  QStringLiteral("Bearbeiten und Löschen"));
    SpeedButtonNeu = knopf(PanelBearbeiten, "SpeedButtonNeu", QStringLiteral("&Neu"), QStringLiteral("Neuanlegen"));
    // After the two buttons this is 2: the stretch added next sits at index 2, and
    // browseHinzufuegen inserts its widgets there, in front of it.
    m_browseEnde = l->count();
    l->addStretch(1);
    SpeedButtonBeenden = knopf(PanelBearbeiten, "SpeedButtonBeenden", QStringLiteral("B&eenden"), QString());

    PanelSpeichern = zeile(ControlBar1, "PanelSpeichern", &l);
    SpeedButtonSpeichern = knopf(PanelSpeichern, "SpeedButtonSpeichern", QStringLiteral("&Speichern"),
                                 QStringLiteral("Datensatz speichern"));
    SpeedButtonNichtSpeichern = knopf(PanelSpeichern, "SpeedButtonNichtSpeichern", QStringLiteral("&Nicht Speichern"),
                                      QStringLiteral("Änderungen verwerfen"));
    SpeedButtonLoeschen = knopf(PanelSpeichern, "SpeedButtonLoeschen", QStringLiteral("&Löschen"),
                                QStringLiteral("aktuellen Datensatz löschen"));
    l->addStretch(1);

    PanelLoeschen = zeile(ControlBar1, "PanelLoeschen", &l);
    SpeedButtonNeinLoeschen = knopf(PanelLoeschen, "SpeedButtonNeinLoeschen", QStringLiteral("&Nicht Löschen"),
                                    QStringLiteral("Datensatz behalten"));
    SpeedButtonJaLoeschen = knopf(PanelLoeschen, "SpeedButtonJaLoeschen", QStringLiteral("&Löschen"),
                                  QStringLiteral("aktuellen Datensatz löschen"));
    l->addStretch(1);

    // All three rows share the bar; zustandSetzen keeps only the row of the current state visible,
    // so the bar stays one row high.
    for (QWidget* p : {PanelBearbeiten, PanelSpeichern, PanelLoeschen}) bar->addWidget(p);
    bar->addStretch(1);
    m_haupt->addWidget(ControlBar1);

    // The handlers are plain public methods, not declared slots; the lambda calls the
    // member-function pointer on this.
    const auto verbinde = [this](QPushButton* k, void (TDatensatzEditor::*handler)()) {
        connect(k, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    verbinde(SpeedButtonBearbeiten, &TDatensatzEditor::SpeedButtonBearbeitenClick);
    verbinde(SpeedButtonNeu, &TDatensatzEditor::SpeedButtonNeuClick);
    verbinde(SpeedButtonBeenden, &TDatensatzEditor::SpeedButtonBeendenClick);
    verbinde(SpeedButtonSpeichern, &TDatensatzEditor::SpeedButtonSpeichernClick);
    verbinde(SpeedButtonNichtSpeichern, &TDatensatzEditor::SpeedButtonNichtSpeichernClick);
    verbinde(SpeedButtonLoeschen, &TDatensatzEditor::SpeedButtonLoeschenClick);
    verbinde(SpeedButtonNeinLoeschen, &TDatensatzEditor::SpeedButtonNeinLoeschenClick);
    verbinde(SpeedButtonJaLoeschen, &TDatensatzEditor::SpeedButtonJaLoeschenClick);
    // Starts in the browse state; m_felder and m_grid are still empty here, so only the rows are
    // switched until einrichten applies the state again.
    zustandSetzen(Zustand::Blaettern);
}

QPushButton* TDatensatzEditor::knopf(QWidget* panel, const char* name, const QString& text, const QString& hinweis) {
    auto* k = new QPushButton(text, panel);
    k->setObjectName(QLatin1String(name));
    k->setToolTip(hinweis);
    // No bar button is a default button, so Enter in a field presses none of them.
    k->setAutoDefault(false);
    k->setDefault(false);
    k->setMinimumWidth(95);
    k->setFocusPolicy(Qt::NoFocus);  // the bar's buttons leave the focus where it is
    panel->layout()->addWidget(k);
    return k;
}

void TDatensatzEditor::inhaltHinzufuegen(QWidget* w, int stretch) {
    // Inserting at the bar's current index pushes the bar down by one, so successive calls keep
    // their order above it.
    m_haupt->insertWidget(m_haupt->indexOf(ControlBar1), w, stretch);
}

void TDatensatzEditor::browseHinzufuegen(QWidget* w) {
    w->setParent(PanelBearbeiten);
    // Reparenting to the browse row lets zustandSetzen, which scans that row's direct children,
    // enable the widget only in the browse state; the post-increment keeps later widgets after
    // earlier ones, all before the stretch.
    m_browseZeile->insertWidget(m_browseEnde++, w);
}

void TDatensatzEditor::browseHinweise(const QString& bearbeiten, const QString& neu, const QString& beenden) {
    SpeedButtonBearbeiten->setToolTip(bearbeiten);
    SpeedButtonNeu->setToolTip(neu);
    SpeedButtonBeenden->setToolTip(beenden);
}

void TDatensatzEditor::einrichten(data::DataSource* quelle, QAbstractItemView* grid, const QList<QWidget*>& felder,
                                  QWidget* erstesFeld, const QList<QWidget*>& nurFreigabe) {
    m_quelle = quelle;
    m_grid = grid;
    // The lists hold QPointer, so a field deleted later becomes null and zustandSetzen skips it.
    m_felder.clear();
    for (QWidget* f : felder) m_felder << f;
    m_nurFreigabe.clear();
    for (QWidget* f : nurFreigabe) m_nurFreigabe << f;
    m_erstesFeld = erstesFeld;
    // Applies the current state at once to the newly registered fields and grid.
    zustandSetzen(m_zustand);
}

QWidget* TDatensatzEditor::panel(const char* name, const QColor& farbe) {
    auto* p = new QWidget(this);
    p->setObjectName(QLatin1String(name));
    // An invalid colour, the default, leaves the panel with the normal background.
    if (farbe.isValid()) {
        p->setAutoFillBackground(true);
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, farbe);
        p->setPalette(pal);
    }
    return p;
}

QLabel* TDatensatzEditor::beschriftung(QWidget* parent, const QString& text, const QColor& farbe, bool fett) {
    auto* l = new QLabel(text, parent);
    if (farbe.isValid()) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, farbe);
        l->setPalette(pal);
    }
    if (fett) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QLineEdit* TDatensatzEditor::feld(QWidget* parent, const char* name, data::DataSource* quelle, const QString& feldName,
                                  int zeichen) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (zeichen > 0) {
        e->setMaxLength(zeichen);
        // The width grows 7 pixels per character from 60 and is capped at 360: 15 characters give
        // 165, 50 would give 410 and get 360.
        e->setMinimumWidth(qMin(60 + zeichen * 7, 360));
    }
    new data::LineEditBinding(e, quelle, feldName);
    return e;
}

QLabel* TDatensatzEditor::anzeige(QWidget* parent, const char* name, data::DataSource* quelle, const QString& feldName,
                                  const QColor& farbe, bool fett) {
    QLabel* l = beschriftung(parent, QString(), farbe, fett);
    l->setObjectName(QLatin1String(name));
    l->setMinimumWidth(40);
    new data::LabelBinding(l, quelle, feldName);
    return l;
}

QWidget* TDatensatzEditor::nummernKopf(const QString& beschriftungText, const char* feldName, const QString& nummernFeld,
                                       data::DataSource* quelle, QLineEdit** nummer) {
    const QColor weiss(Qt::white);
    QWidget* kopf = panel("Panel1", QColor(128, 128, 0));
    auto* kl = new QHBoxLayout(kopf);
    kl->setContentsMargins(8, 6, 8, 6);
    QLabel* l = beschriftung(kopf, beschriftungText, weiss, true);
    kl->addWidget(l);
    *nummer = feld(kopf, feldName, quelle, nummernFeld, 15);
    l->setBuddy(*nummer);
    kl->addWidget(*nummer);
    kl->addStretch(1);
    kl->addWidget(beschriftung(kopf, QStringLiteral("Projekt-Nr."), weiss));
    kl->addWidget(anzeige(kopf, "DBText1", quelle, QStringLiteral("kommnr"), weiss, true));
    kl->addSpacing(12);
    kl->addWidget(beschriftung(kopf, QStringLiteral("lfd.Nr."), weiss));
    kl->addWidget(anzeige(kopf, "DBText2", quelle, QStringLiteral("lfdnr"), weiss, true));
    return kopf;
}

QGridLayout* TDatensatzEditor::bezeichnungsPanel(data::DataSource* quelle, QLineEdit** zeile1, QLineEdit** zeile2,
                                                 int spalten) {
    QWidget* daten = panel("Panel2");
    auto* g = new QGridLayout(daten);
    g->setContentsMargins(8, 6, 8, 6);
    g->addWidget(beschriftung(daten, QStringLiteral("Bezeichnung")), 0, 0);
    *zeile1 = feld(daten, "DBEdit3", quelle, QStringLiteral("bezeichnung1"), 50);
    *zeile2 = feld(daten, "DBEdit4", quelle, QStringLiteral("bezeichnung2"), 50);
    // Both lines start in column 1 and span spalten columns beside the label in column 0; the
    // panel is reachable as the grid's parent widget.
    g->addWidget(*zeile1, 0, 1, 1, spalten);
    g->addWidget(*zeile2, 1, 1, 1, spalten);
    return g;
}

TDatensatzEditor::PositionsFelder TDatensatzEditor::positionsFelder(QGridLayout* g, QWidget* parent,
                                                                    data::DataSource* q, const QList<const char*>& namen,
                                                                    const QString& textFeld1, const QString& textFeld2,
                                                                    int textZeichen) {
    // Row 0 holds the four titles; namen must hold at least six object names, in the order los,
    // titel, position, text1, text2, oz.
    const char* titel[] = {"Los", "Titel", "Position", "Bezeichnung"};
    for (int i = 0; i < 4; ++i) g->addWidget(beschriftung(parent, QLatin1String(titel[i])), 0, i);
    PositionsFelder f;
    f.los = feld(parent, namen.at(0), q, QStringLiteral("losnr"), 3);
    f.titel = feld(parent, namen.at(1), q, QStringLiteral("titelnr"), 10);
    f.position = feld(parent, namen.at(2), q, QStringLiteral("posnr"), 10);
    // feld has set a minimum width from the character count; clearing it lets the fixed widths
    // below alone decide.
    f.los->setMinimumWidth(0);
    f.titel->setMinimumWidth(0);
    f.position->setMinimumWidth(0);
    f.los->setFixedWidth(40);
    f.titel->setFixedWidth(80);
    f.position->setFixedWidth(80);
    f.text1 = feld(parent, namen.at(3), q, textFeld1, textZeichen);
    f.text2 = feld(parent, namen.at(4), q, textFeld2, textZeichen);
    f.oz = anzeige(parent, namen.at(5), q, QStringLiteral("posnr_oz"));
    g->addWidget(f.los, 1, 0);
    g->addWidget(f.titel, 1, 1);
    g->addWidget(f.position, 1, 2);
    // Both text lines span columns 3 to 5; the OZ display sits in row 2 under the position number
    // in column 2.
    g->addWidget(f.text1, 1, 3, 1, 3);
    g->addWidget(f.oz, 2, 2);
    g->addWidget(f.text2, 2, 3, 1, 3);
    return f;
}

// Null when no source is set or the source has been deleted, since m_quelle is a QPointer.
data::DataSet* TDatensatzEditor::dataSet() const { return m_quelle ? m_quelle->dataSet() : nullptr; }

void TDatensatzEditor::faerben(QWidget* w, const QColor& farbe) {
    QPalette p = w->palette();
    // All three colour groups get the colour, so disabled fields, as in the delete confirmation,
    // still show it; black text keeps them readable.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Base, farbe);
        p.setColor(g, QPalette::Text, Qt::black);
        // A list box paints its face with the button colour.
        if (qobject_cast<QComboBox*>(w)) {
            p.setColor(g, QPalette::Button, farbe);
            p.setColor(g, QPalette::ButtonText, Qt::black);
        }
    }
    w->setPalette(p);
}

void TDatensatzEditor::zustandSetzen(Zustand z, bool gridFrei) {
    m_zustand = z;
    // Every state but the delete confirmation stops watching record moves; entering Loeschen
    // leaves the connection alone because SpeedButtonLoeschenClick connects it right afterwards.
    if (z != Zustand::Loeschen && m_bewegt) disconnect(m_bewegt);
    const struct {
        QWidget* panel;
        Zustand zustand;
    } zeilen[] = {{PanelBearbeiten, Zustand::Blaettern}, {PanelSpeichern, Zustand::Bearbeiten}, {PanelLoeschen, Zustand::Loeschen}};
    for (const auto& r : zeilen) {
        const bool an = r.zustand == z;
        r.panel->setVisible(an);
        // Buttons are found at any depth, other widgets only as direct children of the row, such
        // as those from browseHinzufuegen; each is enabled only in its own row's state.
        for (QPushButton* k : r.panel->findChildren<QPushButton*>()) k->setEnabled(an);
        for (QWidget* w : r.panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!qobject_cast<QPushButton*>(w)) w->setEnabled(an);
    }
    const bool bearbeiten = z == Zustand::Bearbeiten;
    // Fields turn light red only in the delete confirmation; browse and edit both use white.
    const QColor farbe = z == Zustand::Loeschen ? loeschFarbe() : QColor(Qt::white);
    for (const QPointer<QWidget>& f : std::as_const(m_felder)) {
        if (!f) continue;
        f->setEnabled(bearbeiten);
        faerben(f, farbe);
    }
    for (const QPointer<QWidget>& f : std::as_const(m_nurFreigabe))
        if (f) f->setEnabled(bearbeiten);
    // The grid stays enabled during the delete confirmation, so the user can move the record
    // there; satzBewegt then ends the confirmation.
    if (m_grid) m_grid->setEnabled(!bearbeiten && gridFrei);
    ControlBar1Resize();
}

void TDatensatzEditor::gridFokus() {
    if (m_grid && m_grid->isEnabled()) m_grid->setFocus(Qt::OtherFocusReason);
}

void TDatensatzEditor::ControlBar1Resize() {
    // Each row 15 pixels narrower than the bar (a cap, so the window can still shrink).
    const int breite = qMax(0, ControlBar1->width() - 15);
    // For example a bar 500 pixels wide caps each row at 485; a bar narrower than 15 gives 0.
    for (QWidget* p : {PanelBearbeiten, PanelSpeichern, PanelLoeschen}) p->setMaximumWidth(breite);
}

void TDatensatzEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system and does not reset the window; only a show
    // from the program runs the steps below.
    if (event->spontaneous()) return;
    // Key preview: the window sees the keys of all its controls first.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // Keeps the width and resets the height to m_hoehe, 400 unless setHoeheBeimZeigen changed it.
    resize(width(), m_hoehe);
    ControlBar1->setFixedHeight(32);
    // Each show begins in the browse state, before gezeigt runs.
    zustandSetzen(Zustand::Blaettern);
    if (GridFokusBeimZeigen) gridFokus();
    gezeigt();
}

bool TDatensatzEditor::eventFilter(QObject* watched, QEvent* event) {
    // Both checks run: a resize of the bar does not skip the Esc handling below.
    if (watched == ControlBar1 && event->type() == QEvent::Resize) ControlBar1Resize();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        if (m_art == Art::Navigator) reject();
        // Esc is consumed in both kinds, so it reaches neither the control nor QDialog, whose
        // default handling would close the window; a Direkt editor therefore ignores it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TDatensatzEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Covers Esc when the dialog itself has the focus; not passing it on keeps a Direkt editor
        // open.
        if (m_art == Art::Navigator) reject();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- Transitions --------------------------------------------------------------------------

void TDatensatzEditor::SpeedButtonBearbeitenClick() {
    data::DataSet* ds = dataSet();
    if (!ds) return;
    const bool ok = messung::Ausfuehren([this, ds] {
        // Read before edit(): a record that was already being edited must not get the presets
        // again.
        const bool schonOffen = ds->isEditing();
        ds->edit();  // on an empty table: a new record
        // Only a record that this edit() began, with the data set now in Insert, gets the presets
        // from neuerSatz.
        if (!schonOffen && ds->state() == data::DataSetState::Insert) neuerSatz();
    });
    // On failure the state and controls stay as they were.
    if (!ok) return;
    zustandSetzen(Zustand::Bearbeiten);
    if (m_erstesFeld) m_erstesFeld->setFocus(Qt::OtherFocusReason);
}

void TDatensatzEditor::SpeedButtonNeuClick() {
    data::DataSet* ds = dataSet();
    if (!ds || !neuErlaubt()) return;
    const bool ok = messung::Ausfuehren([this, ds] {
        // Navigator inserts at the current row, Direkt appends at the end.
        if (m_art == Art::Navigator) ds->insert();
        else ds->append();
        try {
            neuerSatz();
        } catch (...) {
            // A failing preset discards the just-begun record; rethrowing lets Ausfuehren report
            // the failure, so the editor stays in the browse state.
            ds->cancel();
            throw;
        }
    });
    if (!ok) return;
    zustandSetzen(Zustand::Bearbeiten);
    if (m_erstesFeld) m_erstesFeld->setFocus(Qt::OtherFocusReason);
}

void TDatensatzEditor::SpeedButtonSpeichernClick() {
    data::DataSet* ds = dataSet();
    if (!ds) return;
    if (!messung::Ausfuehren([this, ds] {
            // vorSpeichern runs inside the same Ausfuehren call, so a throw there also keeps the
            // edit state.
            vorSpeichern();
            ds->post();
        }))
        return;  // refused: the edit state and the typed text stay
    zustandSetzen(Zustand::Blaettern);
    gridFokus();
}

void TDatensatzEditor::SpeedButtonNichtSpeichernClick() {
    data::DataSet* ds = dataSet();
    if (!ds) return;
    if (!messung::Ausfuehren([ds] { ds->cancel(); })) return;
    zustandSetzen(Zustand::Blaettern);
    gridFokus();
}

void TDatensatzEditor::SpeedButtonLoeschenClick() {
    data::DataSet* ds = dataSet();
    if (!ds) return;
    // Taken before the switch; gleicherSatz later compares state, row and key against them, so a
    // record in Insert and a posted one at the same row differ.
    m_loeschSatz = ds->bookmark();
    m_loeschStatus = ds->state();
    zustandSetzen(Zustand::Loeschen);
    // A move of the record ends the confirmation.
    m_bewegt = connect(ds, &data::DataSet::currentChanged, this, [this] { satzBewegt(); });
    if (GridFokusBeimLoeschen) gridFokus();
}

bool TDatensatzEditor::gleicherSatz() const {
    data::DataSet* ds = dataSet();
    // Without a data set no record can match, so the confirmation ends.
    if (!ds) return false;
    return ds->state() == m_loeschStatus && ds->recNo() == m_loeschSatz.row && ds->bookmark().key == m_loeschSatz.key;
}

void TDatensatzEditor::satzBewegt() {
    // Called on every currentChanged while connected; it acts only in the delete confirmation, and
    // a change that leaves the same record current keeps the confirmation.
    if (m_zustand == Zustand::Loeschen && !gleicherSatz()) zustandSetzen(Zustand::Blaettern);
}

void TDatensatzEditor::SpeedButtonNeinLoeschenClick() {
    zustandSetzen(Zustand::Blaettern);
    if (GridFokusBeimLoeschen) gridFokus();
}

void TDatensatzEditor::SpeedButtonJaLoeschenClick() {
    data::DataSet* ds = dataSet();
    if (!ds) return;
    if (!gleicherSatz()) {
        // Another record is current now: nothing is deleted.
        zustandSetzen(Zustand::Blaettern);
        return;
    }
    // Disconnected before deleting, so the move that the deletion itself causes does not reach
    // satzBewegt.
    if (m_bewegt) disconnect(m_bewegt);
    if (m_art == Art::Navigator) {
        bool geloescht = true;
        // Unless Ausfuehren reports a failure, geloescht stays true, so a declined question also
        // leads on to the browse state below.
        if (!messung::Ausfuehren([ds] {
                if (dialogs::confirm(QStringLiteral("Datensatz löschen?"))) ds->deleteRecord();
            })) {
            geloescht = false;
        }
        if (!geloescht) {
            // On failure the confirmation stays and watching for moves resumes.
            m_bewegt = connect(ds, &data::DataSet::currentChanged, this, [this] { satzBewegt(); });
            return;
        }
        // The grid stays disabled until the next save, discard or "&Nicht Löschen".
        zustandSetzen(Zustand::Blaettern, false);
        return;
    }
    // Direkt deletes without asking.
    if (!messung::Ausfuehren([ds] { ds->deleteRecord(); })) {
        m_bewegt = connect(ds, &data::DataSet::currentChanged, this, [this] { satzBewegt(); });
        return;
    }
    zustandSetzen(Zustand::Blaettern);
    gridFokus();
}

void TDatensatzEditor::SpeedButtonBeendenClick() { reject(); }
