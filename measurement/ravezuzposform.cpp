/*
 * Builds the measurement-position editor on DSRavezuzPos. A coloured header shows project, sheet
 * and room, read partly from their own data sources. Below it come a panel with position fields,
 * quantity, unit and note, and a grid with a navigator. The record-editor base drives editing.
 * This class hooks in through neuerSatz, which presets each new record, and gezeigt, which can
 * begin a record as soon as the window appears. The position picker is reached through the
 * replaceable PositionWaehlen, which passes ListeNeuZeichnen on so the picker can repaint the line
 * editor's list.
 */
#include "measurement/ravezuzposform.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "frame/dbbgrid.h"
#include "frame/ravezuzform.h"
#include "measurement/datennavigator.h"
#include "measurement/gridspalten.h"
#include "measurement/poswahlform.h"
#include "platform/data/fieldbinding.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TRavezuzPosForm* RavezuzPosForm = nullptr;

TRavezuzPosForm::TRavezuzPosForm(QWidget* parent, TDatenModul* datenModul)
    : TDatensatzEditor(Art::Direkt, parent, datenModul) {
    setObjectName(QStringLiteral("RavezuzPosForm"));
    setWindowTitle(QStringLiteral("Aufmaßposition"));
    TRavezuzForm::HilfeKontextSetzen(this, 1230);
    resize(720, 420);
    setHoeheBeimZeigen(420);
    GridFokusBeimZeigen = true;
    browseHinweise(QStringLiteral("Bearbeiten und Löschen von Berechnungszeilen."),
                   QStringLiteral("Neuanlegen von Berechnungszeilen."), QStringLiteral("Berechnungen beenden"));
    data::DataSource* q = dm->DSRavezuzPos;
    const QColor weiss(Qt::white);

    // Header: project, sheet and room of the current measurement position.
    QWidget* kopf = panel("Panel1", QColor(128, 128, 0));
    auto* kg = new QGridLayout(kopf);
    kg->setContentsMargins(8, 4, 8, 4);
    kg->setVerticalSpacing(2);
    kg->addWidget(beschriftung(kopf, QStringLiteral("Projekt"), weiss, true), 0, 0);
    // The project number is read from the position source itself; its descriptions come from
    // DSProjekt.
    kg->addWidget(anzeige(kopf, "DBText1", q, QStringLiteral("kommnr"), weiss, true), 0, 1);
    kg->addWidget(anzeige(kopf, "DBText2", dm->DSProjekt, QStringLiteral("Bezeichn"), weiss), 0, 2);
    kg->addWidget(anzeige(kopf, "DBText3", dm->DSProjekt, QStringLiteral("Baustelle"), weiss), 0, 3);
    kg->addWidget(beschriftung(kopf, QStringLiteral("Blatt"), weiss, true), 1, 0);
    kg->addWidget(anzeige(kopf, "DBText5", dm->DSBlatt, QStringLiteral("blattnr"), weiss, true), 1, 1);
    kg->addWidget(anzeige(kopf, "DBText6", dm->DSBlatt, QStringLiteral("bezeichnung1"), weiss), 1, 2, 1, 2);
    kg->addWidget(beschriftung(kopf, QStringLiteral("Raum"), weiss, true), 2, 0);
    kg->addWidget(anzeige(kopf, "DBText7", dm->DSRaum, QStringLiteral("raumnr"), weiss, true), 2, 1);
    kg->addWidget(anzeige(kopf, "DBText8", dm->DSRaum, QStringLiteral("bezeichnung1"), weiss), 2, 2, 1, 2);
    kg->setColumnStretch(3, 1);
    inhaltHinzufuegen(kopf);

    QWidget* daten = panel("Panel2");
    auto* g = new QGridLayout(daten);
    g->setContentsMargins(8, 4, 8, 4);
    g->setVerticalSpacing(2);
    // The six names map to the members in the order los, titel, position, text1, text2, oz; the
    // rows added below start at 3.
    const PositionsFelder pf = positionsFelder(g, daten, q, {"DBEdit4", "DBEdit5", "DBEdit6", "DBEdit7", "DBEdit8", "DBText4"},
                                               QStringLiteral("bezeichnung1"), QStringLiteral("bezeichnung2"), 50);
    DBEdit4 = pf.los;
    DBEdit5 = pf.titel;
    DBEdit6 = pf.position;
    DBEdit7 = pf.text1;
    DBEdit8 = pf.text2;
    DBText4 = pf.oz;
    g->addWidget(beschriftung(daten, QStringLiteral("Menge")), 3, 1);
    g->addWidget(beschriftung(daten, QStringLiteral("Einheit")), 3, 2);
    g->addWidget(beschriftung(daten, QStringLiteral("Notiz")), 3, 3);
    g->addWidget(beschriftung(daten, QStringLiteral("Angebot")), 4, 0);
    DBEdit9 = feld(daten, "DBEdit9", q, QStringLiteral("angmenge"));
    DBEdit11 = feld(daten, "DBEdit11", q, QStringLiteral("einheit"), 5);
    DBEdit11->setMinimumWidth(0);
    DBEdit11->setFixedWidth(80);
    g->addWidget(beschriftung(daten, QStringLiteral("Aufmaß")), 5, 0);
    DBEdit10 = feld(daten, "DBEdit10", q, QStringLiteral("aufmenge"));
    for (QLineEdit* e : {DBEdit9, DBEdit10}) {
        // The quantities are shown, never typed (the picker and the lines set them).
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(110);
    }
    g->addWidget(DBEdit9, 4, 1);
    g->addWidget(DBEdit11, 4, 2);
    g->addWidget(DBEdit10, 5, 1);
    DBMemo1 = new QPlainTextEdit(daten);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setTabChangesFocus(true);
    DBMemo1->setMaximumHeight(52);
    new data::MemoBinding(DBMemo1, q, QStringLiteral("bemerkung"));
    // The note spans rows 4–5 and columns 3–5; column 5 stretches, so the note takes the remaining
    // width.
    g->addWidget(DBMemo1, 4, 3, 2, 3);
    g->setColumnStretch(5, 1);
    inhaltHinzufuegen(daten);

    DBGrid1 = new TDBBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEasyRead(false);  // a plain grid
    DBGrid1->setDataSource(q);
    messung::SpaltenEinrichten(DBGrid1, {{QStringLiteral("losnr"), QStringLiteral("Losnr."), 50},
                                         {QStringLiteral("titelnr"), QStringLiteral("Titelnr."), 43},
                                         {QStringLiteral("posnr"), QStringLiteral("Posnr."), 64},
                                         {QStringLiteral("bezeichnung1"), QStringLiteral("Bezeichnung 1"), 195},
                                         {QStringLiteral("bezeichnung2"), QStringLiteral("Bezeichnung 2"), 195}});
    inhaltHinzufuegen(DBGrid1, 1);
    // As in the room editor, a double click edits only while browsing.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (zustand() == Zustand::Blaettern) SpeedButtonBearbeitenClick();
    });

    SpeedButtonPosition = new QPushButton(QStringLiteral("&Position"));
    SpeedButtonPosition->setObjectName(QStringLiteral("SpeedButtonPosition"));
    SpeedButtonPosition->setToolTip(QStringLiteral("Position zur Berechnungszeile zuordnen."));
    SpeedButtonPosition->setAutoDefault(false);
    SpeedButtonPosition->setMinimumWidth(95);
    browseHinzufuegen(SpeedButtonPosition);
    DBNavigator1 = new TDatenNavigator;
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setHinweis(QStringLiteral("Blättern in der Positionstabelle"));
    DBNavigator1->setDataSource(q);
    browseHinzufuegen(DBNavigator1);
    // The default picker is a modal local dialog. ListeNeuZeichnen is read when the click happens,
    // so a callback set after construction still reaches the picker.
    PositionWaehlen = [this] {
        TPosWahlForm f(this, dm);
        f.ListeNeuZeichnen = ListeNeuZeichnen;
        f.exec();
    };
    connect(SpeedButtonPosition, &QPushButton::clicked, this, [this] { SpeedButtonPositionClick(); });

    setTabOrder(DBEdit4, DBEdit5);
    setTabOrder(DBEdit5, DBEdit6);
    setTabOrder(DBEdit6, DBEdit7);
    setTabOrder(DBEdit7, DBEdit8);
    setTabOrder(DBEdit8, DBEdit9);
    setTabOrder(DBEdit9, DBEdit11);
    setTabOrder(DBEdit11, DBEdit10);
    // Tab order follows the layout: offer quantity, unit, then measured quantity, ending in the
    // note.
    setTabOrder(DBEdit10, DBMemo1);
    // The note is no part of the edit set: it can be typed in every state.
    einrichten(q, DBGrid1, {DBEdit4, DBEdit5, DBEdit6, DBEdit7, DBEdit8, DBEdit9, DBEdit10, DBEdit11}, DBEdit4);
    RavezuzPosForm = this;
}

TRavezuzPosForm::~TRavezuzPosForm() {
    // Cleared only if the global still points here, so a later instance stays registered.
    if (RavezuzPosForm == this) RavezuzPosForm = nullptr;
}

void TRavezuzPosForm::gezeigt() {
    // With NachtragNeu 1, each call begins a new record at once, as if Neu had been clicked.
    if (NachtragNeu == 1) SpeedButtonNeuClick();
}

void TRavezuzPosForm::neuerSatz() {
    data::DataSet* ds = dm->TabRavezuzPos;
    // Every record begun here is a supplement without a bill position.
    ds->fieldByName(QStringLiteral("lfdposnr")).setValue(0);
    // Position number and text come from IniDaten only in NachtragNeu mode; otherwise posnr and
    // bezeichnung1 keep whatever the new record starts with.
    if (NachtragNeu == 1) {
        ds->fieldByName(QStringLiteral("posnr")).setValue(IniDaten.NachtragPosnr);
        ds->fieldByName(QStringLiteral("bezeichnung1")).setValue(IniDaten.NachtragText);
    }
}

void TRavezuzPosForm::SpeedButtonPositionClick() {
    // An empty PositionWaehlen makes the click do nothing.
    if (PositionWaehlen) PositionWaehlen();
}
