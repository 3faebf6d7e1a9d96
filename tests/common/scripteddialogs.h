#pragma once
// Replaces the message boxes for the life of the object: every message is
// recorded, questions and confirmations take their answers from one queue
// (default "Nein"/"Abbrechen" when it runs dry, so an unexpected question shows
// up as a failing assertion). Beeps are counted, not sounded.
#include "platform/dialogs/dialogs.h"

#include <QList>
#include <QStringList>

class ScriptedDialogs {
public:
    struct Message {
        dialogs::Kind kind;
        QString title;
        QString text;
    };

    ScriptedDialogs();
    ~ScriptedDialogs();

    void answer(bool yes) { m_answers << yes; }
    const QList<Message>& messages() const { return m_messages; }
    QStringList texts() const;
    void clear() { m_messages.clear(); m_beeps = 0; }
    int beeps() const { return m_beeps; }

private:
    QList<Message> m_messages;
    QList<bool> m_answers;
    int m_beeps = 0;
    dialogs::Answerer m_previous;
    dialogs::Beeper m_previousBeeper;
};
