#pragma once
// The bottom row of the pickers: "&Übernehmen" on the left, "B&eenden" (hint
// "Berechnungen beenden") on the right.
class QPushButton;
class QWidget;

namespace messung {

QWidget* WahlKnoepfe(QWidget* parent, QPushButton** uebernehmen, QPushButton** beenden);

}  // namespace messung
