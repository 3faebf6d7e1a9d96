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
    if (m_datei.isOpen()) m_datei.cancelWriting();
}

bool TextDateiSchreiber::scheitern(const QString& grund)
{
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
    for (const QString& z : zeilen) ok = ok && d.zeile(z);
    ok = ok && d.abschliessen();
    if (!ok && fehler) *fehler = d.fehler();
    return ok;
}

std::optional<QStringList> textDateiLesen(const QString& pfad, QString* fehler)
{
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly)) {
        if (fehler)
            *fehler = QStringLiteral("Die Datei „%1“ konnte nicht gelesen werden.\n%2").arg(anzeigeName(pfad), f.errorString());
        return std::nullopt;
    }
    const QByteArray alles = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (fehler)
            *fehler = QStringLiteral("Die Datei „%1“ konnte nicht gelesen werden.\n%2").arg(anzeigeName(pfad), f.errorString());
        return std::nullopt;
    }
    QStringList zeilen = text::fromCp1252(alles).split(QLatin1Char('\n'));
    for (QString& z : zeilen)
        if (z.endsWith(QLatin1Char('\r'))) z.chop(1);
    // The line end of the last line makes no line of its own.
    if (!zeilen.isEmpty() && zeilen.last().isEmpty()) zeilen.removeLast();
    return zeilen;
}
