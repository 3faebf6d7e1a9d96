#pragma once
// Windows-1252, the code page of the settings file. Qt has no codec for it
// without ICU, so both directions are done here.
//
// Bytes to text never fails: the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same
// number, as Windows does, so every byte sequence survives a round trip.
// Text to bytes refuses a character the code page cannot hold; nothing is
// ever replaced silently.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace text {

QString fromCp1252(QByteArrayView bytes);

// The byte of a code point, or nothing when the code page has none.
std::optional<char> cp1252Byte(char32_t codePoint);

// The bytes of the text, or nothing when a character cannot be held;
// then *error (when given) receives the German message for the first one.
std::optional<QByteArray> toCp1252(QStringView text, QString* error = nullptr);

// "Das Zeichen „Ω“ (U+03A9) kann in der Datei nicht gespeichert werden."
QString cp1252Refusal(char32_t codePoint);

}  // namespace text
