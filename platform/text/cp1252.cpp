/*
 * Converts between Windows-1252 bytes and Qt strings through one 32-entry table for bytes
 * 0x80..0x9F; every other byte is its own code point. Decoding maps byte by byte and cannot fail.
 * Encoding walks the UTF-16 units, joins a surrogate pair into one code point, and asks cp1252Byte
 * for its byte. It stops at the first code point without one and hands back the German message
 * from cp1252Refusal.
 */
#include "platform/text/cp1252.h"

namespace text {
namespace {

// 0x80..0x9F; the undefined bytes keep their own number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// A byte outside 0x80..0x9F is its own code point, e.g. 0x41 gives U+0041; a byte inside indexes
// the table at b - 0x80.
char16_t toUnicode(unsigned char b) {
    return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : char16_t(b);
}

}  // namespace

QString fromCp1252(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    // The cast to unsigned char matters where char is signed: a byte 0x80 would otherwise be
    // negative and miss the table range.
    for (qsizetype i = 0; i < bytes.size(); ++i) d[i] = QChar(toUnicode(static_cast<unsigned char>(bytes[i])));
    return out;
}

std::optional<char> cp1252Byte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    // Code points from 0x80 to 0x9F and above 0xFF get a byte only through this linear search of
    // the table, at index + 0x80.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
    return std::nullopt;
}

QString cp1252Refusal(char32_t cp) {
    const QString zeichen = QString::fromUcs4(&cp, 1);
    // The code point is printed in upper-case hex padded to four digits, e.g. 0x3A9 gives "03A9";
    // larger code points print more digits.
    return QStringLiteral("Das Zeichen „%1“ (U+%2) kann in der Datei nicht gespeichert werden.")
        .arg(zeichen, QStringLiteral("%1").arg(uint(cp), 4, 16, QLatin1Char('0')).toUpper());
}

std::optional<QByteArray> toCp1252(QStringView text, QString* error) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        // A surrogate pair is one character (never in the code page); a lone
        // surrogate is refused as it stands.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            // Skips the low half, so the pair yields one byte lookup and, on refusal, one message.
            ++i;
        }
        const std::optional<char> b = cp1252Byte(cp);
        if (!b) {
            if (error) *error = cp1252Refusal(cp);
            return std::nullopt;
        }
        out.append(*b);
    }
    return out;
}

}  // namespace text
