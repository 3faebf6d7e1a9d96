#include "frame/datumsfeld.h"

#include <QKeyEvent>

#include <utility>

TDatumsfeld::TDatumsfeld(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setTimeSpec(Qt::UTC);
    setCalendarPopup(true);
}

bool TDatumsfeld::event(QEvent* event) {
    // The date edit would take Tab for its own parts (a "." and Ctrl+arrow
    // still step through them there): Tab goes to the window's next field.
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (!(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)) {
            const bool vor = k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
            event->accept();
            QWidget::focusNextPrevChild(vor);
            return true;
        }
    }
    return QDateEdit::event(event);
}

void TDatumsfeld::keyPressEvent(QKeyEvent* event) {
    // A part typed full has gone on to the next by itself: the "." typed after
    // it closes the part just left and must not skip the next one.
    if (std::exchange(m_teilVoll, false) && event->text() == QLatin1String(".")) {
        event->accept();
        return;
    }
    const Section vorher = currentSection();
    QDateEdit::keyPressEvent(event);
    m_teilVoll = event->text().size() == 1 && event->text().at(0).isDigit() && currentSection() != vorher;
}
