#include "measurement/wahlknoepfe.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace messung {

QWidget* WahlKnoepfe(QWidget* parent, QPushButton** uebernehmen, QPushButton** beenden) {
    auto* unten = new QWidget(parent);
    unten->setObjectName(QStringLiteral("Panel2"));
    auto* ul = new QHBoxLayout(unten);
    ul->setContentsMargins(4, 4, 4, 4);
    *uebernehmen = new QPushButton(QStringLiteral("&Übernehmen"), unten);
    (*uebernehmen)->setObjectName(QStringLiteral("SpeedButtonUebernehmen"));
    *beenden = new QPushButton(QStringLiteral("B&eenden"), unten);
    (*beenden)->setObjectName(QStringLiteral("SpeedButtonBeenden"));
    (*beenden)->setToolTip(QStringLiteral("Berechnungen beenden"));
    for (QPushButton* k : {*uebernehmen, *beenden}) {
        k->setAutoDefault(false);
        k->setMinimumWidth(95);
    }
    ul->addWidget(*uebernehmen);
    ul->addStretch(1);
    ul->addWidget(*beenden);
    return unten;
}

}  // namespace messung
