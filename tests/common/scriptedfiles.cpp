/*
 * Installs a file dialog handler that records each request and hands out answers in order,
 * restoring the previous handler when destroyed.
 */
#include "scriptedfiles.h"

ScriptedFiles::ScriptedFiles() {
    m_previous = filedialogs::setAnswerer([this](const filedialogs::Request& r) {
        m_requests.append(r);
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    });
}

ScriptedFiles::~ScriptedFiles() { filedialogs::setAnswerer(m_previous); }
