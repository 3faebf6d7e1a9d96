// The grid model over a data set and the field bindings, on both engines,
// headless.
#include "datasetfixture.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include "platform/data/datasetmodel.h"
#include "platform/data/fieldbinding.h"
#include "platform/data/querydataset.h"
#include "platform/data/tabledataset.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

using namespace data;

namespace {

struct Fixture {
    explicit Fixture(const ServerSettings& s) : conn(s) {
        conn.open();
        dsfixture::createTable(conn, dsfixture::sheetDef());
        dsfixture::createTable(conn, dsfixture::lineDef());
        conn.exec(QStringLiteral("INSERT INTO sheet (lfdnr, kommnr, blattnr) VALUES (1, 'A', 'Erdgeschoss'), (2, 'A', 'Keller')"));
        syncAutoIncSequence(conn, QStringLiteral("sheet"), QStringLiteral("lfdnr"));
        conn.exec(QStringLiteral("INSERT INTO line (aufmassposnr, lfdznr, anzahl, text) VALUES "
                                 "(1, 10, 1.5, 'a'), (1, 20, NULL, 'b'), (1, 30, 1234.5, 'c')"));
        line.setConnection(&conn);
        line.setTableDef(dsfixture::lineDef());
        line.fieldByName(QStringLiteral("anzahl")).setDisplayFormat(QStringLiteral("###,###,##0.000"));
        line.fieldByName(QStringLiteral("anzahl")).setEditFormat(QStringLiteral("########0.000"));
        line.open();
    }
    Connection conn;
    TableDataSet line;
};

}  // namespace

class TestDataSetModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modelFollowsEveryChange_data() { testdb::addEngineRows(); }
    void modelFollowsEveryChange() {
        TESTDB_FRESH(settings);
        Fixture fx(settings);
        DataSetModel model(&fx.line);
        model.setColumns({QStringLiteral("lfdznr"), QStringLiteral("anzahl"), QStringLiteral("text")},
                         {QStringLiteral("Zeile")});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Zeile"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("text"));
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("1.234,500"));
        QCOMPARE(model.data(model.index(2, 1), Qt::EditRole), QVariant(1234.5));
        QVERIFY(model.data(model.index(1, 1), Qt::EditRole).isNull());

        // Insert, fill, post (the row moves to its place), edit, delete.
        fx.line.first();
        fx.line.insert();
        QCOMPARE(model.rowCount(), 4);
        fx.line.fieldByName(QStringLiteral("aufmassposnr")).setValue(1);
        fx.line.fieldByName(QStringLiteral("lfdznr")).setValue(25);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("25"));
        fx.line.post();
        QCOMPARE(fx.line.recNo(), 2);
        QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("25"));
        QVERIFY(model.setData(model.index(0, 2), QStringLiteral("neu")));
        QCOMPARE(fx.line.state(), DataSetState::Edit);
        QCOMPARE(fx.line.recNo(), 0);
        QVERIFY(model.setData(model.index(0, 1), QStringLiteral("2,5")));  // text through the field
        QCOMPARE(fx.line.fieldByName(QStringLiteral("anzahl")).asFloat(), 2.5);
        fx.line.post();
        fx.line.append();
        fx.line.cancel();
        fx.line.last();
        fx.line.deleteRecord();
        QCOMPARE(model.rowCount(), 3);
        fx.line.disableControls();
        for (int i = 0; i < 3; ++i) {
            fx.line.append();
            fx.line.fieldByName(QStringLiteral("aufmassposnr")).setValue(2);
            fx.line.post();
        }
        QCOMPARE(model.rowCount(), 3);  // no notices meanwhile
        fx.line.enableControls();
        QCOMPARE(model.rowCount(), 6);
        fx.line.refresh();
        fx.line.close();
        QCOMPARE(model.rowCount(), 0);
        fx.line.open();
        QCOMPARE(model.rowCount(), 6);
    }

    void refusedInputShowsMessage_data() { testdb::addEngineRows(); }
    void refusedInputShowsMessage() {
        TESTDB_FRESH(settings);
        Fixture fx(settings);
        ScriptedDialogs dialogs;
        DataSetModel model(&fx.line);
        const int col = model.columnOfField(QStringLiteral("anzahl"));
        QVERIFY(col >= 0);
        QVERIFY(!model.setData(model.index(0, col), QStringLiteral("viel")));
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialogs.texts().first().contains(QStringLiteral("'viel'")));
    }

    void viewAndCursorInStep_data() { testdb::addEngineRows(); }
    void viewAndCursorInStep() {
        TESTDB_FRESH(settings);
        Fixture fx(settings);
        ScriptedDialogs dialogs;
        QTableView view;
        DataSetModel model(&fx.line);
        model.attachView(&view);
        QCOMPARE(view.currentIndex().row(), 0);
        fx.line.last();
        QCOMPARE(view.currentIndex().row(), 2);
        view.setCurrentIndex(model.index(1, 0));
        QCOMPARE(fx.line.recNo(), 1);
        // A pending row that cannot be posted keeps the cursor and the view.
        fx.line.edit();
        fx.line.fieldByName(QStringLiteral("aufmassposnr")).clear();
        view.setCurrentIndex(model.index(0, 0));
        QCOMPARE(fx.line.recNo(), 1);
        QCOMPARE(view.currentIndex().row(), 1);
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.texts().first(), QStringLiteral("Feld 'aufmassposnr' muss einen Wert haben."));
        fx.line.cancel();

        // A row begun and left unchanged goes away when another row is
        // clicked: the cursor lands on the clicked record, not on its neighbour.
        fx.line.first();
        fx.line.insert();
        QCOMPARE(fx.line.recordCount(), 4);
        view.setCurrentIndex(model.index(3, 0));  // the line with text 'c'
        QCOMPARE(fx.line.recordCount(), 3);
        QCOMPARE(fx.line.fieldByName(QStringLiteral("text")).asString(), QStringLiteral("c"));
        QCOMPARE(view.currentIndex().row(), fx.line.recNo());
    }

    // A mouse click on another row while a row is pending: the pending row
    // is posted, then the clicked record is current and alone highlighted,
    // also when the post reads the rows again or moves them under the mouse;
    // a refused post shows its message and moves neither cursor nor highlight.
    void rowClickAfterPendingEdit_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("fall");
        for (const char* e : {"sqlite", "postgres"})
            for (const char* f : {"neu gelesen", "umsortiert", "verweigert"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(e), QLatin1String(f))))
                    << QString::fromLatin1(e) << QString::fromLatin1(f);
    }
    void rowClickAfterPendingEdit() {
        TESTDB_FRESH(settings);
        QFETCH(QString, fall);
        Fixture fx(settings);
        ScriptedDialogs dialogs;
        fx.line.close();
        fx.line.setIndexName(QStringLiteral("IxText"));  // a, b, c
        fx.line.open();
        if (fall == QLatin1String("neu gelesen")) fx.line.afterPost = [](DataSet& ds) { ds.refresh(); };
        QTableView view;
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        DataSetModel model(&fx.line);
        model.setColumns({QStringLiteral("text"), QStringLiteral("lfdznr")});
        model.attachView(&view);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        fx.line.edit();
        if (fall == QLatin1String("verweigert")) fx.line.fieldByName(QStringLiteral("aufmassposnr")).clear();
        else if (fall == QLatin1String("umsortiert")) fx.line.fieldByName(QStringLiteral("text")).setValue(QStringLiteral("z"));  // sorts last
        else fx.line.fieldByName(QStringLiteral("anzahl")).setValue(99.5);
        const QRect b = view.visualRect(model.index(1, 0));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, b.center());
        QTest::qWait(50);

        const auto markiert = [&] {
            QList<int> zeilen;
            for (const QModelIndex& i : view.selectionModel()->selectedIndexes())
                if (!zeilen.contains(i.row())) zeilen << i.row();
            return zeilen;
        };
        if (fall == QLatin1String("verweigert")) {
            QCOMPARE(dialogs.messages().size(), 1);
            QCOMPARE(fx.line.recNo(), 0);
            QCOMPARE(fx.line.fieldByName(QStringLiteral("text")).asString(), QStringLiteral("a"));
            QCOMPARE(markiert(), QList<int>{0});
            QCOMPARE(view.currentIndex().row(), 0);
            fx.line.cancel();
            return;
        }
        QVERIFY2(dialogs.messages().isEmpty(), qPrintable(dialogs.texts().join('|')));
        QCOMPARE(fx.line.fieldByName(QStringLiteral("text")).asString(), QStringLiteral("b"));
        QCOMPARE(markiert(), QList<int>{fx.line.recNo()});
        QCOMPARE(view.currentIndex().row(), fx.line.recNo());
        QSqlQuery q = fx.conn.exec(fall == QLatin1String("umsortiert")
                                       ? QStringLiteral("SELECT count(*) FROM line WHERE text = 'z'")
                                       : QStringLiteral("SELECT count(*) FROM line WHERE anzahl = 99.5"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // A row begun while the user types in a cell of the current row: the view
    // writes the cell into its own row, which drops the untouched new row and
    // puts that stored row into Edit. The insert stops there: no after-insert
    // rule fills the stored row (here, as the programs' rules do, with the
    // running number 0 and a text), and its post keeps every key.
    void insertGivenUpByOpenEditor_data() { testdb::addEngineRows(); }
    void insertGivenUpByOpenEditor() {
        TESTDB_FRESH(settings);
        Fixture fx(settings);
        ScriptedDialogs dialogs;
        int regeln = 0;
        fx.line.afterInsert = [&regeln](DataSet& ds) {
            ++regeln;
            ds.fieldByName(QStringLiteral("lfdnr")).setValue(0);
            ds.fieldByName(QStringLiteral("text")).setValue(QStringLiteral("neu"));
        };
        QTableView view;
        DataSetModel model(&fx.line);
        model.setColumns({QStringLiteral("lfdznr"), QStringLiteral("anzahl"), QStringLiteral("text")});
        model.attachView(&view);
        view.resize(400, 300);
        view.show();
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        fx.line.last();
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Right);
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(view.currentIndex(), model.index(2, 2));
        // Each key to the focus: the first opens the cell's editor.
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_Odiaeresis, QStringLiteral("Ö"),
                            Qt::NoModifier);
        QTest::keyClick(QApplication::focusWidget(), 'l');
        QVERIFY(view.indexWidget(view.currentIndex()));  // its editor open
        QCOMPARE(fx.line.state(), DataSetState::Browse);

        fx.line.append();  // as a command or a key handler that begins a row would
        QCOMPARE(regeln, 0);
        QCOMPARE(fx.line.state(), DataSetState::Edit);
        QCOMPARE(fx.line.recordCount(), 3);
        QCOMPARE(fx.line.recNo(), 2);
        QCOMPARE(fx.line.fieldByName(QStringLiteral("text")).asString(), QStringLiteral("Öl"));
        fx.line.post();
        QSqlQuery q = fx.conn.exec(QStringLiteral("SELECT lfdnr, text FROM line ORDER BY lfdnr"));
        QStringList zeilen;
        while (q.next()) zeilen << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        QCOMPARE(zeilen, (QStringList{QStringLiteral("1:a"), QStringLiteral("2:b"), QStringLiteral("3:Öl")}));
        QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join(u'|')));
    }

    void bindings_data() { testdb::addEngineRows(); }
    void bindings() {
        TESTDB_FRESH(settings);
        Fixture fx(settings);
        ScriptedDialogs dialogs;
        QueryDataSet sheets;
        sheets.setConnection(&fx.conn);
        sheets.setSql(QStringLiteral("select lfdnr, blattnr from sheet order by lfdnr"));
        sheets.open();
        DataSource src(&fx.line);
        QWidget window;
        auto* edit = new QLineEdit(&window);
        auto* memo = new QPlainTextEdit(&window);
        auto* box = new QCheckBox(&window);
        auto* date = new QLineEdit(&window);
        auto* combo = new QComboBox(&window);
        new LineEditBinding(edit, &src, QStringLiteral("anzahl"));
        new MemoBinding(memo, &src, QStringLiteral("bemerkung"));
        new CheckBoxBinding(box, &src, QStringLiteral("flag"));
        new DateEditBinding(date, &src, QStringLiteral("datum"));
        auto* lookup = new LookupComboBinding(combo, &src, QStringLiteral("aufmassposnr"), &sheets,
                                              QStringLiteral("lfdnr"), QStringLiteral("blattnr"));
        Q_UNUSED(lookup);
        fx.line.last();
        QCOMPARE(edit->text(), QStringLiteral("1.234,500"));
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentText(), QStringLiteral("Erdgeschoss"));
        QVERIFY(!box->isChecked());

        // Typing puts the data set into Edit; the text is written at post.
        QTest::keyClicks(edit, QStringLiteral("x"));
        edit->setText(QStringLiteral("2,25"));
        QCOMPARE(fx.line.state(), DataSetState::Edit);
        memo->setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
        date->setCursorPosition(0);
        QTest::keyClicks(date, QStringLiteral("01022024"));
        box->click();
        combo->setCurrentIndex(1);  // by program: nothing written
        QCOMPARE(fx.line.fieldByName(QStringLiteral("aufmassposnr")).asInteger(), 1);
        combo->activated(1);        // picked by the user
        fx.line.post();
        QSqlQuery q = fx.conn.exec(QStringLiteral("SELECT anzahl, bemerkung, flag, datum, aufmassposnr FROM line WHERE lfdznr = 30"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 2.25);
        QCOMPARE(q.value(1).toString(), QStringLiteral("Zeile 1\nZeile 2"));
        QVERIFY(q.value(2).toBool());
        QCOMPARE(Field::fromEngine(FieldType::DateTime, q.value(3)).toDateTime().date(), QDate(2024, 2, 1));
        QCOMPARE(q.value(4).toInt(), 2);
        QCOMPARE(edit->text(), QStringLiteral("2,250"));
        QCOMPARE(date->text(), QStringLiteral("01.02.2024"));

        // Empty text gives NULL; a stored key unknown to the list shows nothing.
        QTest::keyClicks(edit, QStringLiteral("1"));
        edit->clear();
        fx.line.fieldByName(QStringLiteral("aufmassposnr")).setValue(99);
        fx.line.post();
        QVERIFY(fx.line.fieldByName(QStringLiteral("anzahl")).isNull());
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->currentText(), QString());

        // Bad input: post fails with the message, the text stays in the widget.
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QVERIFY_THROWS_EXCEPTION(DbError, fx.line.post());
        QCOMPARE(edit->text(), QStringLiteral("abc"));
        QCOMPARE(fx.line.state(), DataSetState::Edit);
        edit->setText(QStringLiteral("7"));
        fx.line.post();
        QCOMPARE(fx.line.fieldByName(QStringLiteral("anzahl")).asFloat(), 7.0);
        // Moving shows the other row.
        fx.line.first();
        QCOMPARE(edit->text(), QStringLiteral("1,500"));
        QCOMPARE(memo->toPlainText(), QString());
        QCOMPARE(date->text(), QStringLiteral(".."));
    }

    // A text field entered by Tab, Shift+Tab or a command (a button that puts
    // the focus there) selects its text, so the first key replaces it; a
    // click places the caret and the key is added there.
    void textMarkiertBeimEintritt_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("weg");
        QTest::addColumn<QString>("danach");
        for (const char* e : {"sqlite", "postgres"}) {
            const QString en = QString::fromLatin1(e);
            QTest::newRow(qPrintable(en + " Tab")) << en << "Tab" << "X";
            QTest::newRow(qPrintable(en + " Shift+Tab")) << en << "Shift+Tab" << "X";
            QTest::newRow(qPrintable(en + " Befehl")) << en << "Befehl" << "X";
            QTest::newRow(qPrintable(en + " Klick")) << en << "Klick" << "cX";
        }
    }
    void textMarkiertBeimEintritt() {
        TESTDB_FRESH(settings);
        QFETCH(QString, weg);
        QFETCH(QString, danach);
        Fixture fx(settings);
        ScriptedDialogs dialogs;
        DataSource src(&fx.line);
        fx.line.last();  // text 'c'
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* vorher = new QLineEdit(&window);
        auto* text = new QLineEdit(&window);
        auto* nachher = new QLineEdit(&window);
        auto* knopf = new QPushButton(QStringLiteral("Text"), &window);
        knopf->setFocusPolicy(Qt::NoFocus);
        QObject::connect(knopf, &QPushButton::clicked, text, [text] { text->setFocus(); });
        for (QWidget* w : {static_cast<QWidget*>(vorher), static_cast<QWidget*>(text), static_cast<QWidget*>(nachher),
                           static_cast<QWidget*>(knopf)})
            layout->addWidget(w);
        new LineEditBinding(text, &src, QStringLiteral("text"));
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (weg == QLatin1String("Tab")) {
            vorher->setFocus();
            QTest::keyClick(vorher, Qt::Key_Tab);
        } else if (weg == QLatin1String("Shift+Tab")) {
            nachher->setFocus();
            QTest::keyClick(nachher, Qt::Key_Backtab, Qt::ShiftModifier);
        } else if (weg == QLatin1String("Befehl")) {
            vorher->setFocus();
            QTest::mouseClick(knopf, Qt::LeftButton);
        } else {
            vorher->setFocus();
            QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(text->width() - 4, text->height() / 2));
        }
        QTest::qWait(30);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(text));
        QTest::keyClick(static_cast<QWidget*>(nullptr), 'X');
        QCOMPARE(text->text(), danach);
        QTest::keyClick(text, Qt::Key_Return);
        fx.line.post();
        QCOMPARE(fx.line.fieldByName(QStringLiteral("text")).asString(), danach);
    }

    // A masked date field selects its whole text when it gets the focus, by
    // click (also behind the text) or by Tab, so typed digits replace it; a
    // click into the field that has the focus places the caret.
    void datumMarkiertBeimFokus_data() { testdb::addEngineRows(); }
    void datumMarkiertBeimFokus() {
        TESTDB_FRESH(settings);
        Fixture fx(settings);
        ScriptedDialogs dialogs;
        DataSource src(&fx.line);
        fx.line.last();
        fx.line.edit();
        fx.line.fieldByName(QStringLiteral("datum")).setValue(QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
        fx.line.post();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QLineEdit(&window);
        auto* date = new QLineEdit(&window);
        layout->addWidget(other);
        layout->addWidget(date);
        new DateEditBinding(date, &src, QStringLiteral("datum"));
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QCOMPARE(date->text(), QStringLiteral("01.02.2024"));

        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 4, date->height() / 2));
        QTRY_COMPARE(date->selectedText(), QStringLiteral("01.02.2024"));
        QTest::keyClicks(date, QStringLiteral("15032025"));
        QCOMPARE(date->text(), QStringLiteral("15.03.2025"));

        // In the focused field the click only moves the caret.
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(4, date->height() / 2));
        QCoreApplication::processEvents();
        QVERIFY(!date->hasSelectedText());
        QCOMPARE(date->cursorPosition(), 0);

        // By key: Tab from the other field.
        other->setFocus();
        QCOMPARE(date->text(), QStringLiteral("15.03.2025"));  // written on leaving
        QTest::keyClick(other, Qt::Key_Tab);
        QVERIFY(date->hasFocus());
        QTRY_COMPARE(date->selectedText(), QStringLiteral("15.03.2025"));
        QTest::keyClicks(date, QStringLiteral("3112"));
        QCOMPARE(date->displayText(), QStringLiteral("31.12.____"));
        QTest::keyClicks(date, QStringLiteral("2026"));
        fx.line.post();
        QSqlQuery q = fx.conn.exec(QStringLiteral("SELECT datum FROM line WHERE lfdznr = 30"));
        QVERIFY(q.next());
        QCOMPARE(Field::fromEngine(FieldType::DateTime, q.value(0)).toDateTime().date(), QDate(2026, 12, 31));
    }

    // The read-only label shows the current row, follows typing into another
    // binding, goes blank on an empty or closed data set and when it is freed;
    // a destroyed label takes its binding along.
    void labelBinding_data() { testdb::addEngineRows(); }
    void labelBinding() {
        TESTDB_FRESH(settings);
        Fixture fx(settings);
        ScriptedDialogs dialogs;
        DataSource src(&fx.line);
        QWidget window;
        auto* label = new QLabel(&window);
        auto* edit = new QLineEdit(&window);
        auto* binding = new LabelBinding(label, &src, QStringLiteral("anzahl"));
        new LineEditBinding(edit, &src, QStringLiteral("text"));
        auto* textLabel = new QLabel(&window);
        new LabelBinding(textLabel, &src, QStringLiteral("text"));
        QCOMPARE(label->text(), QStringLiteral("1,500"));
        fx.line.last();
        QCOMPARE(label->text(), QStringLiteral("1.234,500"));
        QTest::keyClicks(edit, QStringLiteral("x"));
        fx.line.fieldByName(QStringLiteral("text")).setValue(QStringLiteral("neu"));
        QCOMPARE(textLabel->text(), QStringLiteral("neu"));
        fx.line.cancel();
        QCOMPARE(textLabel->text(), QStringLiteral("c"));
        fx.line.close();
        QCOMPARE(label->text(), QString());
        fx.conn.exec(QStringLiteral("DELETE FROM line"));
        fx.line.open();
        QCOMPARE(label->text(), QString());
        fx.line.append();
        fx.line.fieldByName(QStringLiteral("anzahl")).setValue(3);
        QCOMPARE(label->text(), QStringLiteral("3,000"));
        delete binding;
        QCOMPARE(label->text(), QString());

        // A destroyed label takes its binding along; the binding leaves the
        // half-destroyed label alone and follows the data set no more.
        auto* gone = new QLabel(&window);
        QPointer<LabelBinding> goneBinding = new LabelBinding(gone, &src, QStringLiteral("anzahl"));
        QCOMPARE(gone->text(), QStringLiteral("3,000"));
        delete gone;
        QVERIFY(!goneBinding);
        fx.line.fieldByName(QStringLiteral("anzahl")).setValue(4);
    }
};

QTEST_MAIN(TestDataSetModel)
#include "tst_datasetmodel.moc"
