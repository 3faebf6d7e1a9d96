/*
 * Sends F1 from any widget of the application to the help topic of its window. The constructor
 * installs the help system and one application-wide event filter. kontextSetzen stores the context
 * as a dynamic property on a top-level widget. kontext reads it from the widget's window, and
 * failing that from each window above it in turn.
 */
#include "frame/hilfehook.h"

#include "platform/help/help.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {
const char* const kHilfeKontext = "HelpContext";
}

THilfeHook::THilfeHook(QObject* parent) : QObject(parent) {
    help::install();
    qApp->installEventFilter(this);
}

THilfeHook::~THilfeHook() { qApp->removeEventFilter(this); }

void THilfeHook::kontextSetzen(QWidget* fenster, int kontext) { fenster->setProperty(kHilfeKontext, kontext); }

int THilfeHook::kontext(const QWidget* w) {
    while (w) {
        const QWidget* fenster = w->window();
        const QVariant k = fenster->property(kHilfeKontext);
        if (k.isValid()) return k.toInt();
        w = fenster->parentWidget();
    }
    return 0;
}

bool THilfeHook::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        watched->isWidgetType()) {
        // The key goes to the focus widget of the active window: its context.
        if (const int k = kontext(static_cast<QWidget*>(watched))) {
            help::showContext(k);
            // F1 is consumed here so no other handler sees it. A widget whose windows carry no
            // context yields 0, and the key then passes on unchanged.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
