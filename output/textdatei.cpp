/*
 * Writes output text files through QSaveFile and reads them back line by line. TextDateiSchreiber
 * keeps only the first failure: after it, zeile and abschliessen return false without touching the
 * file, and scheitern cancels the save so the target stays as it was. Reading streams the device
 * in 16 KB blocks, splits on LF and chooses the encoding once. It checks the byte limit both
 * before and while reading.
 */
#include "output/textdatei.h"

#include "platform/text/cp1252.h"

#include <QDir>
#include <QFile>

namespace {
QString anzeigeName(const QString& pfad) { return QDir::toNativeSeparators(pfad); }
}  // namespace

TextDateiSchreiber::TextDateiSchreiber(const QString& pfad) : m_datei(pfad) {}

TextDateiSchreiber::~TextDateiSchreiber()
{
    // Once committed the file is closed, so this only cancels a writer that never finished, and
    // the target is left untouched.
    if (m_datei.isOpen()) m_datei.cancelWriting();
}

bool TextDateiSchreiber::scheitern(const QString& grund)
{
    // Only the first reason is kept; later failures keep that message.
    if (m_fehler.isEmpty())
        m_fehler = QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden.\n%2").arg(anzeigeName(m_datei.fileName()), grund);
    if (m_datei.isOpen()) m_datei.cancelWriting();
    return false;
}

bool TextDateiSchreiber::oeffnen()
{
    if (!m_datei.open(QIODevice::WriteOnly)) return scheitern(m_datei.errorString());
    return true;
}

bool TextDateiSchreiber::zeile(const QString& text)
{
    if (!m_fehler.isEmpty()) return false;
    QString grund;
    std::optional<QByteArray> bytes = text::toCp1252(text, &grund);
    if (!bytes) return scheitern(grund);
    bytes->append("\r\n", 2);
    // A short write counts as a failure, just like an error.
    if (m_datei.write(*bytes) != bytes->size()) return scheitern(m_datei.errorString());
    return true;
}

bool TextDateiSchreiber::abschliessen()
{
    if (!m_fehler.isEmpty()) return false;
    if (!m_datei.commit()) return scheitern(m_datei.errorString());
    return true;
}

bool textDateiSchreiben(const QString& pfad, const QStringList& zeilen, QString* fehler)
{
    TextDateiSchreiber d(pfad);
    bool ok = d.oeffnen();
    // The && stops calling zeile after the first failure; an empty list writes an empty file.
    for (const QString& z : zeilen) ok = ok && d.zeile(z);
    ok = ok && d.abschliessen();
    if (!ok && fehler) *fehler = d.fehler();
    return ok;
}

std::optional<QStringList> textDateiLesen(const QString& pfad, QString* fehler, qint64 hoechstens)
{
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly)) {
        if (fehler)
            *fehler = QStringLiteral("Die Datei „%1“ konnte nicht gelesen werden.\n%2").arg(anzeigeName(pfad), f.errorString());
        return std::nullopt;
    }
    return textDateiLesen(f, pfad, fehler, hoechstens);
}

std::optional<QStringList> textDateiLesen(QIODevice& datei, const QString& pfad, QString* fehler, qint64 hoechstens)
{
    auto zuGross = [&]() -> std::optional<QStringList> {
        if (fehler)
            *fehler = QStringLiteral("Die Datei „%1“ ist größer als %2 KB und wird nicht geladen.")
                          .arg(anzeigeName(pfad))
                          .arg(hoechstens / 1024);
        return std::nullopt;
    };
    // Sequential devices report no usable size and are checked while reading; a negative limit
    // means no limit. Example: limit 65536 rejects a 70000-byte file before any read, and the
    // message says 64 KB.
    if (hoechstens >= 0 && !datei.isSequential() && datei.size() > hoechstens) return zuGross();
    QStringList zeilen;
    QByteArray rest;
    qint64 gelesen = 0;
    // A file that begins with the UTF-8 byte order mark is UTF-8, any other
    // is in the Windows code page, as the program writes it.
    int utf8 = -1;
    auto kennung = [&](bool ende) {
        // The decision waits for at least three bytes, a line end or the end of the data. It is
        // made before any line is split, so the mark never reaches the first line.
        if (utf8 >= 0 || (rest.size() < 3 && !ende && !rest.contains('\n'))) return;
        utf8 = rest.startsWith("\xEF\xBB\xBF") ? 1 : 0;
        if (utf8) rest.remove(0, 3);
    };
    auto zeileDazu = [&zeilen, &utf8](QByteArray z) {
        // Removing a trailing CR lets CR LF and bare LF files give the same lines.
        if (z.endsWith('\r')) z.chop(1);
        zeilen << (utf8 == 1 ? QString::fromUtf8(z) : text::fromCp1252(z));
    };
    for (;;) {
        char puffer[16384];
        const qint64 n = datei.read(puffer, sizeof puffer);
        if (n < 0) {
            // What was read stays; the line cut off by the failure does not.
            if (fehler)
                *fehler = QStringLiteral("Die Datei „%1“ konnte nicht vollständig gelesen werden.\n%2")
                              .arg(anzeigeName(pfad), datei.errorString());
            // A failed read still returns the lines read so far, with the message set.
            return zeilen;
        }
        if (n == 0) break;
        gelesen += n;
        // A file that grew (or tells no size) is held to the limit, too.
        if (hoechstens >= 0 && gelesen > hoechstens) return zuGross();
        rest.append(puffer, n);
        kennung(false);
        qsizetype anfang = 0;
        for (qsizetype ende; (ende = rest.indexOf('\n', anfang)) >= 0; anfang = ende + 1)
            zeileDazu(rest.mid(anfang, ende - anfang));
        // The unfinished tail after the last LF stays in rest and is joined with the next block.
        rest.remove(0, anfang);
    }
    // The line end of the last line makes no line of its own.
    kennung(true);
    if (!rest.isEmpty()) zeileDazu(rest);
    // Cleared on success, so an earlier message in the caller's string does not remain; an empty
    // file gives an empty list, not nothing.
    if (fehler) fehler->clear();
    return zeilen;
}
