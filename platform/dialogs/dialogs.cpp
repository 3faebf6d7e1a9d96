/*
 * Routes every message box through one replaceable hook: ask() calls the installed Answerer when
 * one is set, and otherwise shows a modal QMessageBox over the active window. setAnswerer and
 * setBeeper install a new hook and return the previous one so the caller can put it back. beep()
 * likewise uses the installed Beeper or falls back to the application's beep.
 */
#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace dialogs {
namespace {

// A function-local static, created on first use and empty until setAnswerer installs a hook.
Answerer& current() {
    static Answerer answerer;
    return answerer;
}

// An empty title falls back to the display name, then to the application name.
QString titleOr(const QString& title) {
    if (!title.isEmpty()) return title;
    const QString app = QApplication::applicationDisplayName();
    return app.isEmpty() ? QApplication::applicationName() : app;
}

bool showBox(Kind kind, const QString& title, const QString& text) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(titleOr(title));
    box.setText(text);
    switch (kind) {
    case Kind::Information: box.setIcon(QMessageBox::Information); break;
    case Kind::Warning: box.setIcon(QMessageBox::Warning); break;
    case Kind::Error: box.setIcon(QMessageBox::Critical); break;
    case Kind::Question:
    case Kind::QuestionDefaultNo: box.setIcon(QMessageBox::Question); break;
    case Kind::WarningQuestion: box.setIcon(QMessageBox::Warning); break;
    case Kind::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    // Only a click on OK returns true; closing the box any other way returns false.
    if (kind == Kind::Confirmation) {
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        box.exec();
        return box.clickedButton() == ok;
    }
    if (kind == Kind::Question || kind == Kind::QuestionDefaultNo || kind == Kind::WarningQuestion) {
        QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
        // QuestionDefaultNo differs from Question only in its default button, so pressing Enter
        // answers no.
        box.setDefaultButton(kind == Kind::QuestionDefaultNo ? no : yes);
        box.exec();
        return box.clickedButton() == yes;
    }
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
    // A box without a choice always reports true.
    return true;
}

bool ask(Kind kind, const QString& title, const QString& text) {
    // An installed hook receives the title unchanged, without the application-name fallback.
    if (current()) return current()(kind, title, text);
    return showBox(kind, title, text);
}

}  // namespace

void information(const QString& text, const QString& title) { ask(Kind::Information, title, text); }
void warning(const QString& text, const QString& title) { ask(Kind::Warning, title, text); }
void error(const QString& text, const QString& title) { ask(Kind::Error, title, text); }
bool question(const QString& text, const QString& title) { return ask(Kind::Question, title, text); }
bool questionDefaultNo(const QString& text, const QString& title) { return ask(Kind::QuestionDefaultNo, title, text); }
bool warningQuestion(const QString& text, const QString& title) { return ask(Kind::WarningQuestion, title, text); }
bool confirm(const QString& text, const QString& title) { return ask(Kind::Confirmation, title, text); }

// The returned hook can be passed back later to restore the earlier behaviour.
Answerer setAnswerer(Answerer answerer) {
    Answerer previous = current();
    current() = std::move(answerer);
    return previous;
}

namespace {
Beeper& currentBeeper() {
    static Beeper beeper;
    return beeper;
}
}  // namespace

void beep() {
    // An empty Beeper means the application's own beep is used.
    if (currentBeeper()) currentBeeper()();
    else QApplication::beep();
}

Beeper setBeeper(Beeper beeper) {
    Beeper previous = currentBeeper();
    currentBeeper() = std::move(beeper);
    return previous;
}

}  // namespace dialogs
