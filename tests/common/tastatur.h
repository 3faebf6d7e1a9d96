#pragma once
// Input as a person gives it: keys to whatever has the focus (as a keyboard
// sends them), clicks with a pause after them, and a walk with Tab (or
// Shift+Tab) through a window that names every stop a user could not see or
// type into: hidden, disabled, or no input control (a frame, a scroll area,
// a plain panel).
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <Qt>

class QWidget;

namespace tastatur {

// Each character (Latin-1) as one key, `pauseMs` after each.
void tippen(const QString& text, int pauseMs = 30);
// Each character as a desktop's input method hands it over (committed text,
// no key event), `pauseMs` after each.
void eingeben(const QString& text, int pauseMs = 30);
void taste(Qt::Key key, Qt::KeyboardModifiers mod = Qt::NoModifier, int pauseMs = 30);
// A left click (at `wo`, default the centre), then `pauseMs`.
void klicken(QWidget* w, QPoint wo = QPoint(), int pauseMs = 150);
// The objectName of the focus widget ("" when none).
QString fokus();

struct Ergebnis {
    QList<QWidget*> halte;  // the stops in order, the start not counted
    QStringList fehler;     // one line per stop that is no visible, enabled input
};

// From the focus widget on, until the walk is back at it, reaches a control
// that keeps Tab for itself (a grid moving between its cells) or has made
// `hoechstens` steps.
Ergebnis tabGehen(QWidget* fenster, bool rueckwaerts = false, int hoechstens = 80, int pauseMs = 30);

// "objectName (class)" of a widget, for messages.
QString name(const QWidget* w);

}  // namespace tastatur
