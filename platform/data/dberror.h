#pragma once
// The one exception type of the data layer: every engine failure arrives as a
// DbError carrying the engine's own message and, where the engine gives one,
// its code (PostgreSQL: the SQLSTATE; SQLite: the result code as a number).
#include <QString>
#include <stdexcept>

namespace data {

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, const QString& code = QString())
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code) {}
    const QString& message() const { return m_message; }
    const QString& code() const { return m_code; }

private:
    QString m_message;
    QString m_code;
};

// The connection to the database server broke (server restarted, network
// gone). The connection reconnects on its next use; what was not committed
// before the break is lost and never reported as saved.
class ConnectionLost : public DbError {
public:
    using DbError::DbError;
};

// The refusal of a text that is no number, worded once for every field and
// window that reads one.
inline QString notAFloatMessage(const QString& text) {
    return QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(text);
}
inline QString notAnIntegerMessage(const QString& text) {
    return QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(text);
}

}  // namespace data
