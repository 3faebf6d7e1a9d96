/*
 * Installs recording handlers for message boxes and beeps, and puts the previous handlers back on
 * destruction in reverse order of installation.
 */
#include "scripteddialogs.h"

ScriptedDialogs::ScriptedDialogs() {
    m_previous = dialogs::setAnswerer([this](dialogs::Kind kind, const QString& title, const QString& text) {
        m_messages.append({kind, title, text});
        // Only the four question kinds take a queued answer, and every other kind counts as
        // accepted. answer(true) before an information and then a question therefore goes to the
        // question.
        if (kind != dialogs::Kind::Question && kind != dialogs::Kind::QuestionDefaultNo &&
            kind != dialogs::Kind::WarningQuestion && kind != dialogs::Kind::Confirmation)
            return true;
        return m_answers.isEmpty() ? false : m_answers.takeFirst();
    });
    m_previousBeeper = dialogs::setBeeper([this] { ++m_beeps; });
}

ScriptedDialogs::~ScriptedDialogs() {
    dialogs::setBeeper(m_previousBeeper);
    dialogs::setAnswerer(m_previous);
}

QStringList ScriptedDialogs::texts() const {
    QStringList out;
    for (const Message& m : m_messages) out << m.text;
    return out;
}
