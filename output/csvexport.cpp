/*
 * Writes a data set as semicolon-separated text: a header line of quoted field names, then each
 * row converted value by value by wertText. Each column's export type is fixed once before the
 * rows are read. Writing stops at the first line that fails, and the file writer's own error text
 * is handed back to the caller.
 */
#include "output/csvexport.h"

#include "core/schema.h"
#include "core/tools.h"
#include "output/textdatei.h"
#include "platform/data/dataset.h"
#include "platform/text/numberformat.h"
#include "platform/data/wallclock.h"

namespace csvexport {
namespace {

QString gequotet(const QString& s)
{
    // Quotes only when needed. For example, a;b"c becomes "a;b""c", while plain text passes
    // through unchanged.
    for (const QChar c : s)
        if (c == QLatin1Char(';') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            QString out = s;
            out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + out + QLatin1Char('"');
        }
    return s;
}

// The local engine keeps logical columns as integers and reports them so in
// a query's result; a field named like a logical column of the database's
// layout is written as the logical value it holds.
data::FieldType exportTyp(const data::Field& f)
{
    // Non-integer fields keep their type. An integer field is looked up by name in every table,
    // and a boolean column of that name in any table makes it Boolean.
    if (f.dataType() != data::FieldType::Integer) return f.dataType();
    for (const data::TableDef& t : schema::tables())
        if (const data::ColumnDef* c = t.column(f.fieldName()); c && c->type == data::FieldType::Boolean)
            return data::FieldType::Boolean;
    return f.dataType();
}

}  // namespace

QString wertText(const QVariant& wert, data::FieldType typ)
{
    if (wert.isNull()) return QString();
    switch (typ) {
    case data::FieldType::Float: return data::floatText(wert);
    case data::FieldType::Bytes: return data::hexText(wert.toByteArray());
    case data::FieldType::Integer:
    case data::FieldType::AutoInc: return QString::number(wert.toLongLong());
    case data::FieldType::Boolean: return wert.toBool() ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    case data::FieldType::DateTime: {
        const QDateTime zeit = data::wallClock(wert.toDateTime());
        // A time of exactly midnight counts as a plain date and is written without a time.
        return zeit.time() == QTime(0, 0) ? text::formatDate(zeit.date()) : text::formatDateTime(zeit);
    }
    default: return gequotet(wert.toString());
    }
}

bool exportieren(data::DataSet& daten, const QString& pfad, QString* fehler)
{
    TextDateiSchreiber datei(pfad);
    bool ok = datei.oeffnen();
    const int spalten = daten.fieldCount();
    QStringList werte;
    werte.reserve(spalten);
    for (const data::Field* f : daten.fields()) werte << gequotet(f->fieldName());
    ok = ok && datei.zeile(ListeVerbinden(werte));
    QList<data::FieldType> typen;
    for (const data::Field* f : daten.fields()) typen << exportTyp(*f);
    const int zeilen = daten.recordCount();
    // ok is part of the loop condition, so the first failed line ends the rows.
    for (int r = 0; ok && r < zeilen; ++r) {
        werte.clear();
        for (int i = 0; i < spalten; ++i) werte << wertText(daten.valueAt(r, i), typen.at(i));
        ok = datei.zeile(ListeVerbinden(werte));
    }
    // The file is finished only when every line was written.
    ok = ok && datei.abschliessen();
    if (!ok) {
        // fehler may be null; the failure is then reported only by the return value.
        if (fehler) *fehler = datei.fehler();
        return false;
    }
    // The cursor went through the rows: the last one is current now.
    daten.last();
    return true;
}

}  // namespace csvexport
