/*
 * Builds the bottom button row shared by the picker dialogs and handles the picker keys.
 * WahlKnoepfe returns the row and hands both buttons back through the two out-pointers, so the
 * caller can connect them. WahlTaste is meant to be called from a picker's event filter and
 * returns true for each key it has taken.
 */
#include "measurement/wahlknoepfe.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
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
    // Neither button becomes the dialog's default when focused, so Return does not press one of
    // them. Enter is left to WahlTaste.
    for (QPushButton* k : {*uebernehmen, *beenden}) {
        k->setAutoDefault(false);
        k->setMinimumWidth(95);
    }
    ul->addWidget(*uebernehmen);
    // The stretch keeps Übernehmen at the left edge and Beenden at the right edge, whatever the
    // panel width.
    ul->addStretch(1);
    ul->addWidget(*beenden);
    return unten;
}

bool WahlTaste(QDialog* wahl, QObject* watched, QEvent* event, QAbstractItemView* grid,
               const std::function<void()>& uebernehmen) {
    // Events other than key presses pass on untouched.
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        wahl->reject();
        return true;
    }
    // Enter counts only when the event was aimed at the grid or its viewport. In any other control
    // it returns false, so that control handles the key itself.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (watched == grid || watched == grid->viewport())) {
        uebernehmen();
        return true;
    }
    return false;
}

}  // namespace messung
