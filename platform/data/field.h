#pragma once
// Typed field objects of a data set.
//
// A field reads and writes the value of its data set's active row: the edit
// buffer while the data set edits or inserts, otherwise the current row (and,
// while calculated fields are being computed or a grid draws a row, that row).
//
// Values: NULL is an invalid QVariant and stays distinct from 0 and "";
// Integer and AutoInc hold int, Float double, String and Memo QString,
// Boolean bool, DateTime a QDateTime carrying a wall clock (see wallclock.h),
// Bytes QByteArray (shown and exported as hexadecimal digits).
// A String value is cut to the field's size. An Integer field takes 32-bit
// numbers only (beyond, the value is refused, never wrapped), but keeps a
// whole number that an engine gives beyond 32 bits (a query's bigint) as
// qlonglong, so that it is shown, compared and exported exactly. Likewise a
// Float field keeps a whole number an engine gives with more digits than a
// double shows (from 10^15 on, a server's numeric): as qlonglong, or beyond
// 64 bits as its decimal text.
//
// Texts: displayText() uses the display format, editText() the edit format
// (German masks of platform/text/numberformat.h; date formats in the classic
// picture form "dd/mm/yyyy hh:nn:ss", where "/" is the German ".").
// setText() runs the onSetText hook when one is set, otherwise
// setTextDefault(): empty text gives NULL for every type but String and Memo,
// numbers are read with the decimal comma, a bad text raises DbError
// ("'abc' ist kein gültiger Gleitkommawert."). A typed number keeps no more
// decimals than the field's formats show (rounded half away from zero, as
// the formats round), so what is stored is what the field shows.
//
// Kinds: data fields are columns; calculated fields are filled by the data
// set's onCalcFields hook; lookup fields take the result field of the row of a
// lookup data set whose key equals this data set's key field (served from a
// key -> value cache that follows the lookup data set).
#include "platform/data/tabledef.h"
#include "platform/data/wallclock.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

namespace data {

class DataSet;

enum class FieldKind { Data, Calculated, Lookup };

class Field {
public:
    Field(DataSet* owner, const QString& name, FieldType type, int size, FieldKind kind);

    DataSet* dataSet() const { return m_owner; }
    // The name as the data set spells it ("Bezeichn"); lookups by name ignore case.
    const QString& fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    // A query's field whose values turned out fractional (the data set
    // keeps it while open).
    void setDataType(FieldType type) { m_type = type; }
    FieldKind kind() const { return m_kind; }
    bool isCalculated() const { return m_kind != FieldKind::Data; }
    // Position in the data set's field order (0 based).
    int index() const { return m_index; }

    int size() const { return m_size; }
    void setSize(int size) { m_size = size; }
    bool required() const { return m_required; }
    void setRequired(bool on) { m_required = on; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // Whether the user may type into the field. Grids and field bindings take
    // no input into one that may not (running numbers, the numbers that link
    // a row to another, quantities that rules compute), while the programs'
    // own code sets it as any other field. Read-only and calculated fields
    // never take input.
    bool userEditable() const { return m_userEditable && !m_readOnly && m_kind == FieldKind::Data; }
    void setUserEditable(bool on) { m_userEditable = on; }
    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& mask) { m_displayFormat = mask; }
    const QString& editFormat() const { return m_editFormat; }
    void setEditFormat(const QString& mask) { m_editFormat = mask; }
    // A Float field: the most decimals its display and edit formats show
    // (the fewer of the two); -1 when neither limits them.
    int shownDecimals() const;
    // Boolean texts "true;false", e.g. "X;" shows "X" when set and nothing
    // otherwise. Default "Ja;Nein".
    void setDisplayValues(const QString& values);
    // A constant put into every new row: 'text' (single quotes), a number,
    // True or False. Example "'+'".
    const QString& defaultExpression() const { return m_defaultExpression; }
    void setDefaultExpression(const QString& expression) { m_defaultExpression = expression; }
    QVariant defaultValue() const;

    // Value of the active row.
    QVariant value() const;
    bool isNull() const { return value().isNull(); }
    void setValue(const QVariant& value);  // converts to the field's type; throws DbError
    void clear() { setValue(QVariant()); }

    QString asString() const;  // NULL gives ""
    int asInteger() const;     // NULL gives 0; beyond 32 bits throws DbError
    double asFloat() const;    // NULL gives 0
    bool asBoolean() const;    // NULL gives false
    QDateTime asDateTime() const;
    void setAsString(const QString& text) { setValue(text); }
    void setAsInteger(int v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }
    void setAsBoolean(bool v) { setValue(v); }
    void setAsDateTime(const QDateTime& v) { setValue(v); }

    QString displayText() const;
    QString editText() const;
    void setText(const QString& text);
    void setTextDefault(const QString& text);

    // Hooks. onSetText replaces setTextDefault (it sets the value itself);
    // onGetText gives the text of a value (display true: display text);
    // onChange runs after a value was stored and calculated fields were computed.
    std::function<void(Field&, const QString&)> onSetText;
    std::function<QString(const Field&, bool display)> onGetText;
    std::function<void(Field&)> onChange;

    // Lookup fields: the key field of this data set, the lookup data set, its
    // key field and its result field.
    const QString& keyField() const { return m_keyField; }
    DataSet* lookupDataSet() const { return m_lookupDataSet; }
    const QString& lookupKeyField() const { return m_lookupKeyField; }
    const QString& lookupResultField() const { return m_lookupResultField; }

    // Conversion of any value to this field's type (throws DbError on bad text);
    // a String is cut to size. Used for values coming from outside.
    QVariant convert(const QVariant& value) const;
    // A value as it comes from an engine, made into this field's type.
    static QVariant fromEngine(FieldType type, const QVariant& raw);
    // The text of a given value (not necessarily the active row's).
    QString textOf(const QVariant& value, bool display) const;

private:
    friend class DataSet;
    DataSet* m_owner;
    QString m_name;
    FieldType m_type;
    int m_size;
    FieldKind m_kind;
    int m_index = -1;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_userEditable = true;
    QString m_label;
    QString m_displayFormat;
    QString m_editFormat;
    QString m_trueText = QStringLiteral("Ja");
    QString m_falseText = QStringLiteral("Nein");
    QString m_defaultExpression;
    QString m_keyField;
    int m_keySlot = -1;  // of m_keyField, resolved when the lookup is built
    QPointer<DataSet> m_lookupDataSet;
    QString m_lookupKeyField;
    QString m_lookupResultField;
};

// The classic picture date format ("dd/mm/yyyy hh:nn") as a Qt format with
// the German separator.
QString qtDateFormat(const QString& picture);
// A whole number as Integer fields hold it: int within 32 bits, else qlonglong.
QVariant wholeNumber(qlonglong n);
// True when both values are equal for the data layer (NULL only equals NULL,
// numbers compare by value, whole numbers exactly, "" is no NULL).
bool sameValue(const QVariant& a, const QVariant& b);
// Sort order of the engines: NULL first, numbers by value (whole numbers
// exactly), text bytewise.
int compareValues(const QVariant& a, const QVariant& b);
// True for Qt's whole-number types (as the drivers and calculations give them).
bool isWholeNumberType(int typeId);
// The plain text of a Float field's value without a mask: a whole number
// the field keeps exactly with all its digits, any other in the general form
// (text::floatToStr).
QString floatText(const QVariant& value);
// Bytes as the program shows and exports them: two hexadecimal digits per
// byte, upper case ("00FF41").
QString hexText(const QByteArray& bytes);

}  // namespace data
