#pragma once
// Replaces the file dialogs for the life of the object: every request is
// recorded and answered with the next scripted name ("" = cancelled when the
// script runs dry).
#include "platform/dialogs/filedialogs.h"

#include <QList>
#include <QStringList>

class ScriptedFiles {
public:
    ScriptedFiles();
    ~ScriptedFiles();

    void answer(const QString& name) { m_answers << name; }
    const QList<filedialogs::Request>& requests() const { return m_requests; }

private:
    QList<filedialogs::Request> m_requests;
    QStringList m_answers;
    filedialogs::Answerer m_previous;
};
