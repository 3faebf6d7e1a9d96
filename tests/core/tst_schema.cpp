// The database layout and table creation: the fifteen tables as the catalogue
// reads them back, a second run that changes nothing, a missing table that is
// created alone while the others keep their rows, a failure that leaves no
// half table, and the missing dictionary.
#include "scripteddialogs.h"
#include "testdb.h"

#include "core/schema.h"
#include "platform/data/ddl.h"
#include "platform/dbadmin/dbadmin.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>

using namespace data;

namespace {

// The layout written out once more by hand: "name:type" with s<n> text(n),
// i integer, d double, b logical, t timestamp, m memo, a autoinc, "!" required.
struct Layout {
    // Spelled exactly as schema::tables() names the table; the comparison is case-exact.
    const char* table;
    // Column signatures in declaration order, joined by single blanks, so the joined signatures
    // must match character for character.
    const char* columns;
    const char* indexes;  // "Name(f1,f2)u" ("u" unique), separated by blanks
    // The table's defaultIndex, which the creation hook also reports as the current index.
    const char* current;
};

// The order must match schema::tables(), because tables are compared by position and the creation
// order is compared with this list.
const Layout kLayout[] = {
    {"PROJEKT",
     "kommnr:s10! kdnr:s10 bezeichn:s30 datum:s10 anrede:s30 branche:s30 postfach:s30 strasse:s30 ort:s30 "
     "u_zchn:s15 i_zchn:s15 betr_1:s50 betr_2:s50 betr_3:s50 betr_4:s50 betr_5:s50 zeitfaktor:d baustelle:s20 "
     "lock:i gaeb_oz:s10 pos_oz:b bearbeitet:t bemerkung:m",
     "IxKommNr(kommnr)u IxBezeichn(bezeichn) IxBaustelle(baustelle)", "IxKommNr"},
    {"POSITION",
     "lfdnr:a! kommnr:s10! lfdtitelnr:i losnr:s3 titelnr:s10 posnr:s10 posnr_oz:s20 kennung:s1 posbez1:s40 "
     "posbez2:s40 einheit:s5 preis:d mengeges:d zeit1:d zeit2:d zeit3:d lohnnetto1:d lohnnetto2:d lohnnetto3:d "
     "matnetto1:d matnetto2:d matnetto3:d fremdnetto1:d fremdnetto2:d fremdnetto3:d gernetto1:d gernetto2:d "
     "gernetto3:d sonstnetto1:d sonstnetto2:d sonstnetto3:d bearbeitet:t bemerkung:m",
     "IxlfdNr(lfdnr)u IxKommNr(kommnr) IxPos(kommnr,posnr) IxSelbst(kommnr,losnr,titelnr,posnr)", "IxPos"},
    {"TITEL",
     "lfdnr:a! kommnr:s10! lfdlosnr:i losnr:s3 titelnr:s10 titelbez1:s40 titelbez2:s40 bearbeitet:t bemerkung:m",
     "IxlfdNr(lfdnr)u IxKommNr(kommnr) IxTitel(kommnr,titelnr)", "IxTitel"},
    {"LOS", "lfdnr:a! kommnr:s10! losnr:s3 losbez1:s40 losbez2:s40 bearbeitet:t bemerkung:m",
     "IxlfdNr(lfdnr)u IxKommNr(kommnr) IxLos(kommnr,losnr)", "IxLos"},
    {"POSMENGE", "lfdnr:a! kommnr:s10! lfdposnr:i! kennzeichen:s3 mengenr:i menge:d bearbeitet:t bemerkung:m",
     "IxlfdNr(lfdnr)u IxPosNr(lfdposnr,kennzeichen,mengenr) IxKommNr(kommnr)", "IxPosNr"},
    {"BERECH",
     "kommnr:s10! aufmassposnr:i! lfdnr:a! lfdznr:i! anzahl:d laenge:d breite:d hoehe:d vorzeichen:s1 text:s50 "
     "zeile:s100 gesamt:d einheit:s5 flag1:b flag2:b flag3:b flag4:b flag5:b bearbeitet:t bemerkung:m",
     "IxlfdNr(lfdnr)u IxKommNr(kommnr) IxRavezuzPosNr(aufmassposnr)", "IxRavezuzPosNr"},
    {"AUFPOS",
     "lfdnr:a! lfdposnr:i! lfdblattnr:i lfdraumnr:i lfdcgliednr:i lfddgliednr:i lfdegliednr:i kommnr:s10 losnr:s3 "
     "titelnr:s10 posnr:s10 posnr_oz:s20 bezeichnung1:s50 bezeichnung2:s50 angmenge:d aufmenge:d einheit:s5 "
     "bearbeitet:t bemerkung:m",
     "Ixlfdnr(lfdnr)u Ixlfdposnr(lfdposnr) IxKommNrBlatt(kommnr,lfdblattnr,losnr,titelnr,posnr) "
     "IxKommNrRaum(kommnr,lfdraumnr,losnr,titelnr,posnr) IxKommNrGliedC(kommnr,lfdcgliednr,losnr,titelnr,posnr) "
     "IxKommNrGliedD(kommnr,lfddgliednr,losnr,titelnr,posnr) IxKommNrGliedE(kommnr,lfdegliednr,losnr,titelnr,posnr) "
     "IxKommNr(kommnr) IxKommNrlfdposNr(kommnr,lfdposnr)",
     "IxKommNrBlatt"},
    {"BLATT",
     "lfdnr:a! kommnr:s10! blattnr:s15 bezeichnung1:s50 bezeichnung2:s50 teilrechnr:i datum:t monteur:s30 "
     "bearbeitet:t bemerkung:m",
     "Ixlfdnr(lfdnr)u IxKommNr(kommnr,blattnr) Ixteilrechnr(teilrechnr)", "IxKommNr"},
    {"RAUM", "lfdnr:a! kommnr:s10! raumnr:s15 bezeichnung1:s50 bezeichnung2:s50 bearbeitet:t bemerkung:m",
     "Ixlfdnr(lfdnr)u IxKommNr(kommnr,raumnr)", "IxKommNr"},
    {"C_Glied", "lfdnr:a! kommnr:s10! gliednr:s15 bezeichnung1:s50 bezeichnung2:s50 bearbeitet:t bemerkung:m",
     "Ixlfdnr(lfdnr)u IxKommNr(kommnr,gliednr)", "IxKommNr"},
    {"D_Glied", "lfdnr:a! kommnr:s10! gliednr:s15 bezeichnung1:s50 bezeichnung2:s50 bearbeitet:t bemerkung:m",
     "Ixlfdnr(lfdnr)u IxKommNr(kommnr,gliednr)", "IxKommNr"},
    {"E_Glied", "lfdnr:a! kommnr:s10! gliednr:s15 bezeichnung1:s50 bezeichnung2:s50 bearbeitet:t bemerkung:m",
     "Ixlfdnr(lfdnr)u IxKommNr(kommnr,gliednr)", "IxKommNr"},
    {"GRUPPE", "lfdnr:a! kommnr:s10 gruppe:s30 text:s30 bearbeitet:t bemerkung:m",
     "Ixlfdnr(lfdnr)u IxKommNr(kommnr)", "Ixlfdnr"},
    {"MONTEUR", "lfdnr:a! name:s30 bearbeitet:t bemerkung:m", "Ixlfdnr(lfdnr)u IxName(name)", "Ixlfdnr"},
    {"ERFASS",
     "lfdnr:a! kommnr:s10 blattnr:s15 blattbez1:s50 blattbez2:s50 datum:t bearbeitet:t bemerkung:m monteur:s30 "
     "lfdposnr:i posnr:s10 posbez1:s40 posbez2:s40 einheit:s5 matbez:s50 "
     "raum01:s15 raum02:s15 raum03:s15 raum04:s15 raum05:s15 raum06:s15 raum07:s15 raum08:s15 raum09:s15 raum10:s15 "
     "raumbez01:s50 raumbez02:s50 raumbez03:s50 raumbez04:s50 raumbez05:s50 raumbez06:s50 raumbez07:s50 "
     "raumbez08:s50 raumbez09:s50 raumbez10:s50 "
     "wert01:d wert02:d wert03:d wert04:d wert05:d wert06:d wert07:d wert08:d wert09:d wert10:d uebergeben:b",
     "Ixlfdnr(lfdnr)u IxKommnr(kommnr) IxBlattnr(blattnr) IxKoblanr(kommnr,blattnr)", "IxKoblanr"},
};

// Writes a ColumnDef in the layout notation; for example, a required String of size 10 named
// kommnr gives "kommnr:s10!", and an autoinc lfdnr gives "lfdnr:a!".
QString columnSignature(const ColumnDef& c) {
    QString t;
    switch (c.type) {
    case FieldType::String: t = QStringLiteral("s%1").arg(c.size); break;
    case FieldType::Integer: t = QStringLiteral("i"); break;
    case FieldType::Float: t = QStringLiteral("d"); break;
    case FieldType::Boolean: t = QStringLiteral("b"); break;
    case FieldType::DateTime: t = QStringLiteral("t"); break;
    case FieldType::Memo: t = QStringLiteral("m"); break;
    case FieldType::Bytes: t = QStringLiteral("x"); break;
    case FieldType::AutoInc: t = QStringLiteral("a"); break;
    }
    return c.name + QLatin1Char(':') + t + (c.required ? QStringLiteral("!") : QString());
}

// For example, IxPos over kommnr and posnr, not unique, gives "IxPos(kommnr,posnr)", and a unique
// one gets a trailing "u".
QString indexSignature(const QString& name, const QStringList& fields, bool unique) {
    return name + QLatin1Char('(') + fields.join(QLatin1Char(',')) + QLatin1Char(')') + (unique ? QStringLiteral("u") : QString());
}

// The settings of a fresh database whose dictionary exists: on the local
// engine that is the registered file.
void registerLocal(const ServerSettings& settings) {
    // Only the local engine needs the database registered with its data directory; other engines
    // return here untouched.
    if (settings.engine() != Engine::SQLite) return;
    dbadmin::Session s;
    QCOMPARE(s.connect(settings), int(dbadmin::Ok));
    QCOMPARE(s.registerDatabase(settings.databaseName, settings.dataDir), int(dbadmin::Ok));
}

int rowCount(Connection& c, const QString& table) {
    QSqlQuery q = c.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    return q.next() ? q.value(0).toInt() : -1;
}

// Collects what one CreateDatenbank run reports through its hooks.
struct Run {
    // Debug lines in the order they were written.
    QStringList log;
    // Names of the tables this run created, in creation order.
    QStringList created;
    // defaultIndex of each created table, kept parallel to created.
    QStringList currentIndexes;
    // How often the installation dialog hook fired.
    int dialogShown = 0;
};

// The hooks are set before CreateDatenbank so every report of the run lands in run. A DbError from
// the run is not caught here and reaches the caller, as the failure test expects.
void runCreate(Connection& c, Run* run) {
    DatenbankSchema schema(c);
    schema.setDebugSchreiben([run](const QString& line) { run->log << line; });
    schema.setTabelleErzeugt([run](const TableDef& t) {
        run->created << t.name;
        run->currentIndexes << t.defaultIndex;
    });
    schema.setInstallationsDialog([run] { ++run->dialogShown; });
    schema.CreateDatenbank();
}

// First log line whenever the dictionary is found.
const QString kOk = QStringLiteral("DatenModul 1178 DBName ist ok !");
// Last log line of every run shown here: fresh, repeated, failed and without dictionary.
const QString kEnd = QStringLiteral("DatenModul 1217 CreateDatenbank: SesRavezuz.Open - false");

}  // namespace

class TestSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The description says what the layout says.
    void descriptionMatchesLayout() {
        const QList<TableDef>& all = schema::tables();
        // The description must hold exactly as many tables as the layout, no more.
        QCOMPARE(all.size(), int(std::size(kLayout)));
        for (int i = 0; i < all.size(); ++i) {
            const TableDef& t = all[i];
            QCOMPARE(t.name, QLatin1String(kLayout[i].table));
            QStringList cols;
            for (const ColumnDef& c : t.columns) cols << columnSignature(c);
            QCOMPARE(cols.join(QLatin1Char(' ')), QLatin1String(kLayout[i].columns));
            QStringList idx;
            for (const IndexDef& x : t.indexes) idx << indexSignature(x.name, x.fields, x.unique);
            QCOMPARE(idx.join(QLatin1Char(' ')), QLatin1String(kLayout[i].indexes));
            QCOMPARE(t.defaultIndex, QLatin1String(kLayout[i].current));
        }
        // Lookup by name ignores case: "c_glied" finds C_Glied, and an unknown name yields a null
        // result.
        QCOMPARE(schema::table(QStringLiteral("c_glied"))->name, QStringLiteral("C_Glied"));
        QVERIFY(!schema::table(QStringLiteral("NIX")));
    }

    // A fresh database gets all fifteen tables; the catalogue reads back every
    // column in order with its type, size and required flag and every index
    // with its fields; a second run changes nothing.
    void createsEveryTable_data() { testdb::addEngineRows(); }
    void createsEveryTable() {
        TESTDB_FRESH(settings);
        // The connection is left closed; the run itself opens it and leaves it open.
        registerLocal(settings);
        Connection c(settings);
        Run first;
        runCreate(c, &first);
        QVERIFY(c.isOpen());
        // Fifteen tables are created, yet the log carries one creation notice, for PROJEKT, framed
        // by the ok and end lines.
        QCOMPARE(first.log, (QStringList{kOk, QStringLiteral("DatenModul 1181 PROJEKT.MKD nicht vorhanden, wird erzeugt"),
                                        QStringLiteral("Projekt: Felddefinition abgeschlossen."),
                                        QStringLiteral("Projekt: Datenbank angelegt"), kEnd}));
        QStringList names;
        for (const Layout& l : kLayout) names << QLatin1String(l.table);
        QCOMPARE(first.created, names);
        // The current indexes of the first table (PROJEKT) and the last table (ERFASS) in creation
        // order.
        QCOMPARE(first.currentIndexes.first(), QStringLiteral("IxKommNr"));
        QCOMPARE(first.currentIndexes.last(), QStringLiteral("IxKoblanr"));
        QCOMPARE(first.dialogShown, 0);

        // Exactly fifteen tables in the catalogue, so the run made no extra table.
        QCOMPARE(tableNames(c).size(), 15);
        for (const TableDef& t : schema::tables()) {
            QVERIFY2(tableExists(c, t.name), qPrintable(t.name));
            const QList<CatalogColumn> cols = tableColumns(c, t.name);
            QCOMPARE(cols.size(), t.columns.size());
            for (int i = 0; i < cols.size(); ++i) {
                const ColumnDef& d = t.columns[i];
                const QString where = t.name + QLatin1Char('.') + d.name;
                QVERIFY2(cols[i].name == d.name, qPrintable(where));
                QVERIFY2(cols[i].typeName == catalogTypeName(c.engine(), d.type), qPrintable(where + QLatin1Char(' ') + cols[i].typeName));
                // Only text columns report a size; every other type reads back as 0.
                QVERIFY2(cols[i].size == (d.type == FieldType::String ? d.size : 0), qPrintable(where));
                QVERIFY2(cols[i].required == d.required, qPrintable(where));
                QVERIFY2(cols[i].autoIncrement == (d.type == FieldType::AutoInc), qPrintable(where));
                // On PostgreSQL, text and memo columns carry the "C" collation, which gives the
                // bytewise order checked in runningNumbersAndOrder.
                if (c.engine() == Engine::PostgreSQL && (d.type == FieldType::String || d.type == FieldType::Memo))
                    QVERIFY2(cols[i].collation == QLatin1String("C"), qPrintable(where));
            }
            const QList<CatalogIndex> idx = tableIndexes(c, t.name);
            QCOMPARE(idx.size(), t.indexes.size());
            for (int i = 0; i < idx.size(); ++i) {
                // The physical name joins table and index in lower case, for example aufpos with
                // IxKommNrlfdposNr gives "aufpos_ixkommnrlfdposnr".
                QCOMPARE(idx[i].name, physicalIndexName(t.name, t.indexes[i].name));
                QCOMPARE(idx[i].fields, t.indexes[i].fields);
                QCOMPARE(idx[i].unique, t.indexes[i].unique);
            }
        }
        // Spelled out for the two the layout singles out.
        const QList<CatalogIndex> aufpos = tableIndexes(c, QStringLiteral("AUFPOS"));
        QCOMPARE(aufpos.size(), 9);
        QCOMPARE(aufpos.last().name, QStringLiteral("aufpos_ixkommnrlfdposnr"));
        QCOMPARE(aufpos.last().fields, (QStringList{QStringLiteral("kommnr"), QStringLiteral("lfdposnr")}));
        // lfdznr is BERECH's fourth column, so the declared column order survives creation.
        QCOMPARE(tableColumns(c, QStringLiteral("BERECH")).at(3).name, QStringLiteral("lfdznr"));

        // A row with an apostrophe, passed as a bound value, which the second run must keep.
        c.exec(QStringLiteral("INSERT INTO projekt (kommnr, bezeichn) VALUES (?, ?)"), {QStringLiteral("4711"), QStringLiteral("O'Brien")});
        Run second;
        runCreate(c, &second);
        // A repeated run logs only the ok and end lines and creates nothing.
        QCOMPARE(second.log, (QStringList{kOk, kEnd}));
        QVERIFY(second.created.isEmpty());
        QCOMPARE(rowCount(c, QStringLiteral("PROJEKT")), 1);
    }

    // Only the missing table is created; the others keep their rows.
    void createsOnlyMissingTable_data() { testdb::addEngineRows(); }
    void createsOnlyMissingTable() {
        TESTDB_FRESH(settings);
        registerLocal(settings);
        Connection c(settings);
        Run first;
        runCreate(c, &first);
        c.exec(QStringLiteral("INSERT INTO projekt (kommnr) VALUES (?)"), {QStringLiteral("1")});
        c.exec(QStringLiteral("INSERT INTO position (kommnr, posnr) VALUES (?, ?)"), {QStringLiteral("1"), QStringLiteral("01.001")});
        c.exec(QStringLiteral("INSERT INTO erfass (kommnr) VALUES (?)"), {QStringLiteral("1")});
        // ERFASS is dropped after it got a row, while PROJEKT and POSITION keep theirs.
        c.exec(dropTableSql(QStringLiteral("ERFASS")));

        Run second;
        runCreate(c, &second);
        QCOMPARE(second.created, QStringList{QStringLiteral("ERFASS")});
        // Recreating the one missing table writes no creation notice, only the ok and end lines.
        QCOMPARE(second.log, (QStringList{kOk, kEnd}));
        QCOMPARE(rowCount(c, QStringLiteral("PROJEKT")), 1);
        QCOMPARE(rowCount(c, QStringLiteral("POSITION")), 1);
        QCOMPARE(rowCount(c, QStringLiteral("ERFASS")), 0);
        // The recreated ERFASS gets all four of its indexes back.
        QCOMPARE(tableIndexes(c, QStringLiteral("ERFASS")).size(), 4);

        // A creation operation called on a table that holds rows keeps them.
        DatenbankSchema direct(c);
        // Calling a single creation operation on a table that exists and holds a row must not
        // empty it.
        direct.CreatePosition();
        QCOMPARE(rowCount(c, QStringLiteral("POSITION")), 1);
    }

    // An engine failure stops the run with the engine's message and leaves no
    // table of the run (the tables are made in one transaction); the next run
    // creates them all.
    void failureLeavesNoHalfTable_data() { testdb::addEngineRows(); }
    void failureLeavesNoHalfTable() {
        TESTDB_FRESH(settings);
        registerLocal(settings);
        Connection c(settings);
        // Opened here because the blocking table is made before any run.
        c.open();
        // Takes the physical name of TITEL's first index.
        c.exec(QStringLiteral("CREATE TABLE sperre (x integer)"));
        // The index occupies the physical name that TITEL's first index needs, so creating TITEL,
        // the third table, fails.
        c.exec(QStringLiteral("CREATE INDEX titel_ixlfdnr ON sperre (x)"));
        Run first;
        QVERIFY_THROWS_EXCEPTION(DbError, runCreate(c, &first));
        // PROJEKT and POSITION were reported as created before the failure, yet none of the tables
        // exist afterwards: the whole run was rolled back.
        QCOMPARE(first.created, (QStringList{QStringLiteral("PROJEKT"), QStringLiteral("POSITION")}));
        QCOMPARE(first.log.last(), kEnd);
        for (const TableDef& t : schema::tables()) QVERIFY2(!tableExists(c, t.name), qPrintable(t.name));

        c.exec(QStringLiteral("DROP TABLE sperre"));
        Run second;
        runCreate(c, &second);
        // With the blocking index gone, the next run creates all fifteen tables.
        QCOMPARE(second.created.size(), 15);
        QCOMPARE(second.created.first(), QStringLiteral("PROJEKT"));
        QCOMPARE(tableIndexes(c, QStringLiteral("TITEL")).size(), 3);
    }

    // Running numbers come from the engine; text keys sort bytewise.
    void runningNumbersAndOrder_data() { testdb::addEngineRows(); }
    void runningNumbersAndOrder() {
        TESTDB_FRESH(settings);
        registerLocal(settings);
        Connection c(settings);
        Run run;
        runCreate(c, &run);
        // Inserted in this order, the rows get lfdnr 1 to 5: b=1, A=2, a=3, the two-byte UTF-8
        // letter=4, B=5.
        for (const char* nr : {"b", "A", "a", "\xc3\x84", "B"})
            c.exec(QStringLiteral("INSERT INTO los (kommnr, losnr) VALUES (?, ?)"), {QStringLiteral("1"), QString::fromUtf8(nr)});
        QSqlQuery q = c.exec(QStringLiteral("SELECT lfdnr, losnr FROM los ORDER BY kommnr, losnr"));
        QStringList order;
        QList<int> numbers;
        while (q.next()) {
            numbers << q.value(0).toInt();
            order << q.value(1).toString();
        }
        // Bytewise order: uppercase ASCII before lowercase, and the letter encoded in two UTF-8
        // bytes after all ASCII letters.
        QCOMPARE(order, (QStringList{"A", "B", "a", "b", QString::fromUtf8("\xc3\x84")}));
        // The running numbers in sorted order: A=2, B=5, a=3, b=1, and 4 for the two-byte letter.
        QCOMPARE(numbers, (QList<int>{2, 5, 3, 1, 4}));
    }

    // Local engine without its database file: the message, the installation
    // hook, nothing created (and no file made by the attempt).
    void missingDictionary() {
        // ScriptedDialogs records the texts of message boxes instead of showing them.
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        // Only a name and an empty temporary directory are set, and nothing is registered, so the
        // dictionary file is missing.
        ServerSettings s;
        s.databaseName = QStringLiteral("ROVIDOZ");
        s.dataDir = dir.path();
        Connection c(s);
        Run run;
        runCreate(c, &run);
        const QString text = QStringLiteral("DDF-Dateien nicht vorhanden! Bitte im nachfolgenden Dialog korrigieren!");
        // The message is shown exactly once.
        QCOMPARE(dialogs.texts(), QStringList{text});
        QCOMPARE(run.dialogShown, 1);
        // The log repeats the message under code 1172 and still ends with the end line.
        QCOMPARE(run.log, (QStringList{QStringLiteral("DatenModul 1172 ") + text, kEnd}));
        QVERIFY(run.created.isEmpty());
        // The failed attempt leaves no database file behind and the connection closed.
        QVERIFY(!QFile::exists(s.sqliteFile()));
        QVERIFY(!c.isOpen());
    }
};

QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
