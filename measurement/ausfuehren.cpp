#include "measurement/ausfuehren.h"

#include "frame/befehlstabelle.h"

namespace messung {

bool Ausfuehren(const std::function<void()>& handler) {
    // The main window's commands already run guarded: the same messages here.
    bool durch = false;
    TBefehlsTabelle::ausfuehren([&] {
        handler();
        durch = true;
    });
    return durch;
}

}  // namespace messung
