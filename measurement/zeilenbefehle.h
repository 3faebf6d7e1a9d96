#pragma once
// Commands of a measurement-line grid that the line editor and its zoom
// window share, each on the grid it is given.
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class TDatenModul;
class TUmNumForm;
class TZeilenGrid;

namespace messung {

// "Löschen" -> "Ja": without marks the current line; with marks, after one
// warning question, all marked lines in one transaction. The marks go
// either way.
void ZeilenLoeschen(TDatenModul& dm, TZeilenGrid& grid);

// "Zeilennummern ändern": the renumbering dialog, preset with the current
// line's number and the step of the settings, opened by `oeffnen`.
void ZeilennummernAendern(QWidget* parent, TDatenModul& dm, const std::function<bool(TUmNumForm&)>& oeffnen);

// A text into the grid's open formula editor at its caret (replacing a
// selection), else appended to the current line's formula, which stays in
// edit state; the clipboard is not used. The formula as it is now, for the
// formula check; nothing when there is no line to take it.
std::optional<QString> InFormelEinfuegen(TDatenModul& dm, TZeilenGrid& grid, const QString& text);

}  // namespace messung
