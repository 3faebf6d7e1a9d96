#pragma once
// An INI file read and written as the Windows profile functions do it.
//
// - Sections and keys are found without regard to case; the first section
//   of a name and the first key of a name within it win.
// - A value is read trimmed, with one pair of enclosing quotes (" or ')
//   removed. Lines whose first non-blank character is ";" are comments.
// - Setting a key replaces its line where it stands; a missing key goes
//   after the last key line of its section, a missing section to the end of
//   the file. Every other line is kept byte for byte. Values are written
//   raw, without escaping; a value with blanks at its ends (or that looks
//   quoted) is written in quotes, so that it reads back as it was.
// - The file is Windows-1252 with CRLF line ends (LF alone is read too; a
//   file with a UTF-8 byte-order mark is read as UTF-8) and is written in
//   Windows-1252, in one piece through a temporary file, so a failure leaves
//   the old file as it was. A line the code page cannot hold is refused,
//   never written emptied.
//
// Load once, set any number of keys, save once.
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <optional>

namespace text {

class IniFile {
public:
    explicit IniFile(const QString& path = QString());

    const QString& path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }

    // Reads the file. A missing file reads as an empty one; false only when
    // the file exists and cannot be read (errorString() says why).
    bool load();
    // Forgets every line.
    void clear() { m_lines.clear(); }

    // The value, or nothing when the section or the key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback) const;

    // Sets a key. Refuses (false, errorString(), nothing changed) a value
    // with a line break or a character the code page cannot hold. A line
    // that already reads as the value is left untouched.
    bool setValue(const QString& section, const QString& key, const QString& value);

    // The whole file as it would be written (lines as loaded and set);
    // empty when a line cannot be written (see save()).
    QByteArray toBytes() const;

    // Writes the file with the given permissions; false and errorString() on
    // failure, the file on disk then being unchanged.
    bool save(QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const QString& errorString() const { return m_error; }

private:
    std::optional<QByteArray> encode(QString* error) const;
    qsizetype findSection(const QString& section) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(qsizetype header, const QString& key) const;

    QString m_path;
    QStringList m_lines;  // decoded, without line ends
    QString m_error;
};

}  // namespace text
