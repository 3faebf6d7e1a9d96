#pragma once
// Runs a handler of a measurement window and shows what went wrong: a data
// layer error or any other exception in an error box, data::Abort silently.
// True when the handler ran through, so a window switches its controls only
// after the operation succeeded.
#include <functional>

class QWidget;

namespace messung {

bool Ausfuehren(const std::function<void()>& handler);

// A function key of a window: acts wherever the window's focus is, also in
// a cell editor, and the key goes nowhere else; errors are shown.
void FensterTaste(QWidget* fenster, int taste, const std::function<void()>& befehl);

}  // namespace messung
