#pragma once
// The bottom row of the pickers: "&Übernehmen" on the left, "B&eenden" (hint
// "Berechnungen beenden") on the right.
#include <functional>

class QAbstractItemView;
class QDialog;
class QEvent;
class QObject;
class QPushButton;
class QWidget;

namespace messung {

QWidget* WahlKnoepfe(QWidget* parent, QPushButton** uebernehmen, QPushButton** beenden);

// The keys a picker sees first from its controls: Esc closes it, Enter in
// its grid takes the current row. True when the key was used.
bool WahlTaste(QDialog* wahl, QObject* watched, QEvent* event, QAbstractItemView* grid,
               const std::function<void()>& uebernehmen);

}  // namespace messung
