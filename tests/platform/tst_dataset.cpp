// Data sets on both engines: the pinned event order, pending rows, master and
// detail, keys, NULLs, sort order, fields, queries and stored procedures.
#include "datasetfixture.h"
#include "testdb.h"

#include "platform/data/querydataset.h"
#include "platform/data/storedproc.h"
#include "platform/data/tabledataset.h"
#include "platform/data/wallclock.h"

#include <QSignalSpy>
#include <climits>
#include <QtTest>

using namespace data;

namespace {

// An open connection with the given test tables created.
struct Db {
    // Opens the connection before creating tables, since createTable issues statements on it. An
    // empty list leaves every table to the test itself.
    explicit Db(const ServerSettings& s, std::initializer_list<TableDef> tables = {}) : conn(s) {
        conn.open();
        for (const TableDef& def : tables) dsfixture::createTable(conn, def);
    }
    // Held by value; data sets built with &conn must be destroyed first, which holds because each
    // test declares its Db before them and locals are destroyed in reverse order.
    Connection conn;
};

// Returns a closed data set bound to the connection and table definition; the caller opens it. An
// empty indexName leaves the data set's default index. The unique_ptr keeps the object's address
// fixed for DataSource pointers and master links.
std::unique_ptr<TableDataSet> table(Connection& c, const TableDef& def, const QString& indexName = QString()) {
    auto t = std::make_unique<TableDataSet>();
    t->setConnection(&c);
    t->setTableDef(def);
    if (!indexName.isEmpty()) t->setIndexName(indexName);
    return t;
}

// SHEET in running-number order with LINE as its detail by position; both open.
struct SheetWithLines {
    // Members are built in declaration order, so sheet exists before dsSheet takes its raw
    // pointer, and line comes last. The link is set while both are closed, and sheet opens first
    // so line's first load finds a current sheet row.
    explicit SheetWithLines(Connection& c)
        : sheet(table(c, dsfixture::sheetDef(), QStringLiteral("Ixlfdnr"))),
          dsSheet(sheet.get()),
          line(table(c, dsfixture::lineDef())) {
        line->setMasterLink(&dsSheet, QStringLiteral("IxPos"), QStringLiteral("lfdnr"));
        sheet->open();
        line->open();
    }
    // Master data set, ordered by running number through the Ixlfdnr index.
    std::unique_ptr<TableDataSet> sheet;
    // Bridges sheet to line's master link and holds sheet.get(). Reverse destruction removes line,
    // then dsSheet, then sheet, so the pointer never dangles while used.
    DataSource dsSheet;
    // Detail data set linked by IxPos on the sheet's lfdnr, so it shows only lines of the current
    // sheet row.
    std::unique_ptr<TableDataSet> line;
};

// Runs the statement straight on the connection and returns the first column of its first row as
// int, bypassing every data set. -1 means the query gave no row at all, which a count(*) never
// does.
int countRows(Connection& c, const QString& sql, const QVariantList& v = {}) {
    QSqlQuery q = c.exec(sql, v);
    return q.next() ? q.value(0).toInt() : -1;
}

// Reads one column of the loaded rows by row index through valueAt rather than by moving the
// cursor, so recNo and the scroll hooks are left alone. NULL becomes "<null>" to keep it apart
// from an empty text, which stays "".
QStringList column(DataSet& ds, const QString& field) {
    QStringList out;
    const int fi = ds.fieldByName(field).index();
    for (int r = 0; r < ds.recordCount(); ++r) {
        const QVariant v = ds.valueAt(r, fi);
        out << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    }
    return out;
}

// Records every hook of a data set into a log.
void logHooks(DataSet& ds, QStringList& log, const QString& prefix = QString()) {
    // The outer lambda builds one logger per hook name. The name is a string literal with static
    // storage, so keeping the pointer is valid. The log is captured by reference and must outlive
    // any hook call.
    const auto hook = [&log, prefix](const char* name) {
        return [&log, prefix, name](DataSet&) { log << prefix + QLatin1String(name); };
    };
    // Each assignment replaces whatever handler was set before. onCalcFields and the field
    // callbacks are not covered; tests that need them set them separately.
    ds.beforeOpen = hook("beforeOpen");
    ds.afterOpen = hook("afterOpen");
    ds.beforeClose = hook("beforeClose");
    ds.afterClose = hook("afterClose");
    ds.beforeInsert = hook("beforeInsert");
    ds.onNewRecord = hook("newRecord");
    ds.afterInsert = hook("afterInsert");
    ds.beforeEdit = hook("beforeEdit");
    ds.afterEdit = hook("afterEdit");
    ds.beforePost = hook("beforePost");
    ds.afterPost = hook("afterPost");
    ds.beforeCancel = hook("beforeCancel");
    ds.afterCancel = hook("afterCancel");
    ds.beforeDelete = hook("beforeDelete");
    ds.afterDelete = hook("afterDelete");
    ds.beforeScroll = hook("beforeScroll");
    ds.afterScroll = hook("afterScroll");
    ds.beforeRefresh = hook("beforeRefresh");
    ds.afterRefresh = hook("afterRefresh");
}

// What chooses a table's rows, as one text: master source, index, its
// fields, master fields, filter and its switch, loading nothing.
QString auswahl(const TableDataSet& t) {
    // Reads only settings, never rows. The seven parts are joined with '|', and empty parts keep
    // their place: a table with no master, no filter and filtering off starts with "-" and has
    // empty slots after its index parts. Comparing two results shows whether any setting that
    // chooses rows changed.
    const DataSource* m = t.masterSource();
    return QStringList{m ? QStringLiteral("master") : QStringLiteral("-"), t.indexName(), t.indexFields().join(u','),
                       t.masterFields(), t.filter(), t.filtered() ? QStringLiteral("gefiltert") : QString(),
                       t.loadsNothing() ? QStringLiteral("nichts") : QString()}
        .join(u'|');
}

// LINE rows of two sheets, in IxPos order "d", "b", "a" (sheet 1) and "c"
// (sheet 2); by text "a", "b", "c", "d". Sheets 1 and 2 in SHEET.
void vierZeilen(Connection& c) {
    // Gives the sheets explicit running numbers 1 and 2, bypassing the auto-increment. The sync
    // afterwards keeps later appended sheets from colliding with them.
    c.exec(QStringLiteral("INSERT INTO sheet (lfdnr, kommnr, blattnr) VALUES (1, 'A', '1'), (2, 'A', '2')"));
    syncAutoIncSequence(c, QStringLiteral("sheet"), QStringLiteral("lfdnr"));
    // Each row's aufmassposnr names a sheet's lfdnr: three rows for sheet 1 and one for sheet 2.
    // lfdznr 1, 2, 3 puts sheet 1's texts in IxPos order d, b, a; lfdnr is left to the engine.
    c.exec(QStringLiteral("INSERT INTO line (kommnr, aufmassposnr, lfdznr, text) VALUES "
                          "('A', 1, 1, 'd'), ('A', 1, 2, 'b'), ('A', 1, 3, 'a'), ('A', 2, 1, 'c')"));
}

}  // namespace

// Most slots come with a _data companion that adds one row per engine. TESTDB_FRESH(settings)
// makes the settings variable that Db opens for that row's engine.
class TestDataSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // addEngineRows adds the rows, so eventOrder runs once per engine; the other slots using it
    // work the same way.
    void eventOrder_data() { testdb::addEngineRows(); }
    // Pins the exact order of hooks for open, append, field changes, post, the implicit post and
    // drop on a move, edit/cancel, delete, refresh and close. Each step clears the log first, so
    // each comparison sees only that step.
    void eventOrder() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::lineDef()});
        auto t = table(db.conn, dsfixture::lineDef());
        // Adds a calculated field so the calc hook runs; the log then shows calc after every
        // change of a data field.
        t->addCalculatedField(QStringLiteral("Doppelt"), FieldType::Float);
        QStringList log;
        logHooks(*t, log);
        t->onCalcFields = [&log](DataSet&) { log << QStringLiteral("calc"); };
        // onChange is set only on lfdznr, so a change of aufmassposnr adds a calc entry to the log
        // but no change entry.
        t->fieldByName(QStringLiteral("lfdznr")).onChange = [&log](Field& f) { log << QStringLiteral("change:") + f.fieldName(); };
        // This handler replaces the default text conversion and stores ten times the typed number.
        // "2" therefore ends as 20, and the setValue inside the handler is what triggers the calc
        // and change entries that follow "setText".
        t->fieldByName(QStringLiteral("lfdznr")).onSetText = [&log](Field& f, const QString& text) {
            log << QStringLiteral("setText");
            f.setValue(text.toInt() * 10);
        };

        t->open();
        QCOMPARE(log, QStringList({"beforeOpen", "afterOpen"}));
        log.clear();
        // Appending nests newRecord, calc and afterInsert inside a scroll pair that opens after
        // beforeInsert. The fresh row counts as unmodified, so a later move can drop it instead of
        // posting it.
        t->append();
        QCOMPARE(log, QStringList({"beforeInsert", "beforeScroll", "newRecord", "calc", "afterInsert", "afterScroll"}));
        QVERIFY(!t->isModified());
        log.clear();
        // Trace: this setValue logs "calc". The setText below logs "setText", then its inner
        // setValue logs "calc" and "change:lfdznr".
        t->fieldByName(QStringLiteral("aufmassposnr")).setValue(1);
        t->fieldByName(QStringLiteral("lfdznr")).setText(QStringLiteral("2"));
        QCOMPARE(log, QStringList({"calc", "setText", "calc", "change:lfdznr"}));
        QCOMPARE(t->fieldByName(QStringLiteral("lfdznr")).asInteger(), 20);
        log.clear();
        // A post recalculates between beforePost and afterPost and scrolls nowhere.
        t->post();
        QCOMPARE(log, QStringList({"beforePost", "calc", "afterPost"}));
        log.clear();
        // The row is given a value, so it is modified and the move below must post it rather than
        // drop it. The log is cleared after the change so only the post and the scroll show.
        t->append();
        t->fieldByName(QStringLiteral("aufmassposnr")).setValue(1);
        log.clear();
        t->first();  // the pending row is posted before the cursor moves
        QCOMPARE(log, QStringList({"beforePost", "calc", "afterPost", "beforeScroll", "afterScroll"}));
        QCOMPARE(countRows(db.conn, QStringLiteral("SELECT count(*) FROM line")), 2);
        log.clear();
        // An edit cancelled without changes logs just the two pairs, with no calc.
        t->edit();
        t->cancel();
        QCOMPARE(log, QStringList({"beforeEdit", "afterEdit", "beforeCancel", "afterCancel"}));
        log.clear();
        // The appended row is left untouched, so next() drops it through the cancel hooks before
        // its own scroll pair; recordCount stays at the two posted rows.
        t->append();
        t->next();  // an unchanged new row is dropped
        QCOMPARE(log, QStringList({"beforeInsert", "beforeScroll", "newRecord", "calc", "afterInsert", "afterScroll",
                                   "beforeCancel", "afterCancel", "beforeScroll", "afterScroll"}));
        QCOMPARE(t->recordCount(), 2);
        log.clear();
        // Delete lands the cursor on a neighbour row, so beforeScroll comes before afterDelete and
        // afterScroll after it.
        t->deleteRecord();
        QCOMPARE(log, QStringList({"beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}));
        log.clear();
        // Refresh reloads and recalculates but moves nowhere, so no scroll hooks run.
        t->refresh();
        QCOMPARE(log, QStringList({"beforeRefresh", "calc", "afterRefresh"}));
        log.clear();
        t->close();
        QCOMPARE(log, QStringList({"beforeClose", "afterClose"}));
    }

    void abortingHookLeavesDataSetUnchanged_data() { testdb::addEngineRows(); }
    // An Abort thrown by a before-hook leaves the call at once. State, typed values, row count and
    // the database stay as they were, and after the hook is removed the same call succeeds.
    void abortingHookLeavesDataSetUnchanged() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::lineDef()});
        auto t = table(db.conn, dsfixture::lineDef());
        t->open();
        // beforePost runs before any statement is sent, so the throw leaves the engine untouched;
        // the count of 0 below proves it.
        t->beforePost = [](DataSet&) { throw Abort(); };
        t->append();
        t->fieldByName(QStringLiteral("aufmassposnr")).setValue(7);
        QVERIFY_THROWS_EXCEPTION(Abort, t->post());
        QCOMPARE(t->state(), DataSetState::Insert);
        QCOMPARE(t->fieldByName(QStringLiteral("aufmassposnr")).asInteger(), 7);
        QCOMPARE(countRows(db.conn, QStringLiteral("SELECT count(*) FROM line")), 0);
        // Assigning nullptr empties the std::function, so the post that follows runs without a
        // hook.
        t->beforePost = nullptr;
        t->beforeDelete = [](DataSet&) { throw Abort(); };
        t->post();
        QVERIFY_THROWS_EXCEPTION(Abort, t->deleteRecord());
        QCOMPARE(t->recordCount(), 1);
        QCOMPARE(countRows(db.conn, QStringLiteral("SELECT count(*) FROM line")), 1);
        // With beforeInsert aborting, no row is added and the state stays Browse with the single
        // posted row.
        t->beforeInsert = [](DataSet&) { throw Abort(); };
        QVERIFY_THROWS_EXCEPTION(Abort, t->append());
        QCOMPARE(t->state(), DataSetState::Browse);
        QCOMPARE(t->recordCount(), 1);
    }

    void nullZeroEmptyAndTypes_data() { testdb::addEngineRows(); }
    // NULL, zero and the empty text must stay apart through a write, a close and a fresh read. It
    // also checks a leap-day timestamp, a long non-ASCII text, booleans and cutting text to its
    // field size.
    void nullZeroEmptyAndTypes() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::lineDef()});
        auto t = table(db.conn, dsfixture::lineDef());
        t->open();
        // 29 February checks a leap day round trip with seconds kept.
        const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 10));
        t->append();
        t->fieldByName(QStringLiteral("aufmassposnr")).setValue(1);
        // clear() stores NULL. Row 2 stores 0.0 into the same column, and the two must stay
        // distinct in the engine and on reading back.
        t->fieldByName(QStringLiteral("anzahl")).clear();
        // An empty text must reach the engine as '' and not NULL; the two SQL counts below check
        // both sides.
        t->fieldByName(QStringLiteral("text")).setValue(QStringLiteral(""));
        t->fieldByName(QStringLiteral("flag")).setValue(true);
        t->fieldByName(QStringLiteral("datum")).setValue(when);
        // 3000 characters; in UTF-8 that is 1000×2 + 1000×1 + 1000×3 = 6000 bytes. The text must
        // come back exactly, so it is neither cut nor re-encoded.
        const QString lang = QString(1000, QChar(0xE4)) + QString(1000, QLatin1Char('x')) + QString(1000, QChar(0x20AC));
        t->fieldByName(QStringLiteral("bemerkung")).setValue(lang);
        t->post();
        t->append();
        t->fieldByName(QStringLiteral("aufmassposnr")).setValue(2);
        t->fieldByName(QStringLiteral("anzahl")).setValue(0.0);
        // The text field holds 5 characters, so the value is cut when set, before any post, as the
        // next check shows.
        t->fieldByName(QStringLiteral("text")).setValue(QStringLiteral("abcdefgh"));  // cut to 5
        t->fieldByName(QStringLiteral("flag")).setValue(false);
        QCOMPARE(t->fieldByName(QStringLiteral("text")).asString(), QStringLiteral("abcde"));
        t->post();
        QCOMPARE(countRows(db.conn, QStringLiteral("SELECT count(*) FROM line WHERE anzahl IS NULL")), 1);
        QCOMPARE(countRows(db.conn, QStringLiteral("SELECT count(*) FROM line WHERE text = ''")), 1);
        QCOMPARE(countRows(db.conn, QStringLiteral("SELECT count(*) FROM line WHERE text IS NULL")), 0);

        // Close and reopen so every value below is read from the engine, not from memory.
        t->close();
        t->open();
        QVERIFY(t->locate(QStringLiteral("aufmassposnr"), {1}));
        QVERIFY(t->fieldByName(QStringLiteral("anzahl")).isNull());
        QVERIFY(!t->fieldByName(QStringLiteral("text")).isNull());
        // In Qt a null and an empty QString compare equal, so this check alone cannot tell NULL
        // from ""; the isNull check before it does.
        QCOMPARE(t->fieldByName(QStringLiteral("text")).asString(), QString());
        // lfdznr was never set on this row, so it reads back as NULL.
        QVERIFY(t->fieldByName(QStringLiteral("lfdznr")).isNull());
        QCOMPARE(t->fieldByName(QStringLiteral("flag")).value(), QVariant(true));
        // The value read equals the wallClock form of what was set; the display text uses
        // day.month.year with a 24-hour time and seconds.
        QCOMPARE(t->fieldByName(QStringLiteral("datum")).asDateTime(), wallClock(when));
        QCOMPARE(t->fieldByName(QStringLiteral("datum")).displayText(), QStringLiteral("29.02.2024 13:45:10"));
        QCOMPARE(t->fieldByName(QStringLiteral("bemerkung")).asString(), lang);
        QVERIFY(t->locate(QStringLiteral("aufmassposnr"), {2}));
        QVERIFY(!t->fieldByName(QStringLiteral("anzahl")).isNull());
        QCOMPARE(t->fieldByName(QStringLiteral("anzahl")).value(), QVariant(0.0));
        QCOMPARE(t->fieldByName(QStringLiteral("text")).asString(), QStringLiteral("abcde"));
        QCOMPARE(t->fieldByName(QStringLiteral("flag")).value(), QVariant(false));
        // datum was never set on row 2, so it reads back as NULL.
        QVERIFY(t->fieldByName(QStringLiteral("datum")).isNull());
    }

    // QueryDataSet serves here only as a holder of fields; nothing is opened.
    void textEntryAndFormats() {
        // No engine needed: formats and text conversion of single fields.
        QueryDataSet q;
        Field& f = q.addDataField(QStringLiteral("menge"), FieldType::Float);
        // The expected texts use '.' to group thousands and ',' for decimals. The bool argument of
        // textOf picks display (true) or edit (false) format: 1234.5 gives "1.234,500" for display
        // and "1234,500" for editing.
        f.setDisplayFormat(QStringLiteral("###,###,##0.000"));
        f.setEditFormat(QStringLiteral("########0.000"));
        QCOMPARE(f.textOf(1234.5, true), QStringLiteral("1.234,500"));
        QCOMPARE(f.textOf(1234.5, false), QStringLiteral("1234,500"));
        QCOMPARE(f.textOf(QVariant(), true), QString());
        // convert parses with ',' as the decimal separator. "1.2x" has trailing garbage and throws
        // DbError, and "abc" names itself in the message.
        QCOMPARE(f.convert(QStringLiteral("1,25")), QVariant(1.25));
        QVERIFY_THROWS_EXCEPTION(DbError, f.convert(QStringLiteral("1.2x")));
        try {
            f.convert(QStringLiteral("abc"));
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QStringLiteral("'abc' ist kein gültiger Gleitkommawert."));
        }
        Field& b = q.addDataField(QStringLiteral("uebergeben"), FieldType::Boolean);
        // The text before ';' is shown for true and the text after it for false, here empty.
        b.setDisplayValues(QStringLiteral("X;"));
        QCOMPARE(b.textOf(true, true), QStringLiteral("X"));
        QCOMPARE(b.textOf(false, true), QString());
        Field& d = q.addDataField(QStringLiteral("datum"), FieldType::DateTime);
        // The expected text shows the slashes turning into dots and mm giving the month 03; the
        // time of day is not shown.
        d.setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(d.textOf(QDateTime(QDate(2024, 3, 5), QTime(8, 0)), true), QStringLiteral("05.03.2024"));
        // A date typed without a time converts to midnight of that day in wall-clock form.
        QCOMPARE(d.convert(QStringLiteral("05.03.2024")).toDateTime(), wallClock(QDate(2024, 3, 5)));
        Field& s = q.addDataField(QStringLiteral("vorzeichen"), FieldType::String, 1);
        // The default expression is a quoted SQL literal; defaultValue gives its value without the
        // quotes.
        s.setDefaultExpression(QStringLiteral("'+'"));
        QCOMPARE(s.defaultValue(), QVariant(QStringLiteral("+")));
        // findField matches names without regard to case and gives the very Field added above.
        // fieldByName throws DbError for a name that does not exist.
        QVERIFY(q.findField(QStringLiteral("MENGE")) == &f);
        QVERIFY_THROWS_EXCEPTION(DbError, q.fieldByName(QStringLiteral("nix")));
    }

    void runningNumbers_data() { testdb::addEngineRows(); }
    // A running number given as NULL or 0 asks the engine for the next one; a positive number is
    // kept. Trace: NULL→1, 0→2, 100 kept, 0→101, 50 kept (below the sequence, so it does not move
    // it), NULL→102.
    void runningNumbers() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::lineDef()});
        auto t = table(db.conn, dsfixture::lineDef());
        t->open();
        // Appends one row with the given running number and returns the number the row holds after
        // the post.
        const auto add = [&](const QVariant& lfdnr) {
            t->append();
            t->fieldByName(QStringLiteral("lfdnr")).setValue(lfdnr);
            t->fieldByName(QStringLiteral("aufmassposnr")).setValue(1);
            t->post();
            return t->fieldByName(QStringLiteral("lfdnr")).asInteger();
        };
        QCOMPARE(add(QVariant()), 1);
        QCOMPARE(add(0), 2);
        QCOMPARE(add(100), 100);  // kept, as rows copied from the network are
        QCOMPARE(add(0), 101);    // the sequence has moved past it
        QCOMPARE(add(50), 50);
        QCOMPARE(add(QVariant()), 102);
        // Rows written by plain SQL with numbers: the sequence is moved on request.
        db.conn.exec(QStringLiteral("INSERT INTO line (lfdnr, aufmassposnr) VALUES (500, 1)"));
        syncAutoIncSequence(db.conn, QStringLiteral("LINE"), QStringLiteral("lfdnr"));
        QCOMPARE(add(0), 501);
    }

    // Running numbers and whole numbers beyond 32 bits that the engine holds
    // are kept exactly: shown as stored, a changed row is written back to the
    // row it was read from, a new row shows the number the engine gave it;
    // asking for them as 32-bit numbers is refused rather than wrapped.
    void wholeNumbersBeyond32Bits_data() { testdb::addEngineRows(); }
    // Builds SHEET by hand so that lfdnr can hold 64-bit values on both engines: a bigint identity
    // on PostgreSQL and an AUTOINCREMENT rowid key on SQLite.
    void wholeNumbersBeyond32Bits() {
        TESTDB_FRESH(settings);
        Db db(settings);
        const bool pg = db.conn.engine() == Engine::PostgreSQL;
        db.conn.exec(QStringLiteral("CREATE TABLE SHEET (lfdnr %1, kommnr varchar(10), blattnr varchar(15), teil bigint)")
                         .arg(pg ? QStringLiteral("bigint generated by default as identity primary key")
                                 : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")));
        // 4294967297 is 2^32+1, which would become 1 if cut to 32 bits and would then collide with
        // the first row. teil holds 3000000000 (above INT_MAX) and the smallest 64-bit value.
        db.conn.exec(QStringLiteral("INSERT INTO sheet (lfdnr, kommnr, blattnr, teil) VALUES (?, 'A', 'klein', ?), "
                                    "(?, 'A', 'groß', ?)"),
                     {1, qlonglong(3000000000), qlonglong(4294967297), qlonglong(-9223372036854775807LL - 1)});
        // Moves the sequence past 4294967297, so the row appended below gets 4294967298.
        syncAutoIncSequence(db.conn, QStringLiteral("SHEET"), QStringLiteral("lfdnr"));
        auto t = table(db.conn, dsfixture::sheetDef(), QStringLiteral("Ixlfdnr"));
        t->open();
        const auto texte = [&](const QString& feld) {
            QStringList out;
            // textAt with true gives each row's display text, read by row index.
            for (int r = 0; r < t->recordCount(); ++r) out << t->textAt(r, t->fieldByName(feld).index(), true);
            return out;
        };
        QCOMPARE(texte(QStringLiteral("lfdnr")), QStringList({"1", "4294967297"}));
        QCOMPARE(texte(QStringLiteral("teil")), QStringList({"3000000000", "-9223372036854775808"}));
        const auto blatt = [&](qlonglong lfdnr) {
            QSqlQuery q = db.conn.exec(QStringLiteral("SELECT blattnr FROM sheet WHERE lfdnr = ?"), {lfdnr});
            return q.next() ? q.value(0).toString() : QStringLiteral("<fehlt>");
        };
        // Edits the 4294967297 row. The update must reach that row only, so row 1 keeping "klein"
        // shows the key was not cut to 32 bits.
        t->last();
        t->edit();
        t->fieldByName(QStringLiteral("blattnr")).setValue(QStringLiteral("geändert"));
        t->post();
        QCOMPARE(blatt(4294967297), QStringLiteral("geändert"));
        QCOMPARE(blatt(1), QStringLiteral("klein"));

        // The new row must show the engine's number 4294967298 exactly. The edit that follows must
        // find the row again by that number and leave the 4294967297 row alone.
        t->append();
        t->fieldByName(QStringLiteral("kommnr")).setValue(QStringLiteral("A"));
        t->fieldByName(QStringLiteral("blattnr")).setValue(QStringLiteral("neu"));
        t->post();
        const Field& nr = t->fieldByName(QStringLiteral("lfdnr"));
        QCOMPARE(nr.displayText(), QStringLiteral("4294967298"));
        QCOMPARE(blatt(4294967298), QStringLiteral("neu"));
        t->edit();
        t->fieldByName(QStringLiteral("blattnr")).setValue(QStringLiteral("neu 2"));
        t->post();
        QCOMPARE(blatt(4294967298), QStringLiteral("neu 2"));
        QCOMPARE(blatt(4294967297), QStringLiteral("geändert"));
        // Asking for a 32-bit value of 4294967298 must throw DbError with the number in the
        // message, not return a wrapped value.
        try {
            nr.asInteger();
            QFAIL("a running number beyond 32 bits was taken as a 32-bit number");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QStringLiteral("'4294967298' ist kein gültiger Integerwert."));
        }
        // Back on row 1, whose number fits, asInteger works.
        t->first();
        QCOMPARE(nr.asInteger(), 1);
    }

    // An Integer field takes whole numbers of 32 bits (a double rounded half
    // away from zero); anything beyond is refused, never wrapped.
    void integerFieldTakes32Bits_data() {
        // Rows with an invalid result must be refused. Worked cases: 2147483647.4 rounds to
        // INT_MAX, 2147483647.5 rounds half away to 2147483648 and is refused, -2147483648.4
        // rounds to INT_MIN, NaN is refused, and true gives 1.
        QTest::addColumn<QVariant>("wert");
        QTest::addColumn<QVariant>("ergebnis");  // invalid: refused
        QTest::newRow("typed, largest") << QVariant("2147483647") << QVariant(2147483647);
        QTest::newRow("typed, beyond") << QVariant("3000000000") << QVariant();
        QTest::newRow("64-bit, smallest") << QVariant(qlonglong(INT_MIN)) << QVariant(INT_MIN);
        QTest::newRow("64-bit, beyond") << QVariant(qlonglong(3000000000)) << QVariant();
        QTest::newRow("64-bit, below") << QVariant(qlonglong(-2147483649)) << QVariant();
        QTest::newRow("64-bit, wraps to 1") << QVariant(qlonglong(4294967297)) << QVariant();
        QTest::newRow("64-bit, end") << QVariant(qlonglong(9223372036854775807)) << QVariant();
        QTest::newRow("unsigned, beyond 64 bits") << QVariant(qulonglong(18446744073709551615ULL)) << QVariant();
        QTest::newRow("double, rounded down") << QVariant(2147483647.4) << QVariant(2147483647);
        QTest::newRow("double, rounded to smallest") << QVariant(-2147483648.4) << QVariant(INT_MIN);
        QTest::newRow("double, rounded beyond") << QVariant(2147483647.5) << QVariant();
        QTest::newRow("double, three billion") << QVariant(3e9) << QVariant();
        QTest::newRow("double, far beyond") << QVariant(1e300) << QVariant();
        QTest::newRow("not a number") << QVariant(qQNaN()) << QVariant();
        QTest::newRow("logical") << QVariant(true) << QVariant(1);
    }
    // An accepted value must be exactly an Int, not a LongLong. A refused one must throw with
    // wert.toString() inside the message, e.g. "'3000000000' ist kein gültiger Integerwert.".
    void integerFieldTakes32Bits() {
        QFETCH(QVariant, wert);
        QFETCH(QVariant, ergebnis);
        QueryDataSet q;
        const Field& f = q.addDataField(QStringLiteral("teil"), FieldType::Integer);
        if (ergebnis.isValid()) {
            const QVariant v = f.convert(wert);
            QCOMPARE(v.typeId(), int(QMetaType::Int));
            QCOMPARE(v, ergebnis);
            return;
        }
        try {
            const QVariant v = f.convert(wert);
            QFAIL(qPrintable("taken as " + v.toString()));
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(wert.toString()));
        }
    }

    // Whole numbers compare exactly, also where doubles would take them for
    // equal; NULL comes first.
    void wholeNumbersCompareExactly_data() {
        // 9007199254740993 is 2^53+1, which a double cannot hold, so as doubles it would equal
        // 2^53; exact comparison must give 1. 3e9 against qlonglong 3000000000 is a true tie, and
        // NULL sorts before even the smallest 64-bit value.
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<int>("vergleich");
        QTest::newRow("end of 64 bits") << QVariant(qlonglong(9223372036854775806)) << QVariant(qlonglong(9223372036854775807))
                                        << -1;
        QTest::newRow("start of 64 bits") << QVariant(qlonglong(-9223372036854775807LL - 1))
                                          << QVariant(qlonglong(-9223372036854775807LL)) << -1;
        QTest::newRow("beyond 53 bits") << QVariant(qlonglong(9007199254740993)) << QVariant(qlonglong(9007199254740992)) << 1;
        QTest::newRow("32 and 64 bits") << QVariant(-1) << QVariant(qlonglong(4294967295)) << -1;
        QTest::newRow("same value, two types") << QVariant(5) << QVariant(qlonglong(5)) << 0;
        QTest::newRow("whole and double") << QVariant(qlonglong(3000000000)) << QVariant(3e9) << 0;
        QTest::newRow("null first") << QVariant() << QVariant(qlonglong(-9223372036854775807LL - 1)) << -1;
    }
    // Checks both argument orders, so the comparison must be antisymmetric, and sameValue must
    // agree with a result of 0.
    void wholeNumbersCompareExactly() {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(int, vergleich);
        QCOMPARE(compareValues(a, b), vergleich);
        QCOMPARE(compareValues(b, a), -vergleich);
        QCOMPARE(sameValue(a, b), vergleich == 0);
    }

    // The running number of a stored row never changes: an update that asks
    // for another one (0 as a new-row rule puts it, none, a number taken by
    // another row, a free one) is refused as an internal error and writes
    // nothing; the same number again is no change and the row is written.
    void storedKeyNeverChanges_data() {
        // Rows are named by hand so each engine gets five cases. 0 and NULL are what a new row
        // would use, 1 belongs to the other row, 2147483647 is free, and 2 is the row's own
        // number.
        testdb::addEngineColumn();
        QTest::addColumn<QVariant>("lfdnr");
        QTest::addColumn<bool>("refused");
        for (const char* e : {"sqlite", "postgres"}) {
            const QString engine = QString::fromLatin1(e);
            QTest::newRow(qPrintable(engine + QStringLiteral(": 0"))) << engine << QVariant(0) << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(": none"))) << engine << QVariant() << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(": another row's"))) << engine << QVariant(1) << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(": free"))) << engine << QVariant(2147483647) << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(": its own"))) << engine << QVariant(2) << false;
        }
    }
    // In the fresh table the two appended rows get 1 and 2, and the cursor stays on the second.
    // The edit changes lfdnr and text together, so a refused post must write neither.
    void storedKeyNeverChanges() {
        TESTDB_FRESH(settings);
        QFETCH(QVariant, lfdnr);
        QFETCH(bool, refused);
        Db db(settings, {dsfixture::lineDef()});
        auto t = table(db.conn, dsfixture::lineDef());
        t->open();
        for (const char* text : {"ä", "öß"}) {
            t->append();
            t->fieldByName(QStringLiteral("aufmassposnr")).setValue(1);
            t->fieldByName(QStringLiteral("text")).setValue(QString::fromUtf8(text));
            t->post();
        }
        QCOMPARE(t->fieldByName(QStringLiteral("lfdnr")).asInteger(), 2);
        t->edit();
        t->fieldByName(QStringLiteral("lfdnr")).setValue(lfdnr);
        t->fieldByName(QStringLiteral("text")).setValue(QStringLiteral("Über"));
        // Reads the stored rows straight from the engine, ordered by lfdnr, as "number:text".
        const auto gespeichert = [&] {
            QStringList out;
            QSqlQuery q = db.conn.exec(QStringLiteral("SELECT lfdnr, text FROM line ORDER BY lfdnr"));
            while (q.next()) out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
            return out;
        };
        // The row's own number is no change, so the post goes through and only the text changes.
        if (!refused) {
            t->post();
            QCOMPARE(gespeichert(), (QStringList{QStringLiteral("1:ä"), QStringLiteral("2:Über")}));
            return;
        }
        try {
            t->post();
            QFAIL("the changed running number was written");
        } catch (const DbError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Interner Fehler: Die laufende Nummer (lfdnr) des "
                                                            "gespeicherten Datensatzes 2 in der Tabelle LINE")),
                     qPrintable(e.message()));
        }
        // Nothing written, nothing lost: the row is still being edited.
        QCOMPARE(gespeichert(), (QStringList{QStringLiteral("1:ä"), QStringLiteral("2:öß")}));
        QCOMPARE(t->state(), DataSetState::Edit);
        QCOMPARE(t->fieldByName(QStringLiteral("text")).asString(), QStringLiteral("Über"));
        // Cancel brings back the loaded values, so the loaded numbers are still 1 and 2.
        t->cancel();
        QCOMPARE(column(*t, QStringLiteral("lfdnr")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    }

    // Every setting that chooses the rows posts the pending row first: when
    // that post is refused (the row was deleted by another workstation),
    // the setting, the rows and the current row are the old ones and the row
    // stays in edit with what was typed. Dropped, the old setting still
    // chooses the rows, and the setting then takes effect.
    void settingsKeptWhenPostRefused_data() {
        // before is the list shown before the refused post, oldSetting the list after cancel and
        // refresh under the old setting, newSetting the list after the setter takes effect. Trace
        // for setFilter: with text <> 'a' the rows are d,b,c; with b deleted, d,c; under text <>
        // 'c', d,a.
        testdb::addEngineColumn();
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QStringList>("before");      // the rows shown, the refused row in edit
        QTest::addColumn<QStringList>("oldSetting");  // read again under the old setting
        QTest::addColumn<QStringList>("newSetting");  // under the new setting
        const QStringList alle{"d", "b", "a", "c"}, alleOhneB{"d", "a", "c"};
        const QStringList blatt1{"d", "b", "a"}, blatt1OhneB{"d", "a"};
        for (const char* e : {"sqlite", "postgres"}) {
            const QString engine = QString::fromLatin1(e);
            // Returns the QTestData reference so the three list columns can be chained on with <<.
            const auto reihe = [&](const char* setter) -> QTestData& {
                return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(setter)))
                       << engine << QString::fromLatin1(setter);
            };
            reihe("setFiltered on") << alle << alleOhneB << QStringList{"d", "c"};
            reihe("setFiltered off") << QStringList{"d", "b", "c"} << QStringList{"d", "c"} << alleOhneB;
            reihe("setFilter") << QStringList{"d", "b", "c"} << QStringList{"d", "c"} << QStringList{"d", "a"};
            reihe("setIndexName") << alle << alleOhneB << QStringList{"a", "c", "d"};
            reihe("setIndexFieldNames") << alle << alleOhneB << QStringList{"a", "c", "d"};
            reihe("setRange") << alle << alleOhneB << QStringList{"d", "a"};
            reihe("cancelRange") << blatt1 << blatt1OhneB << alleOhneB;
            reihe("setLoadNothing") << alle << alleOhneB << QStringList{};
            reihe("setMasterFields") << blatt1 << blatt1OhneB << alleOhneB;
            reihe("setMasterSource") << blatt1 << blatt1OhneB << alleOhneB;
            reihe("setMasterLink") << blatt1 << blatt1OhneB << QStringList{"a", "c", "d"};
            reihe("first") << blatt1 << blatt1OhneB << blatt1OhneB;
        }
    }
    void settingsKeptWhenPostRefused() {
        TESTDB_FRESH(settings);
        QFETCH(QString, setter);
        QFETCH(QStringList, before);
        QFETCH(QStringList, oldSetting);
        QFETCH(QStringList, newSetting);
        Db db(settings, {dsfixture::sheetDef(), dsfixture::lineDef()});
        vierZeilen(db.conn);
        // The master setters and "first" need LINE as a detail of sheet 1 through SheetWithLines;
        // the rest use a standalone LINE table in IxPos order.
        const bool mitMaster = setter.startsWith(QLatin1String("setMaster")) || setter == QLatin1String("first");
        std::unique_ptr<SheetWithLines> md;
        std::unique_ptr<TableDataSet> einzeln;
        if (mitMaster) md = std::make_unique<SheetWithLines>(db.conn);
        else einzeln = table(db.conn, dsfixture::lineDef(), QStringLiteral("IxPos"));
        TableDataSet& t = mitMaster ? *md->line : *einzeln;
        const QString ohneA = QStringLiteral("text <> ?");
        // Prepares the state each setter changes from: the filter on for setFiltered off and
        // setFilter, set but off for setFiltered on, and a range on sheet 1 for cancelRange.
        if (setter == QLatin1String("setFiltered off") || setter == QLatin1String("setFilter")) {
            t.setFilter(ohneA, {QStringLiteral("a")});
            t.setFiltered(true);
        } else if (setter == QLatin1String("setFiltered on")) {
            t.setFilter(ohneA, {QStringLiteral("a")});
        } else if (setter == QLatin1String("cancelRange")) {
            t.setRange({1}, {1});
        }
        // SheetWithLines has already opened its detail; only the standalone table still needs
        // opening here.
        if (!t.isActive()) t.open();
        // Kept as a std::function so the same change runs twice: once while the post is refused,
        // and once after the edit is dropped.
        const std::function<void()> setzen = [&] {
            if (setter == QLatin1String("setFiltered on")) t.setFiltered(true);
            else if (setter == QLatin1String("setFiltered off")) t.setFiltered(false);
            else if (setter == QLatin1String("setFilter")) t.setFilter(ohneA, {QStringLiteral("c")});
            else if (setter == QLatin1String("setIndexName")) t.setIndexName(QStringLiteral("IxText"));
            else if (setter == QLatin1String("setIndexFieldNames")) t.setIndexFieldNames(QStringLiteral("text;lfdnr"));
            else if (setter == QLatin1String("setRange")) t.setRange({1}, {1});
            else if (setter == QLatin1String("cancelRange")) t.cancelRange();
            else if (setter == QLatin1String("setLoadNothing")) t.setLoadNothing(true);
            else if (setter == QLatin1String("setMasterFields")) t.setMasterFields(QString());
            else if (setter == QLatin1String("setMasterSource")) t.setMasterSource(nullptr);
            else if (setter == QLatin1String("setMasterLink")) t.setMasterLink(nullptr, QStringLiteral("IxText"), QString());
            else if (setter == QLatin1String("first")) t.first();
        };
        QCOMPARE(column(t, QStringLiteral("text")), before);

        // "b" typed over while another workstation deletes its row.
        QVERIFY(t.locate(QStringLiteral("text"), {QStringLiteral("b")}));
        const int zeile = t.recNo();
        QVERIFY(zeile > 0);
        const QString vorher = auswahl(t);
        t.edit();
        t.fieldByName(QStringLiteral("text")).setValue(QStringLiteral("Bö"));
        // Deletes the row behind the data set, so the post that the setter attempts first finds
        // nothing and is refused.
        db.conn.exec(QStringLiteral("DELETE FROM line WHERE text = 'b'"));
        try {
            setzen();
            QFAIL("the refused row was not reported");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QStringLiteral("Der Datensatz wurde nicht gefunden; er wurde inzwischen gelöscht."));
        }
        // After the refusal the setting, the state, the cursor and the typed value are unchanged.
        // The typed "Bö" still sits in its row in memory.
        QCOMPARE(auswahl(t), vorher);
        QCOMPARE(t.state(), DataSetState::Edit);
        QCOMPARE(t.recNo(), zeile);
        QCOMPARE(t.fieldByName(QStringLiteral("text")).asString(), QStringLiteral("Bö"));
        QStringList mitEingabe = before;
        mitEingabe[zeile] = QStringLiteral("Bö");
        QCOMPARE(column(t, QStringLiteral("text")), mitEingabe);

        // Dropped: the old setting reads the rows, then the new one takes effect.
        t.cancel();
        t.refresh();
        QCOMPARE(column(t, QStringLiteral("text")), oldSetting);
        QCOMPARE(auswahl(t), vorher);
        setzen();
        QCOMPARE(column(t, QStringLiteral("text")), newSetting);
        // For "first" the cursor must end on the first row of the detail.
        if (setter == QLatin1String("first")) QCOMPARE(t.recNo(), 0);
    }

    // A master that changes as a whole (a query's text, the data set of the
    // source) waits for its details' pending rows: refused, the master and
    // the detail are as they were; dropped, the detail follows the new master.
    void masterChangeWaitsForDetail_data() {
        // Runs each engine with two ways of changing the master as a whole: new SQL on the same
        // query, or the DataSource switched to another data set.
        testdb::addEngineColumn();
        QTest::addColumn<QString>("art");
        for (const char* e : {"sqlite", "postgres"})
            for (const char* art : {"setSql", "setDataSet"})
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(e), QLatin1String(art))))
                    << QString::fromLatin1(e) << QString::fromLatin1(art);
    }
    void masterChangeWaitsForDetail() {
        TESTDB_FRESH(settings);
        QFETCH(QString, art);
        Db db(settings, {dsfixture::sheetDef(), dsfixture::lineDef()});
        vierZeilen(db.conn);
        // Builds an open query on the test connection; the unique_ptr keeps its address fixed for
        // the DataSource.
        const auto abfrage = [&](const QString& sql) {
            auto q = std::make_unique<QueryDataSet>();
            q->setConnection(&db.conn);
            q->setSql(sql);
            q->open();
            return q;
        };
        const QString erstes = QStringLiteral("SELECT lfdnr FROM sheet ORDER BY lfdnr");
        const QString zweites = QStringLiteral("SELECT lfdnr FROM sheet ORDER BY lfdnr DESC");
        auto master = abfrage(erstes);
        auto anderer = abfrage(zweites);
        // The master's first row is sheet 1, so through the IxPos link on lfdnr the detail shows
        // d, b, a.
        DataSource quelle(master.get());
        auto line = table(db.conn, dsfixture::lineDef());
        line->setMasterLink(&quelle, QStringLiteral("IxPos"), QStringLiteral("lfdnr"));
        line->open();
        QVERIFY(line->locate(QStringLiteral("text"), {QStringLiteral("b")}));
        line->edit();
        line->fieldByName(QStringLiteral("text")).setValue(QStringLiteral("Bö"));
        db.conn.exec(QStringLiteral("DELETE FROM line WHERE text = 'b'"));
        // Both ways leave the master on sheet 2 first, since the second query orders by lfdnr
        // descending.
        const auto aendern = [&] {
            if (art == QLatin1String("setSql")) {
                master->setSql(zweites);
                master->open();
            } else {
                quelle.setDataSet(anderer.get());
            }
        };
        // Refused because the detail's pending row cannot be posted. The query keeps its SQL and
        // stays open, the source keeps the old data set, and the detail stays in Edit with "Bö".
        QVERIFY_THROWS_EXCEPTION(DbError, aendern());
        QCOMPARE(master->sql(), erstes);
        QVERIFY(master->isActive());
        QCOMPARE(quelle.dataSet(), master.get());
        QCOMPARE(line->state(), DataSetState::Edit);
        QCOMPARE(column(*line, QStringLiteral("text")), (QStringList{"d", "Bö", "a"}));
        line->cancel();
        // With the edit dropped the change goes through, and the detail follows sheet 2, whose
        // only line is "c".
        aendern();
        QCOMPARE(column(*line, QStringLiteral("text")), QStringList{"c"});
    }

    // A setting whose rows the engine cannot give (a filter naming no
    // column, an index that does not exist) is not taken: the old setting
    // keeps its rows, the current row and a row being typed, and the data
    // set goes on working.
    void settingsKeptWhenRowsCannotBeRead_data() {
        // For each engine, four setters are tried, each of which names something the engine cannot
        // resolve.
        testdb::addEngineColumn();
        QTest::addColumn<QString>("setter");
        for (const char* e : {"sqlite", "postgres"}) {
            const QString engine = QString::fromLatin1(e);
            for (const char* setter : {"setFiltered", "setFilter", "setIndexName", "setIndexFieldNames"})
                QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(setter)))
                    << engine << QString::fromLatin1(setter);
        }
    }
    void settingsKeptWhenRowsCannotBeRead() {
        TESTDB_FRESH(settings);
        QFETCH(QString, setter);
        Db db(settings, {dsfixture::sheetDef(), dsfixture::lineDef()});
        vierZeilen(db.conn);
        auto t = table(db.conn, dsfixture::lineDef(), QStringLiteral("IxPos"));
        // Names a column that does not exist, so the engine refuses when the rows are read.
        const QString falsch = QStringLiteral("keine_spalte = ?");
        // For setFiltered the bad filter is set while filtering is off, so open succeeds and only
        // switching it on fails.
        if (setter == QLatin1String("setFiltered")) t->setFilter(falsch, {1});
        if (setter == QLatin1String("setFilter")) {
            t->setFilter(QStringLiteral("text <> ?"), {QStringLiteral("a")});
            t->setFiltered(true);
        }
        t->open();
        const QStringList vorherZeilen = column(*t, QStringLiteral("text"));
        QVERIFY(t->locate(QStringLiteral("text"), {QStringLiteral("b")}));
        const int zeile = t->recNo();
        const QString vorher = auswahl(*t);
        // The lambda is invoked at once so one macro checks whichever setter the row names.
        QVERIFY_THROWS_EXCEPTION(DbError, [&] {
            if (setter == QLatin1String("setFiltered")) t->setFiltered(true);
            else if (setter == QLatin1String("setFilter")) t->setFilter(falsch, {1});
            else if (setter == QLatin1String("setIndexName")) t->setIndexName(QStringLiteral("IxGibtEsNicht"));
            else t->setIndexFieldNames(QStringLiteral("keine_spalte"));
        }());
        QCOMPARE(auswahl(*t), vorher);
        QCOMPARE(column(*t, QStringLiteral("text")), vorherZeilen);
        QCOMPARE(t->recNo(), zeile);
        // It goes on: a row typed and posted, read again in the old order.
        t->edit();
        t->fieldByName(QStringLiteral("text")).setValue(QStringLiteral("bü"));
        t->post();
        t->refresh();
        QStringList erwartet = vorherZeilen;
        erwartet[zeile] = QStringLiteral("bü");
        QCOMPARE(column(*t, QStringLiteral("text")), erwartet);
        // Under IxText the first row is "a", unless the setFilter row still filters out 'a'. Then
        // it is "bü", which sorts before "c" and "d".
        t->setIndexName(QStringLiteral("IxText"));
        QCOMPARE(column(*t, QStringLiteral("text")).first(), setter == QLatin1String("setFilter") ? QStringLiteral("bü")
                                                                                                   : QStringLiteral("a"));
    }

    // A detail whose master row cannot be linked (a running number beyond
    // 32 bits written from elsewhere, given by a table or by a query) shows
    // no rows, never the rows of the master row before; the master's move
    // ends with its own hooks, the failure is reported once, a new detail
    // row is refused, and back on another master row everything works.
    void detailOfUnlinkableMasterShowsNoRows_data() {
        // The query row adds 6000000000 by a literal. The SQLite table row stores it in lfdnr, as
        // SQLite integer columns take 64-bit values.
        testdb::addEngineColumn();
        QTest::addColumn<bool>("query");
        QTest::newRow("sqlite: table") << QStringLiteral("sqlite") << false;
        QTest::newRow("sqlite: query") << QStringLiteral("sqlite") << true;
        // (A PostgreSQL table's integer column holds no such number.)
        QTest::newRow("postgres: query") << QStringLiteral("postgres") << true;
    }
    void detailOfUnlinkableMasterShowsNoRows() {
        TESTDB_FRESH(settings);
        QFETCH(bool, query);
        Db db(settings, {dsfixture::sheetDef(), dsfixture::lineDef()});
        vierZeilen(db.conn);
        std::unique_ptr<DataSet> master;
        if (query) {
            auto q = std::make_unique<QueryDataSet>();
            q->setConnection(&db.conn);
            // UNION ALL adds a row holding 6000000000, and ORDER BY 1 puts it last after sheets 1
            // and 2.
            q->setSql(QStringLiteral("SELECT lfdnr FROM sheet UNION ALL SELECT 6000000000 ORDER BY 1"));
            master = std::move(q);
        } else {
            // The table case writes the number straight into SHEET, so under Ixlfdnr it is the
            // third row.
            db.conn.exec(QStringLiteral("INSERT INTO sheet (lfdnr, kommnr, blattnr) VALUES (6000000000, 'A', '3')"));
            master = table(db.conn, dsfixture::sheetDef(), QStringLiteral("Ixlfdnr"));
        }
        DataSource quelle(master.get());
        auto line = table(db.conn, dsfixture::lineDef());
        line->setMasterLink(&quelle, QStringLiteral("IxPos"), QStringLiteral("lfdnr"));
        int gescrollt = 0;
        // Counts the master's afterScroll, to show that the failing move still ends with exactly
        // one.
        master->afterScroll = [&](DataSet&) { ++gescrollt; };
        master->open();
        line->open();
        QCOMPARE(column(*line, QStringLiteral("text")), (QStringList{"d", "b", "a"}));
        master->next();
        QCOMPARE(column(*line, QStringLiteral("text")), QStringList{"c"});
        gescrollt = 0;
        try {
            // Moving to the third row fails because its number cannot be taken as a 32-bit value
            // for the link. The master still arrives there: recNo 2, one afterScroll, and a detail
            // with no rows and no current row (-1).
            master->next();
            QFAIL("the failed link was not reported");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QStringLiteral("'6000000000' ist kein gültiger Integerwert."));
        }
        QCOMPARE(master->recNo(), 2);
        QCOMPARE(gescrollt, 1);
        QCOMPARE(line->recordCount(), 0);
        QCOMPARE(line->recNo(), -1);
        // No second report while the master stays on that row.
        master->refresh();
        QCOMPARE(line->recordCount(), 0);
        // A new detail row is refused, since there is no master value to give it; the state stays
        // Browse.
        QVERIFY_THROWS_EXCEPTION(DbError, line->append());
        QCOMPARE(line->state(), DataSetState::Browse);
        QCOMPARE(line->recordCount(), 0);
        // Another master row: its rows, and they take a change.
        master->first();
        QCOMPARE(column(*line, QStringLiteral("text")), (QStringList{"d", "b", "a"}));
        line->edit();
        line->fieldByName(QStringLiteral("text")).setValue(QStringLiteral("dä"));
        line->post();
        QCOMPARE(countRows(db.conn, QStringLiteral("SELECT count(*) FROM line WHERE aufmassposnr = 1 AND text = ?"),
                           {QStringLiteral("dä")}),
                 1);
        // The rest needs table filtering, so the query cases stop here.
        if (query) return;
        // A master whose own setting took effect keeps it, also when its
        // detail cannot follow the row that is then current.
        auto& blaetter = static_cast<TableDataSet&>(*master);
        // The filter leaves only the 6000000000 row. Switching it on takes effect (filtered, one
        // row) but throws because the detail cannot link to that row.
        blaetter.setFilter(QStringLiteral("blattnr = ?"), {QStringLiteral("3")});
        QVERIFY_THROWS_EXCEPTION(DbError, blaetter.setFiltered(true));
        QVERIFY(blaetter.filtered());
        QCOMPARE(blaetter.recordCount(), 1);
        QCOMPARE(line->recordCount(), 0);
        // With the filter off all three rows are back, and the detail again shows sheet 1's lines,
        // including the earlier "dä".
        blaetter.setFiltered(false);
        QCOMPARE(blaetter.recordCount(), 3);
        QCOMPARE(column(*line, QStringLiteral("text")), (QStringList{"dä", "b", "a"}));
    }

    void masterDetail_data() { testdb::addEngineRows(); }
    void masterDetail() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::sheetDef(), dsfixture::lineDef()});
        SheetWithLines md(db.conn);
        auto& sheet = md.sheet;
        auto& line = md.line;
        // With no sheets there is no master row, so the detail is empty.
        QCOMPARE(line->recordCount(), 0);
        for (const char* k : {"K1", "K2"}) {
            sheet->append();
            sheet->fieldByName(QStringLiteral("kommnr")).setValue(QString::fromLatin1(k));
            sheet->post();
        }
        sheet->first();
        const int s1 = sheet->fieldByName(QStringLiteral("lfdnr")).asInteger();
        // New detail rows get the master's value.
        for (int z : {2, 1}) {
            line->append();
            QCOMPARE(line->fieldByName(QStringLiteral("aufmassposnr")).asInteger(), s1);
            line->fieldByName(QStringLiteral("lfdznr")).setValue(z);
            line->post();
        }
        QCOMPARE(column(*line, QStringLiteral("lfdznr")), QStringList({"1", "2"}));  // in index order

        // A pending detail row is posted before the master moves.
        QStringList log;
        // Hooks are set only now, so the log holds nothing but the master move below.
        line->afterScroll = [&log](DataSet&) { log << QStringLiteral("line.afterScroll"); };
        sheet->afterScroll = [&log](DataSet&) { log << QStringLiteral("sheet.afterScroll"); };
        line->afterPost = [&log](DataSet&) { log << QStringLiteral("line.afterPost"); };
        sheet->beforeScroll = [&log](DataSet&) { log << QStringLiteral("sheet.beforeScroll"); };
        line->append();
        line->fieldByName(QStringLiteral("lfdznr")).setValue(3);
        log.clear();
        // The pending detail row is posted before the master's beforeScroll. The detail reloads
        // and logs its afterScroll before the master's afterScroll.
        sheet->next();
        QCOMPARE(log, QStringList({"line.afterPost", "sheet.beforeScroll", "line.afterScroll", "sheet.afterScroll"}));
        QCOMPARE(countRows(db.conn, QStringLiteral("SELECT count(*) FROM line WHERE aufmassposnr = ?"), {s1}), 3);
        // Sheet 2 has no lines yet, so the detail is empty after the move.
        QCOMPARE(line->recordCount(), 0);
        const int s2 = sheet->fieldByName(QStringLiteral("lfdnr")).asInteger();
        line->append();
        QCOMPARE(line->fieldByName(QStringLiteral("aufmassposnr")).asInteger(), s2);
        line->fieldByName(QStringLiteral("lfdznr")).setValue(1);
        line->post();
        sheet->first();
        QCOMPARE(column(*line, QStringLiteral("lfdznr")), QStringList({"1", "2", "3"}));
        // A pending edit is posted before the detail's own cursor moves.
        line->edit();
        line->fieldByName(QStringLiteral("text")).setValue(QStringLiteral("neu"));
        line->last();
        QCOMPARE(countRows(db.conn, QStringLiteral("SELECT count(*) FROM line WHERE text = ?"), {QStringLiteral("neu")}), 1);

        // The master's pending row and then a master in insert state: no detail rows.
        sheet->append();
        QCOMPARE(line->recordCount(), 0);
        sheet->cancel();  // back on the last sheet
        QCOMPARE(line->recordCount(), 1);
        sheet->first();
        QCOMPARE(line->recordCount(), 3);
    }

    void liveRelink_data() { testdb::addEngineRows(); }
    // Links the detail by running number, then by project while open, then to nothing, then again
    // through separate setters on a closed data set.
    void liveRelink() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::sheetDef(), dsfixture::lineDef()});
        // Sheet 1 is project A and sheet 2 project B. Of the A lines two belong to sheet 1 and one
        // to sheet 9, which does not exist; one B line belongs to sheet 2.
        db.conn.exec(QStringLiteral("INSERT INTO sheet (lfdnr, kommnr, blattnr) VALUES (1, 'A', '1'), (2, 'B', '1')"));
        db.conn.exec(QStringLiteral("INSERT INTO line (kommnr, aufmassposnr, lfdznr) VALUES "
                                    "('A', 1, 1), ('A', 1, 2), ('A', 9, 1), ('B', 2, 1)"));
        SheetWithLines md(db.conn);
        auto& sheet = md.sheet;
        auto& line = md.line;
        DataSource& dsSheet = md.dsSheet;
        QCOMPARE(line->recordCount(), 2);
        // Switched while open: now by project.
        line->setMasterLink(&dsSheet, QStringLiteral("IxKommNr"), QStringLiteral("kommnr"));
        QVERIFY(line->isActive());
        QCOMPARE(line->recordCount(), 3);
        sheet->next();
        QCOMPARE(line->recordCount(), 1);
        // Cleared: every row.
        line->setMasterLink(nullptr, QString(), QString());
        QCOMPARE(line->recordCount(), 4);
        sheet->first();
        QCOMPARE(line->recordCount(), 4);
        // The other way: close, set, open.
        line->close();
        line->setMasterSource(&dsSheet);
        line->setIndexName(QStringLiteral("IxPos"));
        line->setMasterFields(QStringLiteral("lfdnr"));
        line->open();
        QCOMPARE(line->recordCount(), 2);
    }

    void keysAndSearch_data() { testdb::addEngineRows(); }
    // PROJ has no running number, so rows are found and updated by their key. The default order
    // sorts by kommnr.
    void keysAndSearch() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::projDef()});
        db.conn.exec(QStringLiteral("INSERT INTO proj (kommnr, bezeichn, lock) VALUES "
                                    "('100', 'Schule', 0), ('300', 'Halle', 1), ('200', 'Bad', 0)"));
        auto p = table(db.conn, dsfixture::projDef());
        p->open();
        QCOMPARE(column(*p, QStringLiteral("kommnr")), QStringList({"100", "200", "300"}));
        // findKey searches the index for an exact key; a miss leaves the cursor where it was, on
        // "200".
        QVERIFY(p->findKey({QStringLiteral("200")}));
        QCOMPARE(p->fieldByName(QStringLiteral("bezeichn")).asString(), QStringLiteral("Bad"));
        QVERIFY(!p->findKey({QStringLiteral("250")}));
        QCOMPARE(p->recNo(), 1);  // unmoved
        // findNearest stops on the first key not below the one given: 250 finds 300. 999 is beyond
        // every key and also ends on 300, the last row.
        p->findNearest({QStringLiteral("250")});
        QCOMPARE(p->fieldByName(QStringLiteral("kommnr")).asString(), QStringLiteral("300"));
        p->findNearest({QStringLiteral("999")});
        QCOMPARE(p->fieldByName(QStringLiteral("kommnr")).asString(), QStringLiteral("300"));
        // With both flags, "schu" matches "Schule" as a prefix in any case. Without flags the
        // search is exact and fails.
        QVERIFY(p->locate(QStringLiteral("bezeichn"), {QStringLiteral("schu")}, LocateCaseInsensitive | LocatePartialKey));
        QCOMPARE(p->fieldByName(QStringLiteral("kommnr")).asString(), QStringLiteral("100"));
        QVERIFY(!p->locate(QStringLiteral("bezeichn"), {QStringLiteral("schu")}));
        QCOMPARE(p->lookup(QStringLiteral("kommnr"), {QStringLiteral("300")}, QStringLiteral("bezeichn")),
                 QVariant(QStringLiteral("Halle")));

        // Refresh keeps the row although another station added one before it.
        QVERIFY(p->findKey({QStringLiteral("200")}));
        // A row for "050" is added before "200" behind the data set. Refresh keeps the cursor on
        // "200" although it moves down one place, and the bookmark finds it again after first().
        const Bookmark bm = p->bookmark();
        db.conn.exec(QStringLiteral("INSERT INTO proj (kommnr) VALUES ('050')"));
        p->refresh();
        QCOMPARE(p->recordCount(), 4);
        QCOMPARE(p->fieldByName(QStringLiteral("kommnr")).asString(), QStringLiteral("200"));
        p->first();
        p->gotoBookmark(bm);
        QCOMPARE(p->fieldByName(QStringLiteral("kommnr")).asString(), QStringLiteral("200"));

        // A table without running number: the row is found by its old key.
        p->edit();
        p->fieldByName(QStringLiteral("kommnr")).setValue(QStringLiteral("250"));
        p->post();
        QCOMPARE(countRows(db.conn, QStringLiteral("SELECT count(*) FROM proj WHERE kommnr = '200'")), 0);
        QCOMPARE(countRows(db.conn, QStringLiteral("SELECT count(*) FROM proj WHERE kommnr = '250' AND bezeichn = 'Bad'")), 1);
        QCOMPARE(column(*p, QStringLiteral("kommnr")), QStringList({"050", "100", "250", "300"}));
        QCOMPARE(p->recNo(), 2);  // the cursor follows the row to its new place
        // Deleting "250" leaves the cursor on the next row, "300". Deleting that last row sets
        // eof, so a delete loop ends.
        p->deleteRecord();
        QCOMPARE(countRows(db.conn, QStringLiteral("SELECT count(*) FROM proj")), 3);
        QCOMPARE(p->fieldByName(QStringLiteral("kommnr")).asString(), QStringLiteral("300"));
        // EOF after deleting the last row ends a delete loop.
        p->deleteRecord();
        QVERIFY(p->eof());
        // Loop over all rows.
        QStringList seen;
        p->first();
        while (!p->eof()) {
            seen << p->fieldByName(QStringLiteral("kommnr")).asString();
            p->next();
        }
        QCOMPARE(seen, QStringList({"050", "100"}));
    }

    void requiredAndEngineErrors_data() { testdb::addEngineRows(); }
    // A missing required value or a duplicate key refuses the post with DbError. The data set
    // stays in Insert with everything typed, so fixing the key and posting again works.
    void requiredAndEngineErrors() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::projDef()});
        auto p = table(db.conn, dsfixture::projDef());
        p->open();
        p->append();
        p->fieldByName(QStringLiteral("bezeichn")).setValue(QStringLiteral("ohne Nummer"));
        try {
            p->post();
            QFAIL("posted without a required value");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QStringLiteral("Feld 'kommnr' muss einen Wert haben."));
        }
        QCOMPARE(p->state(), DataSetState::Insert);
        QCOMPARE(p->fieldByName(QStringLiteral("bezeichn")).asString(), QStringLiteral("ohne Nummer"));
        p->fieldByName(QStringLiteral("kommnr")).setValue(QStringLiteral("1"));
        p->post();
        // A key violation: the engine's message, nothing typed is lost.
        p->append();
        p->fieldByName(QStringLiteral("kommnr")).setValue(QStringLiteral("1"));
        p->fieldByName(QStringLiteral("bezeichn")).setValue(QStringLiteral("doppelt"));
        QVERIFY_THROWS_EXCEPTION(DbError, p->post());
        QCOMPARE(p->state(), DataSetState::Insert);
        QCOMPARE(p->fieldByName(QStringLiteral("bezeichn")).asString(), QStringLiteral("doppelt"));
        p->fieldByName(QStringLiteral("kommnr")).setValue(QStringLiteral("2"));
        p->post();
        QCOMPARE(countRows(db.conn, QStringLiteral("SELECT count(*) FROM proj")), 2);
        // Values only in edit modes.
        QVERIFY_THROWS_EXCEPTION(DbError, p->fieldByName(QStringLiteral("bezeichn")).setValue(QStringLiteral("x")));
        // A bad number keeps the old value.
        p->edit();
        QVERIFY_THROWS_EXCEPTION(DbError, p->fieldByName(QStringLiteral("lock")).setText(QStringLiteral("eins")));
        QVERIFY(p->fieldByName(QStringLiteral("lock")).isNull());
        p->cancel();
    }

    void sortOrderSameOnBothEngines_data() { testdb::addEngineRows(); }
    // On both engines IxText must give the same order: NULL first, then the empty text, upper case
    // before lower case, and ä last.
    void sortOrderSameOnBothEngines() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::lineDef()});
        for (const QVariant& v : {QVariant(QStringLiteral("a")), QVariant(QStringLiteral("Z")), QVariant(),
                                  QVariant(QStringLiteral("ä")), QVariant(QStringLiteral("")),
                                  QVariant(QStringLiteral("B")), QVariant(QStringLiteral("ab"))})
            db.conn.exec(QStringLiteral("INSERT INTO line (aufmassposnr, text) VALUES (1, ?)"),
                         {v.isNull() ? QVariant(QMetaType::fromType<QString>()) : v});
        auto t = table(db.conn, dsfixture::lineDef(), QStringLiteral("IxText"));
        t->open();
        const QStringList expected({"<null>", "", "B", "Z", "a", "ab", "ä"});
        QCOMPARE(column(*t, QStringLiteral("text")), expected);
        // A posted row takes its place in memory as a reload would put it.
        t->append();
        t->fieldByName(QStringLiteral("aufmassposnr")).setValue(1);
        t->fieldByName(QStringLiteral("text")).setValue(QStringLiteral("Y"));
        t->post();
        QCOMPARE(t->fieldByName(QStringLiteral("text")).asString(), QStringLiteral("Y"));
        const QStringList inMemory = column(*t, QStringLiteral("text"));
        t->refresh();
        QCOMPARE(column(*t, QStringLiteral("text")), inMemory);
        QCOMPARE(inMemory.indexOf(QStringLiteral("Y")), 3);
    }

    void filterAndRange_data() { testdb::addEngineRows(); }
    // Five lines; the text of the third holds an apostrophe and is passed as a bound value, so the
    // filter finds exactly that row.
    void filterAndRange() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::lineDef()});
        for (int i = 1; i <= 5; ++i)
            db.conn.exec(QStringLiteral("INSERT INTO line (aufmassposnr, lfdznr, text) VALUES (?, ?, ?)"),
                         {i, i, i == 3 ? QStringLiteral("O'Br") : QStringLiteral("x")});
        auto t = table(db.conn, dsfixture::lineDef());
        t->setFilter(QStringLiteral("text = ?"), {QStringLiteral("O'Br")});
        t->setFiltered(true);
        t->open();
        QCOMPARE(t->recordCount(), 1);
        QCOMPARE(t->fieldByName(QStringLiteral("lfdznr")).asInteger(), 3);
        t->setFiltered(false);
        QCOMPARE(t->recordCount(), 5);
        // The range bounds are inclusive: 2 to 4 gives three rows, and cancelRange brings back all
        // five.
        t->setRange({2}, {4});
        QCOMPARE(column(*t, QStringLiteral("aufmassposnr")), QStringList({"2", "3", "4"}));
        t->cancelRange();
        QCOMPARE(t->recordCount(), 5);
        // A null text given as a value goes to the engine as NULL, not as an
        // empty text.
        db.conn.exec(QStringLiteral("INSERT INTO line (aufmassposnr, lfdznr, text) VALUES (6, 6, '')"));
        t->refresh();
        t->setFilter(QStringLiteral("text = ?"), {QVariant(QString())});
        t->setFiltered(true);
        QCOMPARE(t->recordCount(), 0);
        t->setFilter(QStringLiteral("text = ?"), {QVariant(QStringLiteral(""))});
        QCOMPARE(t->recordCount(), 1);
    }

    // After a post only the posted row is read back: the engine's values of
    // that row arrive, other rows stay as loaded; the row goes to its place
    // (equal line numbers by running number) or leaves when it left the
    // master's range.
    void refreshRecordReadsOneRow_data() { testdb::addEngineRows(); }
    // refreshRecord reads back only the current row and places it anew. afterRefresh runs once,
    // and changes to other rows behind the data set stay unread.
    void refreshRecordReadsOneRow() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::sheetDef(), dsfixture::lineDef()});
        db.conn.exec(QStringLiteral("INSERT INTO sheet (lfdnr, kommnr, blattnr) VALUES (1, 'A', '1'), (2, 'A', '2')"));
        db.conn.exec(QStringLiteral("INSERT INTO line (aufmassposnr, lfdznr, text) VALUES (1, 1, 'a'), (1, 2, 'b'), (1, 3, 'c')"));
        SheetWithLines s(db.conn);
        int refreshes = 0;
        s.line->afterRefresh = [&refreshes](DataSet&) { ++refreshes; };
        QCOMPARE(column(*s.line, QStringLiteral("text")), QStringList({"a", "b", "c"}));
        // Behind the data set: another row and the posted row's remark.
        db.conn.exec(QStringLiteral("UPDATE line SET text = 'x' WHERE lfdznr = 2"));
        s.line->last();
        s.line->edit();
        // The last line now shares lfdznr 1 with "a". Ties go by running number, "a" (1) before
        // "c" (3), so the order becomes a, c, b.
        s.line->fieldByName(QStringLiteral("lfdznr")).setValue(1);  // equal to the first line's number
        s.line->post();
        // The remark is written behind the data set after the post; refreshRecord brings it into
        // the current row.
        db.conn.exec(QStringLiteral("UPDATE line SET bemerkung = 'vom Server' WHERE text = 'c'"));
        s.line->refreshRecord();
        QCOMPARE(refreshes, 1);
        QCOMPARE(column(*s.line, QStringLiteral("text")), QStringList({"a", "c", "b"}));  // 'x' not read
        QCOMPARE(s.line->fieldByName(QStringLiteral("text")).asString(), QStringLiteral("c"));
        QCOMPARE(s.line->fieldByName(QStringLiteral("bemerkung")).asString(), QStringLiteral("vom Server"));

        // Moved to the other sheet: no longer one of these lines.
        s.line->edit();
        s.line->fieldByName(QStringLiteral("aufmassposnr")).setValue(2);
        s.line->post();
        s.line->refreshRecord();
        QCOMPARE(column(*s.line, QStringLiteral("text")), QStringList({"a", "b"}));
        // Deleted elsewhere: gone.
        db.conn.exec(QStringLiteral("DELETE FROM line WHERE text = 'a'"));
        s.line->first();
        s.line->refreshRecord();
        QCOMPARE(column(*s.line, QStringLiteral("text")), QStringList({"b"}));
    }

    // A numeric expression whose first value is a whole number keeps later
    // fractions, within one load and after the master moved on.
    void expressionFractionsNeverRounded_data() { testdb::addEngineRows(); }
    // The CASE column's first values are whole numbers, so later fractions 12.5 and 0.25 show
    // whether the column type was fixed too early. Unnamed expressions are named EXPR_1 and on.
    void expressionFractionsNeverRounded() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::sheetDef(), dsfixture::lineDef()});
        db.conn.exec(QStringLiteral("INSERT INTO sheet (lfdnr, kommnr, blattnr) VALUES (1, 'A', '1'), (2, 'A', '2')"));
        db.conn.exec(QStringLiteral("INSERT INTO line (aufmassposnr, lfdznr, anzahl) VALUES (1, 1, 2), (1, 2, 1), "
                                    "(2, 3, 12.5), (2, 4, 0.25)"));
        QueryDataSet rows;
        rows.setConnection(&db.conn);
        rows.setSql(QStringLiteral("select case when aufmassposnr = 1 then 0 else anzahl end as wert, anzahl * 2 "
                                   "from line order by lfdznr"));
        rows.open();
        QCOMPARE(column(rows, QStringLiteral("wert")), QStringList({"0", "0", "12.5", "0.25"}));
        QCOMPARE(column(rows, QStringLiteral("EXPR_1")), QStringList({"4", "2", "25", "0.5"}));

        auto sheet = table(db.conn, dsfixture::sheetDef(), QStringLiteral("Ixlfdnr"));
        DataSource dsSheet(sheet.get());
        sheet->open();
        QueryDataSet sum;
        sum.setConnection(&db.conn);
        // :lfdnr comes from the master's current row. Sheet 1 sums 2 + 1 = 3, and after next sheet
        // 2 sums 12.5 + 0.25 = 12.75, also after a refresh.
        sum.setSql(QStringLiteral("select sum(anzahl) from line where aufmassposnr = :lfdnr"));
        sum.setMasterSource(&dsSheet);
        sum.open();
        QCOMPARE(sum.field(0).fieldName(), QStringLiteral("EXPR_1"));
        QCOMPARE(sum.field(0).asFloat(), 3.0);
        sheet->next();
        QCOMPARE(sum.field(0).asFloat(), 12.75);
        sum.refresh();
        QCOMPARE(sum.field(0).asFloat(), 12.75);
    }

    void calculatedAndLookupFields_data() { testdb::addEngineRows(); }
    void calculatedAndLookupFields() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::sheetDef(), dsfixture::lineDef()});
        db.conn.exec(QStringLiteral("INSERT INTO sheet (lfdnr, kommnr, blattnr) VALUES (1, 'A', 'Blatt 1'), (2, 'A', 'Blatt 2')"));
        db.conn.exec(QStringLiteral("INSERT INTO line (aufmassposnr, lfdznr, anzahl) VALUES (1, 1, 2.5), (2, 2, NULL), (7, 3, 1)"));
        QueryDataSet sheets;
        sheets.setConnection(&db.conn);
        sheets.setSql(QStringLiteral("select * from sheet"));
        sheets.open();
        auto t = table(db.conn, dsfixture::lineDef());
        t->addCalculatedField(QStringLiteral("Doppelt"), FieldType::Float);
        t->addLookupField(QStringLiteral("BlattBezeichnung"), FieldType::String, 15, QStringLiteral("aufmassposnr"),
                          &sheets, QStringLiteral("lfdnr"), QStringLiteral("blattnr"));
        // field(2) is the third name in this list, so the order holds before the data set opens.
        t->setFieldOrder({QStringLiteral("lfdnr"), QStringLiteral("aufmassposnr"), QStringLiteral("Anzahl"),
                          QStringLiteral("BlattBezeichnung"), QStringLiteral("Doppelt"), QStringLiteral("lfdznr")});
        // Doubles anzahl and leaves Doppelt NULL when anzahl is NULL: 2.5 gives 5, NULL gives
        // NULL, 1 gives 2.
        t->onCalcFields = [](DataSet& ds) {
            Field& a = ds.fieldByName(QStringLiteral("anzahl"));
            if (!a.isNull()) ds.fieldByName(QStringLiteral("Doppelt")).setValue(a.asFloat() * 2);
        };
        QCOMPARE(t->field(2).fieldName(), QStringLiteral("Anzahl"));
        t->open();
        QCOMPARE(column(*t, QStringLiteral("BlattBezeichnung")), QStringList({"Blatt 1", "Blatt 2", "<null>"}));
        QCOMPARE(column(*t, QStringLiteral("Doppelt")), QStringList({"5", "<null>", "2"}));
        t->first();
        t->edit();
        // In edit, a change of a data field recalculates at once (4 gives 8), and a new
        // aufmassposnr looks up the new sheet.
        t->fieldByName(QStringLiteral("anzahl")).setValue(4.0);
        QCOMPARE(t->fieldByName(QStringLiteral("Doppelt")).asFloat(), 8.0);
        t->fieldByName(QStringLiteral("aufmassposnr")).setValue(2);
        QCOMPARE(t->fieldByName(QStringLiteral("BlattBezeichnung")).asString(), QStringLiteral("Blatt 2"));
        t->post();
        // Calculated fields cannot be set outside the calculation only for data.
        QVERIFY_THROWS_EXCEPTION(DbError, t->fieldByName(QStringLiteral("Doppelt")).setValue(1.0));
        // The lookup follows its data set.
        db.conn.exec(QStringLiteral("UPDATE sheet SET blattnr = 'Neu' WHERE lfdnr = 2"));
        // After the lookup source is refreshed, the lookup column shows the new blattnr. Both
        // lines now point to sheet 2, since the first was moved there above.
        sheets.refresh();
        QCOMPARE(column(*t, QStringLiteral("BlattBezeichnung")), QStringList({"Neu", "Neu", "<null>"}));
    }

    void queries_data() { testdb::addEngineRows(); }
    // Covers parameter parsing, result types, read-only queries, master-linked parameters,
    // statements that change rows, and a failed open.
    void queries() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::sheetDef(), dsfixture::lineDef()});
        db.conn.exec(QStringLiteral("INSERT INTO sheet (lfdnr, kommnr) VALUES (1, 'A'), (2, 'A')"));
        db.conn.exec(QStringLiteral("INSERT INTO line (aufmassposnr, lfdznr, anzahl, text, datum) VALUES "
                                    "(1, 1, 2.5, 'a', '2024-01-02 03:04:05'), (1, 2, 1, 'b', NULL), (2, 1, 4, 'a', NULL)"));
        QueryDataSet q;
        q.setConnection(&db.conn);
        q.setSql(QStringLiteral("select lfdznr, text, datum from line\nwhere (aufmassposnr = :pos) and text <> ':nix'\n"
                                "and text = :t order by lfdznr"));
        // Parameters come in order of first appearance; ':nix' inside a quoted literal is not one.
        QCOMPARE(q.paramNames(), QStringList({"pos", "t"}));
        q.setParam(QStringLiteral("pos"), 1);
        q.setParam(QStringLiteral("t"), QStringLiteral("a"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        // Result types come from the columns: lfdznr is Integer, and datum is DateTime even when
        // read from a text timestamp.
        QCOMPARE(q.fieldByName(QStringLiteral("lfdznr")).dataType(), FieldType::Integer);
        QCOMPARE(q.fieldByName(QStringLiteral("datum")).dataType(), FieldType::DateTime);
        QCOMPARE(q.fieldByName(QStringLiteral("datum")).asDateTime(), wallClock(QDate(2024, 1, 2), QTime(3, 4, 5)));
        // A query data set cannot be changed; edit() throws DbError.
        QVERIFY(!q.canModify());
        QVERIFY_THROWS_EXCEPTION(DbError, q.edit());

        // Parameters from the master's current row; the query follows it.
        auto sheet = table(db.conn, dsfixture::sheetDef(), QStringLiteral("Ixlfdnr"));
        DataSource dsSheet(sheet.get());
        sheet->open();
        QueryDataSet sum;
        sum.setConnection(&db.conn);
        // :lfdnr takes the master's current lfdnr. Sheet 1 sums 2.5 + 1 = 3.5, and sheet 2 sums 4.
        sum.setSql(QStringLiteral("select sum(anzahl) as summe, count(*) as n from line where aufmassposnr = :lfdnr"));
        sum.setMasterSource(&dsSheet);
        sum.open();
        QCOMPARE(sum.fieldByName(QStringLiteral("summe")).dataType(), FieldType::Float);
        QCOMPARE(sum.fieldByName(QStringLiteral("n")).dataType(), FieldType::Integer);
        QCOMPARE(sum.fieldByName(QStringLiteral("summe")).asFloat(), 3.5);
        sheet->next();
        QCOMPARE(sum.fieldByName(QStringLiteral("summe")).asFloat(), 4.0);

        // Statements: bound values, rows changed.
        QueryDataSet upd;
        upd.setConnection(&db.conn);
        upd.setSql(QStringLiteral("update line set text = :t where aufmassposnr = :p"));
        upd.setParam(QStringLiteral("t"), QStringLiteral("it's"));
        upd.setParam(QStringLiteral("p"), 1);
        // execSql returns the number of rows changed: the two lines of sheet 1. The apostrophe in
        // the bound text needs no quoting.
        QCOMPARE(upd.execSql(), 2);
        QCOMPARE(countRows(db.conn, QStringLiteral("SELECT count(*) FROM line WHERE text = ?"), {QStringLiteral("it's")}), 2);
        QueryDataSet bad;
        bad.setConnection(&db.conn);
        bad.setSql(QStringLiteral("select * from nowhere"));
        // A failed open throws and leaves the data set inactive.
        QVERIFY_THROWS_EXCEPTION(DbError, bad.open());
        QVERIFY(!bad.isActive());
    }

    void storedProcedures_data() { testdb::addEngineRows(); }
    // Installs a procedure for LOS and runs it through StoredProc. lfdnr, read back after each
    // run, gives the new running number.
    void storedProcedures() {
        TESTDB_FRESH(settings);
        Db db(settings);
        TableDef los;
        los.name = QStringLiteral("LOS");
        los.columns = {{QStringLiteral("lfdnr"), FieldType::AutoInc, 0, true},
                       {QStringLiteral("kommnr"), FieldType::String, 10, true},
                       {QStringLiteral("losnr"), FieldType::String, 3, false},
                       {QStringLiteral("losbez1"), FieldType::String, 40, false},
                       {QStringLiteral("bearbeitet"), FieldType::DateTime, 0, false}};
        dsfixture::createTable(db.conn, los);
        ProcedureDef def;
        def.name = QStringLiteral("stp_Add_Los");
        def.table = QStringLiteral("Los");
        def.params = {{QStringLiteral("lfdnr"), FieldType::Integer, 0, true},
                      {QStringLiteral("kommnr"), FieldType::String, 10, false},
                      {QStringLiteral("losnr"), FieldType::String, 3, false},
                      {QStringLiteral("losbez1"), FieldType::String, 40, false}};
        // Names match in any case, and procedureNames lists the name in lower case. Installing the
        // same procedure twice throws DbError.
        QVERIFY(!hasProcedure(db.conn, QStringLiteral("stp_Add_Los")));
        installProcedure(db.conn, def);
        QVERIFY(procedureNames(db.conn).contains(QStringLiteral("stp_add_los")));
        QVERIFY(hasProcedure(db.conn, QStringLiteral("STP_ADD_LOS")));
        QVERIFY_THROWS_EXCEPTION(DbError, installProcedure(db.conn, def));

        StoredProc stp;
        stp.setConnection(&db.conn);
        stp.setProcedureName(QStringLiteral("stp_Add_Los"));
        stp.setDefinition(def);
        QCOMPARE(stp.paramNames(), QStringList({"lfdnr", "kommnr", "losnr", "losbez1"}));
        // A parameter name with or without a leading colon names the same parameter.
        stp.setParam(QStringLiteral(":kommnr"), QStringLiteral("K1"));
        stp.setParam(QStringLiteral("losnr"), QStringLiteral("0123"));  // cut to 3
        stp.setParam(QStringLiteral("losbez1"), QStringLiteral("Rohbau's"));
        stp.execProc();
        const int first = stp.param(QStringLiteral("lfdnr")).toInt();
        // Each run inserts a row, so the second run's lfdnr is one more than the first.
        stp.execProc();
        const int second = stp.param(QStringLiteral(":lfdnr")).toInt();
        QVERIFY(first > 0);
        QCOMPARE(second, first + 1);
        QSqlQuery q = db.conn.exec(QStringLiteral("SELECT losnr, losbez1, bearbeitet FROM los WHERE lfdnr = ?"), {second});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("012"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("Rohbau's"));
        // The stamp is the workstation's clock on both engines (the server's
        // in the session's zone).
        const QDateTime stempel = Field::fromEngine(FieldType::DateTime, q.value(2)).toDateTime();
        QVERIFY2(qAbs(stempel.secsTo(wallClockNow())) < 60, qPrintable(stempel.toString()));
        // The installed description serves a component without its own.
        StoredProc plain;
        plain.setConnection(&db.conn);
        plain.setProcedureName(QStringLiteral("STP_ADD_LOS"));
        plain.setParam(QStringLiteral("kommnr"), QStringLiteral("K2"));
        plain.execProc();
        QCOMPARE(plain.param(QStringLiteral("lfdnr")).toInt(), second + 1);
        StoredProc missing;
        missing.setConnection(&db.conn);
        missing.setProcedureName(QStringLiteral("stp_Add_Titel"));
        // Running a procedure that is not installed throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, missing.execProc());
    }

    void disabledControls_data() { testdb::addEngineRows(); }
    // While controls are disabled, moves and new rows emit no signals and the details do not
    // follow. enableControls emits one reset and the details catch up.
    void disabledControls() {
        TESTDB_FRESH(settings);
        Db db(settings, {dsfixture::sheetDef(), dsfixture::lineDef()});
        db.conn.exec(QStringLiteral("INSERT INTO sheet (lfdnr, kommnr) VALUES (1, 'A'), (2, 'A')"));
        db.conn.exec(QStringLiteral("INSERT INTO line (aufmassposnr) VALUES (1), (2), (2)"));
        syncAutoIncSequence(db.conn, QStringLiteral("sheet"), QStringLiteral("lfdnr"));
        SheetWithLines md(db.conn);
        auto& sheet = md.sheet;
        auto& line = md.line;
        QSignalSpy resets(sheet.get(), &DataSet::reset);
        QSignalSpy inserted(sheet.get(), &DataSet::rowInserted);
        QSignalSpy moved(sheet.get(), &DataSet::currentChanged);
        sheet->disableControls();
        sheet->next();
        // The detail still shows sheet 1's single line although the master is now on sheet 2.
        QCOMPARE(line->recordCount(), 1);  // details do not follow meanwhile
        for (int i = 0; i < 5; ++i) {
            sheet->append();
            sheet->fieldByName(QStringLiteral("kommnr")).setValue(QStringLiteral("B"));
            sheet->post();
        }
        // After enabling: one reset, the detail shows sheet 2's two lines, and the master has 2 +
        // 5 = 7 rows.
        sheet->locate(QStringLiteral("lfdnr"), {2});
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(resets.count(), 0);
        sheet->enableControls();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(line->recordCount(), 2);
        QCOMPARE(sheet->recordCount(), 7);
        // The spy on currentChanged is created but never checked.
        Q_UNUSED(moved);
    }
};

QTEST_MAIN(TestDataSet)
#include "tst_dataset.moc"
