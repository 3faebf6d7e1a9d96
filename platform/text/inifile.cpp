/*
 * Keeps a settings file as a list of text lines and edits it in place, so comments, blank lines,
 * order and the spelling of untouched lines survive. load reads the whole file into m_lines. value
 * and setValue find the first matching section and key case-insensitively, scanning the lines on
 * each call. setValue only changes the list; nothing reaches the disk until save encodes every
 * line in the code page and writes it through QSaveFile. A failing step leaves its message in
 * m_error.
 */
#include "platform/text/inifile.h"

#include "platform/text/cp1252.h"

#include <QFile>
#include <QSaveFile>

namespace text {
namespace {

// "[name]" → name (trimmed); false for any other line.
bool sectionName(const QString& line, QString* name) {
    // Any trimmed line starting with '[' is a header; without a ']' the rest of the line is the
    // name, so "[Main" gives "Main", and text after ']' is dropped.
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    *name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    return true;
}

bool isComment(const QString& line) { return line.trimmed().startsWith(QLatin1Char(';')); }

QString unquote(QString v) {
    v = v.trimmed();
    if (v.size() >= 2) {
        const QChar first = v.front();
        // Only a pair of the same quote character is stripped, once: "'a'" gives a, while "\"a'"
        // stays as it is; blanks inside the quotes are kept.
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && v.back() == first) return v.mid(1, v.size() - 2);
    }
    return v;
}

// "key = value" → key, value as read; false for lines that hold no key.
bool keyLine(const QString& line, QString* key, QString* value) {
    if (isComment(line)) return false;
    QString dummy;
    if (sectionName(line, &dummy)) return false;
    // The split is at the first '=', so "a=b=c" gives key a and value "b=c"; comment and header
    // lines were excluded first, so "; a=b" holds no key.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    *key = line.left(eq).trimmed();
    if (value) *value = unquote(line.mid(eq + 1));
    return true;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The text of a value as written: quoted when reading would otherwise lose
// blanks at its ends or a pair of quotes around it.
QString quoted(const QString& value) {
    if (value.isEmpty()) return value;
    const bool blanks = value.trimmed() != value;
    const QChar first = value.front();
    const bool looksQuoted =
        value.size() >= 2 && (first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first;
    // Example: " x" is written as "\" x\"", and 'y' in single quotes is wrapped in double quotes,
    // so unquote gives back 'y' with its single quotes.
    return blanks || looksQuoted ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

}  // namespace

IniFile::IniFile(const QString& path) : m_path(path) {}

bool IniFile::load() {
    m_lines.clear();
    m_error.clear();
    QFile file(m_path);
    // A missing file loads as empty and succeeds, so the first save creates it.
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_error = file.errorString();
        return false;
    }
    // A file saved as UTF-8 with a byte-order mark (Windows editors) is read
    // as UTF-8; it is written back in the code page.
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
    QList<QByteArray> raw = (utf8 ? bytes.mid(3) : bytes).split('\n');
    // A trailing LF leaves one empty piece, dropped here; with the CR cut below, "a\r\nb\r\n"
    // reads as the two lines a and b, the same as an LF-only file.
    if (!raw.isEmpty() && raw.back().isEmpty()) raw.removeLast();  // final line end
    for (QByteArray& l : raw) {
        if (l.endsWith('\r')) l.chop(1);
        m_lines << (utf8 ? QString::fromUtf8(l) : fromCp1252(l));
    }
    return true;
}

qsizetype IniFile::findSection(const QString& section) const {
    QString name;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (sectionName(m_lines[i], &name) && sameName(name, section)) return i;
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const {
    QString name;
    qsizetype i = header + 1;
    while (i < m_lines.size() && !sectionName(m_lines[i], &name)) ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype header, const QString& key) const {
    const qsizetype end = sectionEnd(header);
    QString k;
    for (qsizetype i = header + 1; i < end; ++i)
        if (keyLine(m_lines[i], &k, nullptr) && sameName(k, key)) return i;
    return -1;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const qsizetype header = findSection(section);
    if (header < 0) return std::nullopt;
    const qsizetype line = findKey(header, key);
    if (line < 0) return std::nullopt;
    QString k, v;
    keyLine(m_lines[line], &k, &v);
    return v;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const {
    return value(section, key).value_or(fallback);
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    m_error.clear();
    // Both checks run before m_lines changes: a line break would split the entry into extra lines,
    // and a character outside the code page would make save fail.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
        m_error = QStringLiteral("Der Wert für „%1“ darf keinen Zeilenumbruch enthalten.").arg(key);
        return false;
    }
    if (!toCp1252(value, &m_error)) {
        m_error = QStringLiteral("%1 (Eintrag „%2“)").arg(m_error, key);
        return false;
    }

    const qsizetype header = findSection(section);
    if (header < 0) {
        // A missing section is appended at the end of the file, with the key as its only line.
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + quoted(value);
        return true;
    }
    const qsizetype line = findKey(header, key);
    if (line >= 0) {
        QString k, old;
        keyLine(m_lines[line], &k, &old);
        // The key keeps its spelling as found; the line is rewritten only when the unquoted value
        // differs, so an unchanged value keeps its spacing and quotes.
        if (old != value) m_lines[line] = k + QLatin1Char('=') + quoted(value);
        return true;
    }
    // After the last key line of the section, before trailing blanks and comments.
    qsizetype insertAt = header + 1;
    const qsizetype end = sectionEnd(header);
    QString k;
    for (qsizetype i = header + 1; i < end; ++i)
        if (keyLine(m_lines[i], &k, nullptr)) insertAt = i + 1;
    m_lines.insert(insertAt, key + QLatin1Char('=') + quoted(value));
    return true;
}

std::optional<QByteArray> IniFile::encode(QString* error) const {
    QByteArray out;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        // A line read from a UTF-8 file may hold what the code page cannot.
        const std::optional<QByteArray> bytes = toCp1252(m_lines.at(i), error);
        if (!bytes) {
            // The line number is counted from 1; every line, the last included, ends in CR LF.
            if (error) *error = QStringLiteral("%1 (Zeile %2)").arg(*error).arg(i + 1);
            return std::nullopt;
        }
        out += *bytes;
        out += "\r\n";
    }
    return out;
}

// Any line the code page cannot hold makes the whole result an empty array, with no message.
QByteArray IniFile::toBytes() const { return encode(nullptr).value_or(QByteArray()); }

bool IniFile::save(QFileDevice::Permissions permissions) {
    m_error.clear();
    // Refused before anything is touched: the file stays as it was.
    const std::optional<QByteArray> encoded = encode(&m_error);
    if (!encoded) return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    const QByteArray& bytes = *encoded;
    // QSaveFile writes to a temporary file and replaces the target only on commit; cancelWriting
    // discards the temporary file, so a failed write leaves the old file in place.
    if (!file.setPermissions(permissions) || file.write(bytes) != bytes.size() || !file.commit()) {
        m_error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace text
