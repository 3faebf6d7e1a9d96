#include "measurement/ausfuehren.h"

#include "frame/befehlstabelle.h"

#include <QShortcut>
#include <QWidget>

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

void FensterTaste(QWidget* fenster, int taste, const std::function<void()>& befehl) {
    auto* s = new QShortcut(QKeySequence(taste), fenster);
    s->setContext(Qt::WindowShortcut);
    s->setAutoRepeat(false);
    QObject::connect(s, &QShortcut::activated, fenster, [befehl] { Ausfuehren(befehl); });
}

}  // namespace messung
