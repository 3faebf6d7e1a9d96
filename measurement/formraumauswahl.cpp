/*
 * Room picker dialog: a read-only grid on DSRaum with raumnr and bezeichnung1, above a take button
 * and a leave button. Button1Click sets RaumUebernommen and accepts, and Button2Click clears it
 * and rejects. Enter and Esc go to the same two methods, so callers can read either the flag or
 * the dialog result after these paths.
 */
#include "measurement/formraumauswahl.h"

#include "core/datenmodul.h"
#include "frame/dbbgrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TFormRaumauswahl::TFormRaumauswahl(TDatenModul* datenModul, QWidget* parent) : QDialog(parent), dm(datenModul) {
    setObjectName(QStringLiteral("FormRaumauswahl"));
    setWindowTitle(QStringLiteral("Raum auswählen"));
    setWindowFlag(Qt::Tool);
    resize(480, 380);
    auto* v = new QVBoxLayout(this);
    DBGrid1 = new TDBBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEasyRead(false);
    DBGrid1->setNurLesen(true);
    DBGrid1->setSpalten({{QStringLiteral("raumnr"), QStringLiteral("Raumnr.")},
                         {QStringLiteral("bezeichnung1"), QStringLiteral("Bezeichnung")}});
    // The first column gets a fixed 120 pixels, and the last column stretches over the rest.
    DBGrid1->setDataSource(dm->DSRaum);
    DBGrid1->setColumnWidth(0, 120);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(DBGrid1, 1);
    auto* h = new QHBoxLayout;
    auto* b1 = new QPushButton(QStringLiteral("Übernehmen (Enter)"), this);
    b1->setObjectName(QStringLiteral("Button1"));
    b1->setDefault(true);
    auto* b2 = new QPushButton(QStringLiteral("Beenden (ESC)"), this);
    b2->setObjectName(QStringLiteral("Button2"));
    b2->setAutoDefault(false);
    h->addStretch(1);
    h->addWidget(b1);
    h->addWidget(b2);
    v->addLayout(h);
    connect(b1, &QPushButton::clicked, this, &TFormRaumauswahl::Button1Click);
    connect(b2, &QPushButton::clicked, this, &TFormRaumauswahl::Button2Click);
}

void TFormRaumauswahl::Button1Click() {
    // The flag is set before accept(), so it can already be read when exec() returns.
    RaumUebernommen = true;
    accept();
}

void TFormRaumauswahl::Button2Click() {
    RaumUebernommen = false;
    reject();
}

// Enter and Esc are accepted here and routed to the click handlers, so they set RaumUebernommen
// just as the buttons do. All other keys go to QDialog.
void TFormRaumauswahl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        Button1Click();
        return;
    case Qt::Key_Escape:
        event->accept();
        Button2Click();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
