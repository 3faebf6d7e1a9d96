#pragma once
// Message boxes of both programs. Every window and rule reports through these
// functions; tests install an answerer that records the texts and answers
// questions from a script instead of showing a window.
#include <QString>
#include <functional>

namespace dialogs {

enum class Kind { Information, Warning, Error, Question, QuestionDefaultNo, WarningQuestion, Confirmation };

// Answers one message. For questions and confirmations the result is the
// answer ("Ja" or "OK" = true); for the other kinds it is ignored.
using Answerer = std::function<bool(Kind kind, const QString& title, const QString& text)>;

void information(const QString& text, const QString& title = QString());
void warning(const QString& text, const QString& title = QString());
void error(const QString& text, const QString& title = QString());
// A Yes/No question with the German buttons "Ja" and "Nein"; true for "Ja".
bool question(const QString& text, const QString& title = QString());
// The same with "Nein" as the default button, for a step the user should
// think over; true for "Ja".
bool questionDefaultNo(const QString& text, const QString& title = QString());
// A Yes/No question with a warning icon (before deleting many rows); true for "Ja".
bool warningQuestion(const QString& text, const QString& title = QString());
// A confirmation with the buttons "OK" and "Abbrechen"; true for "OK".
bool confirm(const QString& text, const QString& title = QString());

// Replaces the answerer; an empty function restores the message boxes.
// Returns the previous one.
Answerer setAnswerer(Answerer answerer);

// The platform's beep: an input that is refused without a message (a key
// typed where nothing can be typed).
void beep();
// Replaces the beep (tests count them); an empty function restores the
// platform's. Returns the previous one.
using Beeper = std::function<void()>;
Beeper setBeeper(Beeper beeper);

}  // namespace dialogs
