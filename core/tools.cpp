#include "core/tools.h"

#include "platform/text/cp1252.h"

#include "core/folders.h"
#include "platform/data/wallclock.h"
#include "platform/dialogs/dialogs.h"

#include <QFile>

QString QuorbexKommnr;

QString OemNachAnsi(const QByteArray& s) {
    QString ergebnis(s.size(), Qt::Uninitialized);
    QChar* ziel = ergebnis.data();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s.at(i));
        ushort c = b;
        switch (b) {
        case 129: c = 252; break;  // ü
        case 132: c = 228; break;  // ä
        case 142: c = 196; break;  // Ä
        case 148: c = 246; break;  // ö
        case 153: c = 214; break;  // Ö
        case 154: c = 220; break;  // Ü
        case 225: c = 223; break;  // ß
        case 252: c = 179; break;  // ³
        case 253: c = 178; break;  // ²
        default:
            // Other bytes 0x80-0x9F are read as the code page's characters
            // of the same byte, which the settings and the database keep.
            if (b >= 0x80 && b <= 0x9F) c = text::fromCp1252(QByteArrayView(&s.constData()[i], 1)).at(0).unicode();
            break;
        }
        ziel[i] = QChar(c);
    }
    return ergebnis;
}

QString RechtsAuffuellen(const QString& s, int laenge, QChar zeichen) {
    if (s.size() >= laenge)
        return s;
    return s + QString(laenge - s.size(), zeichen);
}

QString OzFormatieren(const QString& maske, const QString& posNr) {
    QString ergebnis;
    if (maske.isEmpty())
        return ergebnis;
    QChar vorher = maske.at(0);
    // A position number shorter than the mask ends the result where it ends.
    const qsizetype n = std::min(maske.size(), posNr.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (maske.at(i) != vorher)
            ergebnis += QLatin1Char('.');
        ergebnis += posNr.at(i);
        vorher = maske.at(i);
    }
    return ergebnis;
}

void ListeVerbinden(const QStringList& liste, QString& zeile) {
    zeile.clear();
    for (const QString& eintrag : liste) {
        zeile += eintrag;
        zeile += QLatin1Char(';');
    }
}

QString ListeVerbinden(const QStringList& liste) {
    QString zeile;
    ListeVerbinden(liste, zeile);
    return zeile;
}

int SpaltenIndex(const QStringList& spaltenFelder, const QString& feldname) {
    int index = 0;
    for (int i = 0; i < spaltenFelder.size(); ++i)
        if (spaltenFelder.at(i) == feldname)
            index = i;
    return index;
}

double WertOderNull(double wert) { return wert; }

namespace {

// Assigned by DebugAnlegen, used by DebugSchreiben.
QString& debugDatei() {
    static QString pfad;
    return pfad;
}

QString debugPfad() {
    if (debugDatei().isEmpty())
        return RavezuzDatenVerzeichnis() + QStringLiteral("/DEBUG.TXT");
    return debugDatei();
}

}  // namespace

QString DebugZeile(const QDateTime& zeitpunkt, const QString& text) {
    QString zeile = zeitpunkt.date().toString(QStringLiteral("dd.MM.yyyy"));
    if (zeitpunkt.time() != QTime(0, 0))
        zeile += QLatin1Char(' ') + zeitpunkt.time().toString(QStringLiteral("hh:mm:ss"));
    return zeile + QStringLiteral(": ") + text;
}

namespace {

// The log is a cp1252 text file like the settings; a character the code page
// cannot hold is written as "?" so that the line itself is never lost.
QByteArray logBytes(const QString& line) {
    if (auto bytes = text::toCp1252(line)) return *bytes;
    QByteArray out;
    for (char32_t c : line.toUcs4()) out += text::cp1252Byte(c).value_or('?');
    return out;
}

}  // namespace

void DebugAnlegen() {
    debugDatei() = RavezuzDatenVerzeichnis() + QStringLiteral("/DEBUG.TXT");
    QFile datei(debugDatei());
    // The log names servers and databases: only its owner may read it.
    if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !datei.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        dialogs::error(QStringLiteral("DebugFile konnte nicht angelegt werden"));
        return;
    }
    datei.close();
}

void DebugSchreiben(const QString& text) {
    QFile datei(debugPfad());
    const QByteArray zeile = logBytes(DebugZeile(data::wallClockNow(), text) + QStringLiteral("\r\n"));
    const bool ok = datei.open(QIODevice::WriteOnly | QIODevice::Append) && datei.write(zeile) == zeile.size()
                    && datei.flush();
    datei.close();
    if (!ok)
        dialogs::error(QStringLiteral("In die DebugFile konnte nicht geschrieben werden"));
}

