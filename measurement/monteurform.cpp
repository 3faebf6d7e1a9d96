/*
 * Fitter editor built on TDatensatzEditor in navigator mode. A coloured header panel holds the
 * name field, the running number as a bold display and a remark memo, all on DSMonteur. Below it a
 * grid on the same data source shows name and remark. einrichten hands the data source, the grid,
 * the editable controls and the control that gets focus first to the base class. The global
 * MonteurForm points at the last instance constructed, and the destructor clears it only if it
 * still points there.
 */
#include "measurement/monteurform.h"

#include "core/datenmodul.h"
#include "frame/dbbgrid.h"
#include "measurement/gridspalten.h"
#include "platform/data/fieldbinding.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TMonteurForm* MonteurForm = nullptr;

TMonteurForm::TMonteurForm(QWidget* parent, TDatenModul* datenModul) : TDatensatzEditor(Art::Navigator, parent, datenModul) {
    setObjectName(QStringLiteral("MonteurForm"));
    setWindowTitle(QStringLiteral("MonteurForm"));
    resize(420, 400);
    browseHinweise(QStringLiteral("Bearbeiten und Löschen"), QStringLiteral("Neuanlegen"),
                   QStringLiteral("Monteur-Verwaltung beenden"));
    data::DataSource* q = dm->DSMonteur;

    QWidget* kopf = panel("Panel1", QColor(210, 233, 238));
    auto* g = new QGridLayout(kopf);
    g->setContentsMargins(8, 6, 8, 6);
    QLabel* lName = beschriftung(kopf, QStringLiteral("Monteur"), QColor(), true);
    g->addWidget(lName, 0, 0);
    DBEditMonteur = feld(kopf, "DBEditMonteur", q, QStringLiteral("name"), 30);
    lName->setBuddy(DBEditMonteur);
    g->addWidget(DBEditMonteur, 0, 1);
    auto* nr = new QHBoxLayout;
    nr->addStretch(1);
    nr->addWidget(beschriftung(kopf, QStringLiteral("lfd.Nr.")));
    nr->addWidget(anzeige(kopf, "DBText1", q, QStringLiteral("lfdnr"), QColor(), true));
    g->addLayout(nr, 0, 2);
    g->addWidget(beschriftung(kopf, QStringLiteral("Bemerkung")), 1, 0, Qt::AlignTop);
    DBMemoMonteur = new QPlainTextEdit(kopf);
    DBMemoMonteur->setObjectName(QStringLiteral("DBMemoMonteur"));
    DBMemoMonteur->setMaximumHeight(60);
    // Tab leaves the memo instead of inserting a tab character, so the tab order set below works.
    DBMemoMonteur->setTabChangesFocus(true);
    // Binds the memo to the bemerkung field of DSMonteur.
    new data::MemoBinding(DBMemoMonteur, q, QStringLiteral("bemerkung"));
    g->addWidget(DBMemoMonteur, 1, 1, 1, 2);
    g->setColumnStretch(2, 1);
    inhaltHinzufuegen(kopf);

    DBBGridMonteur = new TDBBGrid(this);
    DBBGridMonteur->setObjectName(QStringLiteral("DBBGridMonteur"));
    DBBGridMonteur->setZeilenanzeiger(true);
    DBBGridMonteur->setDataSource(q);
    // SpaltenEinrichten makes the grid read-only and whole-row, with bold titles. It keeps the
    // widths 128 and 176, each at least as wide as its title, also after reloads.
    messung::SpaltenEinrichten(DBBGridMonteur, {{QStringLiteral("name"), QStringLiteral("Name"), 128},
                                                {QStringLiteral("bemerkung"), QStringLiteral("Bemerkung"), 176}});
    inhaltHinzufuegen(DBBGridMonteur, 1);

    setTabOrder(DBEditMonteur, DBMemoMonteur);
    einrichten(q, DBBGridMonteur, {DBEditMonteur, DBMemoMonteur}, DBEditMonteur);
    MonteurForm = this;
}

// Clears the global only when it still refers to this instance.
TMonteurForm::~TMonteurForm() {
    if (MonteurForm == this) MonteurForm = nullptr;
}
