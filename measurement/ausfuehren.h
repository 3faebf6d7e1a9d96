#pragma once
// Runs a handler of a measurement window and shows what went wrong: a data
// layer error or any other exception in an error box, data::Abort silently.
// True when the handler ran through, so a window switches its controls only
// after the operation succeeded.
#include <functional>

namespace messung {

bool Ausfuehren(const std::function<void()>& handler);

}  // namespace messung
