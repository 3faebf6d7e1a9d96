#pragma once
// Declarative description of a table: columns in order with type, size and
// required flag, and its indexes. The schema of the programs is written in
// these terms; the data layer reads it for field objects, sort orders and keys.
#include <QList>
#include <QString>
#include <QStringList>

namespace data {

enum class FieldType {
    String,    // text(n)
    Integer,   // 32-bit signed
    Float,     // double
    Boolean,   // logical
    DateTime,  // timestamp
    AutoInc,   // running number assigned by the engine
    Memo,      // text of any length
    Bytes,     // bytes of any length (a query's column; no table has one)
};

struct ColumnDef {
    QString name;  // lower case
    FieldType type = FieldType::String;
    int size = 0;  // characters, for String
    bool required = false;
};

struct IndexDef {
    QString name;        // as the programs name it ("IxKommNr")
    QStringList fields;  // key order, all ascending
    bool unique = false;
};

struct TableDef {
    QString name;  // as created ("PROJEKT", "C_Glied")
    QList<ColumnDef> columns;
    QList<IndexDef> indexes;
    QString defaultIndex;  // current index after creation, may be empty

    const ColumnDef* column(const QString& name) const {
        for (const ColumnDef& c : columns)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
        return nullptr;
    }
    const IndexDef* index(const QString& name) const {
        for (const IndexDef& i : indexes)
            if (i.name.compare(name, Qt::CaseInsensitive) == 0) return &i;
        return nullptr;
    }
};

}  // namespace data
