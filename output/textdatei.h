#pragma once
// Text files of the output: lines in the Windows code page, each ended by
// CR LF. Writing goes to a temporary file that replaces the target only when
// every line was written; on any failure the target stays as it was and the
// German message says why (a character the code page cannot hold included).
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <optional>

class TextDateiSchreiber {
public:
    explicit TextDateiSchreiber(const QString& pfad);
    ~TextDateiSchreiber();

    // False (with fehler()) when the file cannot be created.
    bool oeffnen();
    // Appends one line and CR LF; false after the first failure.
    bool zeile(const QString& text);
    // Replaces the target with what was written; false on failure.
    bool abschliessen();
    const QString& fehler() const { return m_fehler; }

private:
    bool scheitern(const QString& grund);

    QSaveFile m_datei;
    QString m_fehler;
};

// Writes the lines as one file; false with *fehler set on failure.
bool textDateiSchreiben(const QString& pfad, const QStringList& zeilen, QString* fehler);
// The lines of a file (CR LF or LF), in the Windows code page or, after the
// UTF-8 byte order mark, in UTF-8. Nothing, with *fehler set, when the file
// cannot be opened or holds more than `hoechstens` bytes (then nothing of it
// is read into memory); when reading fails midway, the lines read so far with
// *fehler set.
std::optional<QStringList> textDateiLesen(const QString& pfad, QString* fehler, qint64 hoechstens = -1);
// The same from an open device (its name for the messages).
std::optional<QStringList> textDateiLesen(QIODevice& datei, const QString& pfad, QString* fehler, qint64 hoechstens = -1);
