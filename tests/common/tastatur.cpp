/*
 * Drives Qt widgets as a person would in tests: keys and input-method commits go to the current
 * focus, clicks go to a given widget, and tabGehen walks the focus chain. Each action waits
 * pauseMs afterwards so the event loop can handle it. tabGehen judges each stop with eingabe and
 * describes it with name.
 */
#include "tastatur.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

namespace tastatur {

namespace {

// Counts as input any widget a user can type into or press: editors, spin boxes, combo boxes,
// buttons, item views and tab bars. Frames and plain panels fail it.
bool eingabe(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTabBar*>(w);
}

}  // namespace

void tippen(const QString& text, int pauseMs) {
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            // With a null widget QTest sends the key to the keyboard grabber, an active popup or
            // else the application's focus widget.
            QTest::keyClick(static_cast<QWidget*>(nullptr), c.toLatin1());
        } else {
            // Umlauts and ß: the key of the (upper-case) Latin-1 letter with its text.
            const auto key = Qt::Key(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Press, static_cast<QWidget*>(nullptr), key, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, static_cast<QWidget*>(nullptr), key, QString(c), Qt::NoModifier);
        }
        QTest::qWait(pauseMs);
    }
}

void eingeben(const QString& text, int pauseMs) {
    for (QChar c : text) {
        // A commit-only input method event reaches the focus widget without any key event. With no
        // focus widget the character is dropped, but the pause still runs.
        QInputMethodEvent e;
        e.setCommitString(QString(c));
        if (QWidget* f = QApplication::focusWidget()) QApplication::sendEvent(f, &e);
        QTest::qWait(pauseMs);
    }
}

void taste(Qt::Key key, Qt::KeyboardModifiers mod, int pauseMs) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, mod);
    QTest::qWait(pauseMs);
}

void klicken(QWidget* w, QPoint wo, int pauseMs) {
    // A null QPoint, (0,0), counts as unset and clicks the centre.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, wo.isNull() ? w->rect().center() : wo);
    QTest::qWait(pauseMs);
}

QString fokus() {
    QWidget* f = QApplication::focusWidget();
    return f ? f->objectName() : QString();
}

QString name(const QWidget* w) {
    if (!w) return QStringLiteral("(niemand)");
    return QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
}

Ergebnis tabGehen(QWidget* fenster, bool rueckwaerts, int hoechstens, int pauseMs) {
    Ergebnis e;
    QWidget* start = QApplication::focusWidget();
    // The walk starts only from a focus widget inside fenster; otherwise the result has no stops
    // and a single error line.
    if (!start || start->window() != fenster) {
        e.fehler << QStringLiteral("Fokus nicht im Fenster: %1").arg(name(start));
        return e;
    }
    for (int i = 0; i < hoechstens; ++i) {
        QWidget* vorher = QApplication::focusWidget();
        // The key goes straight to the previous focus widget, as Backtab with Shift when walking
        // backwards.
        QTest::keyClick(vorher, rueckwaerts ? Qt::Key_Backtab : Qt::Key_Tab,
                        rueckwaerts ? Qt::ShiftModifier : Qt::NoModifier);
        QTest::qWait(pauseMs);
        QWidget* w = QApplication::focusWidget();
        if (!w) {
            e.fehler << QStringLiteral("nach %1: kein Fokus").arg(name(vorher));
            break;
        }
        if (w->window() != fenster) {
            e.fehler << QStringLiteral("nach %1: Fokus verlässt das Fenster nach %2").arg(name(vorher), name(w));
            break;
        }
        // Back at the start, or a grid that keeps Tab for its cells.
        if (w == start || w == vorher) break;
        e.halte << w;
        // Every stop is recorded, and the walk goes on past bad ones; only hidden, disabled or
        // non-input stops also add an error line.
        if (!w->isVisible() || !w->isEnabled() || !eingabe(w))
            e.fehler << QStringLiteral("nach %1: Halt auf %2 (sichtbar %3, frei %4)")
                            .arg(name(vorher), name(w))
                            .arg(w->isVisible())
                            .arg(w->isEnabled());
    }
    // The walk also ends after hoechstens steps without coming back, so with 80 steps and a cycle
    // of 100 stops only 80 stops are listed.
    return e;
}

}  // namespace tastatur
