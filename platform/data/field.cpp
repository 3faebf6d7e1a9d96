/*
 * Typed fields of a data set: a Field reads its value from its owning DataSet's active row,
 * converts incoming values to the carrier its FieldType keeps, and renders values as display or
 * edit text. Typed input goes setText, then onSetText or setTextDefault, then convert, then
 * DataSet::setFieldValue; values read from an engine are shaped by fromEngine. The free helpers
 * compare values so that whole numbers match exactly within 64 bits, date-times compare by wall
 * clock and other text compares bytewise on UTF-8. A value that cannot be converted is thrown as
 * DbError.
 */
#include "platform/data/field.h"

#include "platform/data/dataset.h"
#include "platform/data/engine.h"
#include "platform/text/numberformat.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

namespace data {
namespace {

// Empty but not null, so boundAsNull does not bind it as NULL.
QString emptyText() { return QStringLiteral(""); }

// Logical values count as numeric too, so they compare as 0 and 1.
bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return isWholeNumberType(v.typeId());
    }
}

// A whole number within 64 bits: a value of a whole-number type (or a
// logical one), or a finite double rounded half away from zero; nothing else.
std::optional<qlonglong> wholeOf(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool: return qlonglong(v.toBool());
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // A value above LLONG_MAX gives nothing rather than a negative number.
        if (u > qulonglong(LLONG_MAX)) return std::nullopt;
        return qlonglong(u);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // std::round rounds half away from zero: 2.5 gives 3, and -2.5 gives -3.
        const double d = std::round(v.toDouble());
        // -2^63 is the smallest qlonglong, 2^63 the first double beyond it.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
        return qlonglong(d);
    }
    default:
        // The other whole-number types are read through toLongLong.
        if (isWholeNumberType(v.typeId())) return v.toLongLong();
        return std::nullopt;
    }
}

bool fitsInt(qlonglong n) { return n >= INT_MIN && n <= INT_MAX; }

// Two whole numbers compared exactly (a double holds 53 bits only); nothing
// when either is no value of a whole-number type.
std::optional<int> compareWhole(const QVariant& a, const QVariant& b) {
    // Both values must be of whole-number types; an int beside a double falls through to the
    // double comparison in the callers.
    if (!isWholeNumberType(a.typeId()) || !isWholeNumberType(b.typeId())) return std::nullopt;
    const std::optional<qlonglong> x = wholeOf(a), y = wholeOf(b);
    if (!x || !y) return std::nullopt;
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

// Refuses a value that an Integer field cannot take.
[[noreturn]] void noInteger(const QVariant& v) {
    throw DbError(notAnIntegerMessage(v.toString()));
}

// An engine's text of a date-time: its wall clock, else an instant in a
// form with an offset ("...Z", "...+02:00") at the workstation's wall clock.
QDateTime parseEngineDateTime(const QString& s) {
    // The plain wall-clock form is tried first; otherwise an ISO text with an offset is converted
    // to local time.
    const QDateTime dt = wallClockOf(s);
    if (dt.date().isValid()) return dt;
    return wallClock(QDateTime::fromString(s.trimmed(), Qt::ISODateWithMs).toLocalTime());
}

// Reads a typed date: "dd.MM.yyyy" with an optional time, as typed.
QDateTime parseGermanDateTime(const QString& text) {
    const QString t = text.trimmed();
    // A blank at index 0 cannot separate a date from a time, so such a text goes straight to
    // parseDate.
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    if (blank > 0) {
        // A one-digit day or month is accepted.
        const QDate date = QDate::fromString(t.left(blank), QStringLiteral("d.M.yyyy"));
        const QString rest = t.mid(blank + 1).trimmed();
        QTime time = QTime::fromString(rest, QStringLiteral("h:mm:ss"));
        // Seconds are optional: h:mm:ss is tried before h:mm.
        if (!time.isValid()) time = QTime::fromString(rest, QStringLiteral("h:mm"));
        if (date.isValid() && time.isValid()) return wallClock(date, time);
    }
    // Without a readable date and time, the whole text goes to parseDate.
    return wallClock(text::parseDate(t));
}

// A whole number that a double would not show exactly: from 10^15 on its
// text has more digits than a double's 15 significant ones. Such a number
// keeps its own carrier in a Float field: qlonglong, or the decimal text of
// one beyond 64 bits ("-" and digits).
bool exactWhole(const QVariant& v) {
    if (isWholeNumberType(v.typeId())) {
        const qlonglong n = v.toLongLong();
        // 10^15 is the first value with 16 digits.
        return n >= 1000000000000000LL || n <= -1000000000000000LL;
    }
    if (v.typeId() != QMetaType::QString) return false;
    const QString& s = *static_cast<const QString*>(v.constData());
    const qsizetype start = s.startsWith(QLatin1Char('-')) ? 1 : 0;
    // The text needs at least 16 digits besides the sign.
    if (s.size() - start < 16) return false;
    // Any character other than a digit, including a '.', rules the text out.
    for (qsizetype i = start; i < s.size(); ++i)
        if (s.at(i) < QLatin1Char('0') || s.at(i) > QLatin1Char('9')) return false;
    return true;
}

// A value compared as a date-time: its wall clock.
QDateTime wallClockValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime: return wallClock(*static_cast<const QDateTime*>(v.constData()));
    case QMetaType::QDate: return wallClock(v.toDate());
    default: {
        // Text is tried as an engine's wall clock first, then through Qt's own toDateTime.
        const QDateTime dt = wallClockOf(v.toString());
        return dt.isValid() ? dt : wallClock(v.toDateTime());
    }
    }
}

}  // namespace

// Translates a picture into a Qt format run by run: "dd/mm/yy" gives "dd.MM.yy". Other letters are
// quoted as literals, and everything else is copied.
QString qtDateFormat(const QString& picture) {
    // dd, mm (month), yyyy, hh, nn (minutes), ss; "/" is the date separator.
    QString out;
    const QString p = picture;
    for (int i = 0; i < p.size();) {
        // Lowercased, so 'D' and 'd' form the same run.
        const QChar c = p.at(i).toLower();
        int n = 1;
        while (i + n < p.size() && p.at(i + n).toLower() == c) ++n;
        const QString run(n, c);
        if (c == QLatin1Char('d')) out += n >= 2 ? QStringLiteral("dd") : QStringLiteral("d");
        else if (c == QLatin1Char('m')) out += n >= 2 ? QStringLiteral("MM") : QStringLiteral("M");
        else if (c == QLatin1Char('y')) out += n >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy");
        else if (c == QLatin1Char('h')) out += n >= 2 ? QStringLiteral("hh") : QStringLiteral("h");
        else if (c == QLatin1Char('n')) out += QStringLiteral("mm");
        else if (c == QLatin1Char('s')) out += QStringLiteral("ss");
        else if (c == QLatin1Char('/')) out += QString(n, QLatin1Char('.'));
        else if (c.isLetter()) out += QLatin1Char('\'') + run + QLatin1Char('\'');
        else out += run;
        // Skips the whole run that was just handled.
        i += n;
    }
    return out;
}

// An int when the value fits in 32 bits, else a qlonglong.
QVariant wholeNumber(qlonglong n) { return fitsInt(n) ? QVariant(int(n)) : QVariant(n); }

bool sameValue(const QVariant& a, const QVariant& b) {
    // A null value equals only another null value.
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    if (const std::optional<int> c = compareWhole(a, b)) return *c == 0;
    if (isNumeric(a) && isNumeric(b)) return a.toDouble() == b.toDouble();
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray) return a.toByteArray() == b.toByteArray();
    // One date-time is enough: the other side is brought to its wall clock too, so a matching
    // engine text equals a QDateTime.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return wallClockValue(a) == wallClockValue(b);
    return a.toString() == b.toString();
}

int compareValues(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull(), bn = b.isNull();
    // Nulls sort before every value.
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    if (const std::optional<int> c = compareWhole(a, b)) return *c;
    if (isNumeric(a) && isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Unlike sameValue, both sides must be date-times here.
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = wallClockValue(a), y = wallClockValue(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Bytewise on the UTF-8 form, as both engines sort text; bytes as they are.
    const auto bytes = [](const QVariant& v) {
        return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    };
    const QByteArray x = bytes(a), y = bytes(b);
    const int c = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
    if (c != 0) return c < 0 ? -1 : 1;
    // With an equal prefix the shorter sorts first: "ab" before "abc".
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

Field::Field(DataSet* owner, const QString& name, FieldType type, int size, FieldKind kind)
    : m_owner(owner), m_name(name), m_type(type), m_size(size), m_kind(kind) {
    // Only Data fields keep the read-only default.
    if (kind != FieldKind::Data) m_readOnly = false;
}

void Field::setDisplayValues(const QString& values) {
    // "Ja;Nein" gives "Ja" and "Nein"; without a ';' the false text stays null.
    const int semi = values.indexOf(QLatin1Char(';'));
    m_trueText = semi < 0 ? values : values.left(semi);
    m_falseText = semi < 0 ? QString() : values.mid(semi + 1);
}

// Reads the default expression as a quoted literal, a logical word, a number or plain text, each
// through convert, so the field type's rules apply and may throw.
QVariant Field::defaultValue() const {
    const QString e = m_defaultExpression.trimmed();
    if (e.isEmpty()) return {};
    // At least two characters, so that a lone "'" is not taken as quoted; a doubled '' inside
    // becomes one.
    if (e.size() >= 2 && e.startsWith(QLatin1Char('\'')) && e.endsWith(QLatin1Char('\'')))
        return convert(e.mid(1, e.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")));
    if (e.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return convert(true);
    if (e.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return convert(false);
    bool ok = false;
    const double d = e.toDouble(&ok);
    if (ok) return convert(d);
    return convert(e);
}

QVariant Field::value() const {
    // Without an owner or a column index, the value is invalid.
    if (!m_owner || m_index < 0) return {};
    return m_owner->activeValue(m_index);
}

void Field::setValue(const QVariant& value) {
    // A field without an owner ignores the value.
    if (!m_owner) return;
    m_owner->setFieldValue(this, value);
}

QString Field::asString() const {
    const QVariant v = value();
    if (v.isNull()) return emptyText();
    switch (m_type) {
    // Float, Bytes and Boolean ignore the formats and onGetText; DateTime goes through textOf in
    // edit form, onGetText included.
    case FieldType::Float: return floatText(v);
    case FieldType::Bytes: return hexText(v.toByteArray());
    case FieldType::DateTime: return textOf(v, false);
    // Fixed words here, not the field's display texts.
    case FieldType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

int Field::asInteger() const {
    const QVariant v = value();
    // NULL reads as 0.
    if (v.isNull()) return 0;
    // A number beyond 32 bits is refused rather than wrapped into another one.
    const std::optional<qlonglong> n = wholeOf(v);
    // 3.6 gives 4, while 3e10 is refused below.
    if (n && fitsInt(*n)) return int(*n);
    // Text goes through toInt, which gives 0 for text that is not a number.
    if (!n && !isNumeric(v)) return v.toInt();
    noInteger(v);
}

double Field::asFloat() const {
    const QVariant v = value();
    return v.isNull() ? 0.0 : v.toDouble();
}

bool Field::asBoolean() const {
    const QVariant v = value();
    return v.isNull() ? false : v.toBool();
}

QDateTime Field::asDateTime() const {
    const QVariant v = value();
    return v.isNull() ? QDateTime() : wallClockValue(v);
}

QString Field::textOf(const QVariant& v, bool display) const {
    // onGetText replaces all of the formatting, even for NULL.
    if (onGetText) return onGetText(*this, display);
    if (v.isNull()) return emptyText();
    switch (m_type) {
    case FieldType::Float: {
        // The edit text falls back to the display mask.
        const QString& mask = display ? m_displayFormat : (m_editFormat.isEmpty() ? m_displayFormat : m_editFormat);
        if (!mask.isEmpty()) return text::formatFloat(mask, v.toDouble());
        return floatText(v);
    }
    case FieldType::Bytes:
        return hexText(v.toByteArray());
    case FieldType::Integer:
    case FieldType::AutoInc:
        // Whole-number carriers print exactly; others print as doubles.
        if (isWholeNumberType(v.typeId())) return QString::number(v.toLongLong());
        return text::floatToStr(v.toDouble());
    case FieldType::Boolean:
        // Empty when setDisplayValues never set the texts.
        return v.toBool() ? m_trueText : m_falseText;
    case FieldType::DateTime: {
        const QDateTime dt = wallClockValue(v);
        const QString& pic = display ? m_displayFormat : (m_editFormat.isEmpty() ? m_displayFormat : m_editFormat);
        if (!pic.isEmpty()) return dt.toString(qtDateFormat(pic));
        // Exactly midnight shows the date alone.
        if (dt.time() == QTime(0, 0)) return text::formatDate(dt.date());
        return text::formatDateTime(dt);
    }
    default:
        return v.toString();
    }
}

QString Field::displayText() const { return textOf(value(), true); }
QString Field::editText() const { return textOf(value(), false); }

void Field::setText(const QString& text) {
    if (onSetText) onSetText(*this, text);
    else setTextDefault(text);
}

int Field::shownDecimals() const {
    // -1 means the field shows no fixed number of decimals.
    if (m_type != FieldType::Float) return -1;
    const int anzeige = text::maskDecimals(m_displayFormat);
    const int eingabe = text::maskDecimals(m_editFormat);
    // With one mask missing, the other's count is used (a display of -1 and an edit of 3 give 3);
    // with both present the smaller wins, so 2 and 4 give 2.
    if (anzeige < 0 || eingabe < 0) return std::max(anzeige, eingabe);
    return std::min(anzeige, eingabe);
}

void Field::setTextDefault(const QString& text) {
    if (m_type == FieldType::String || m_type == FieldType::Memo) {
        // Texts are kept as typed, blanks included; a null text becomes empty text, not NULL.
        setValue(text.isNull() ? emptyText() : text);
        return;
    }
    // For every other type, blank input is NULL.
    if (text.trimmed().isEmpty()) {
        setValue(QVariant());
        return;
    }
    QVariant v = convert(text);
    // Typed with more decimals than the field shows: the shown value is stored.
    if (const int stellen = shownDecimals(); stellen >= 0 && v.isValid())
        v = text::roundDecimal(v.toDouble(), stellen);
    setValue(v);
}

QVariant Field::convert(const QVariant& v) const {
    // Null or invalid input stays NULL for every type.
    if (v.isNull() || !v.isValid()) return {};
    const bool isText = v.typeId() == QMetaType::QString;
    switch (m_type) {
    case FieldType::String:
    case FieldType::Memo: {
        // A double becomes text through floatToStr.
        QString s = v.typeId() == QMetaType::Double ? text::floatToStr(v.toDouble()) : v.toString();
        // Only String truncates, and only when a size is set; Memo keeps every character.
        if (m_type == FieldType::String && m_size > 0 && s.size() > m_size) s.truncate(m_size);
        if (s.isNull()) s = emptyText();
        return s;
    }
    case FieldType::Integer:
    case FieldType::AutoInc: {
        if (isText) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty()) return {};
            bool ok = false;
            // Text must be an int itself: "1.5" and "3000000000" are both refused.
            const int i = t.toInt(&ok);
            if (!ok) noInteger(v);
            return i;
        }
        // Whole numbers as far as 32 bits reach; beyond, nothing is wrapped.
        if (const std::optional<qlonglong> n = wholeOf(v)) {
            if (fitsInt(*n)) return int(*n);
        } else if (!isNumeric(v)) {
            // Non-numeric carriers are given one try through toInt.
            bool ok = false;
            const int i = v.toInt(&ok);
            if (ok) return i;
        }
        noInteger(v);
    }
    case FieldType::Float: {
        if (isText) {
            const QString t = v.toString();
            if (t.trimmed().isEmpty()) return {};
            // A field whose edit text groups thousands takes that text back.
            const QString& mask = m_editFormat.isEmpty() ? m_displayFormat : m_editFormat;
            // A mask with thousands groups reads grouped text; otherwise plain parsing is used.
            const auto d = text::maskGroups(mask) ? text::parseGroupedFloat(t) : text::parseFloat(t);
            if (!d) throw DbError(notAFloatMessage(t));
            return *d;
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) throw DbError(notAFloatMessage(v.toString()));
        return d;
    }
    case FieldType::Boolean: {
        if (isText) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty()) return {};
            // The field's own true text is tried first, then the fixed words, all without regard
            // to case; an empty display text is skipped.
            for (const QString& yes : {m_trueText, QStringLiteral("true"), QStringLiteral("ja"), QStringLiteral("1")})
                if (!yes.isEmpty() && t.compare(yes, Qt::CaseInsensitive) == 0) return true;
            for (const QString& no : {m_falseText, QStringLiteral("false"), QStringLiteral("nein"), QStringLiteral("0")})
                if (!no.isEmpty() && t.compare(no, Qt::CaseInsensitive) == 0) return false;
            throw DbError(QStringLiteral("'%1' ist kein gültiger Boolescher Wert.").arg(t));
        }
        // Non-text values go through toBool.
        return v.toBool();
    }
    case FieldType::Bytes:
        // Anything but bytes is stored as the UTF-8 of its text.
        return v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toString().toUtf8());
    case FieldType::DateTime: {
        // NULL without a date.
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = wallClockValue(v);
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
        if (isText) {
            const QString t = v.toString();
            if (t.trimmed().isEmpty()) return {};
            // The typed form is tried first, then the engines' forms.
            QDateTime dt = parseGermanDateTime(t);
            if (!dt.isValid()) dt = parseEngineDateTime(t);
            if (!dt.isValid()) throw DbError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(t));
            return dt;
        }
        // Any other type, such as a number, is refused.
        throw DbError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(v.toString()));
    }
    }
    return v;
}

QVariant Field::fromEngine(FieldType type, const QVariant& raw) {
    // NULL or an invalid value from the engine stays NULL.
    if (raw.isNull() || !raw.isValid()) return {};
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc: {
        // Exactly what the engine gives, up to 64 bits (a query's bigint).
        if (raw.typeId() == QMetaType::Int) return raw;
        if (const std::optional<qlonglong> n = wholeOf(raw)) return wholeNumber(*n);
        // A double with no whole value within 64 bits, such as 1e20, stays a double.
        if (raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::Float) return raw.toDouble();
        bool ok = false;
        const qlonglong n = raw.toLongLong(&ok);
        // Text that is not a whole number falls to toInt, which gives 0.
        return ok ? wholeNumber(n) : QVariant(raw.toInt());
    }
    case FieldType::Float:
        if (raw.typeId() == QMetaType::Double) return raw;
        // A large whole number keeps its carrier, so 1234567890123456789 stays exact.
        if (exactWhole(raw)) return raw;
        if (raw.typeId() == QMetaType::QString) {
            bool ok = false;
            const double d = raw.toString().toDouble(&ok);
            // Unreadable text becomes NULL rather than 0.
            return ok ? QVariant(d) : QVariant();
        }
        return raw.toDouble();
    case FieldType::Boolean:
        if (raw.typeId() == QMetaType::QString) {
            const QString s = raw.toString();
            // Only "1", "true" and "t" are true, ignoring case for the words; any other text is
            // false.
            return s == QLatin1String("1") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                   s.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
        }
        return raw.toBool();
    case FieldType::DateTime:
        {
            const QDateTime dt = raw.typeId() == QMetaType::QDateTime || raw.typeId() == QMetaType::QDate
                                     ? wallClockValue(raw)
                                     : parseEngineDateTime(raw.toString());
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
    case FieldType::String:
    case FieldType::Memo: {
        if (raw.typeId() == QMetaType::QString) {
            const QString s = raw.toString();
            // A null string becomes empty text.
            return s.isNull() ? QVariant(emptyText()) : raw;
        }
        QString s = raw.toString();
        if (s.isNull()) s = emptyText();
        return s;
    }
    case FieldType::Bytes:
        if (raw.typeId() == QMetaType::QByteArray) return raw;
        // Non-byte values become the UTF-8 of their text.
        return raw.toString().toUtf8();
    }
    return raw;
}

QString floatText(const QVariant& v) {
    // Whole carriers print exactly, and texts (an exact wide whole number) print as they are.
    if (isWholeNumberType(v.typeId())) return QString::number(v.toLongLong());
    if (v.typeId() == QMetaType::QString) return v.toString();
    return text::floatToStr(v.toDouble());
}

// Two uppercase hex digits per byte: 0x0A and 0xFF give "0AFF".
QString hexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

// Bool is not counted here, though wholeOf reads it.
bool isWholeNumberType(int typeId) {
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

}  // namespace data
