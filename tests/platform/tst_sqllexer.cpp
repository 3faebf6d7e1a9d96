// Where the program puts the engine's placeholders: each "?" and ":name"
// becomes a placeholder the engine reads as one parameter, and nothing it
// reads as a name, text or comment.
#include "platform/data/sqllexer.h"

#include <QtTest>

using data::Engine;

class TstSqlLexer : public QObject {
    Q_OBJECT
private slots:
    void nummern_data();
    void nummern();
    void platzhalter_data();
    void platzhalter();
    void halbesZeichen_data();
    void halbesZeichen();
};

// "?" numbered for PostgreSQL's own interface.
void TstSqlLexer::nummern_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("nummeriert");
    // The server reads the name "a$$"; the "?" after it is code.
    QTest::newRow("dollar im namen") << "select :a$$ ? $$ -- $$" << "select :a$$ $1 $$ -- $$";
    QTest::newRow("nach einem namen") << "select x? from t where y=?" << "select x $1 from t where y=$2";
    QTest::newRow("vor einer ziffer") << "select ?1, ?a" << "select $1 1, $2 a";
    // The server reads ":" and then a text with its prefix: the "?" is in it.
    QTest::newRow("doppelpunkt vor e-text") << "select 1 where :E'\\' = ? --'" << "select 1 where :E'\\' = ? --'";
    QTest::newRow("doppelpunkt vor anderen texten") << "select :e'\\'?', :U&'?', :u&\"?\", :N'?', :X'?', :b'?', ?"
                                                    << "select :e'\\'?', :U&'?', :u&\"?\", :N'?', :X'?', :b'?', $1";
    QTest::newRow("in texten, namen, kommentaren") << "select '?', \"?\", $$?$$, $a$?$a$, E'\\'?', ? -- ?\n/* ? /* ? */ */"
                                                  << "select '?', \"?\", $$?$$, $a$?$a$, E'\\'?', $1 -- ?\n/* ? /* ? */ */";
}

void TstSqlLexer::nummern()
{
    QFETCH(QString, sql);
    QFETCH(QString, nummeriert);
    QCOMPARE(data::sql::numberedPlaceholders(sql), nummeriert);
}

// The program's ":name" in the engine's form; what the engine reads as
// something else stays as written.
void TstSqlLexer::platzhalter_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("namen");
    const int pg = int(Engine::PostgreSQL), lite = int(Engine::SQLite);
    QTest::newRow("pg angeklebt") << "select x:a, 1:b, $:c, :d, x :e" << pg << "select x:a, 1:b, $:c, $1, x $2"
                                  << QStringList{"d", "e"};
    QTest::newRow("pg dollar im namen") << "select :e$f$, $a$ :x $a$, :g::text" << pg << "select $1, $a$ :x $a$, $2::text"
                                        << QStringList{"e$f$", "g"};
    // A text with its prefix right after ":" is read as the server reads it;
    // a longer name before the quote is the program's parameter.
    QTest::newRow("pg doppelpunkt vor texten") << "select :E'\\' :x', :U&'a', :u&\"b\", :B'1', :x'1', :n'c', :Ex'd', :f" << pg
                                               << "select :E'\\' :x', :U&'a', :u&\"b\", :B'1', :x'1', :n'c', $1'd', $2"
                                               << QStringList{"Ex", "f"};
    // SQLite reads the variable ":X" and then a text.
    QTest::newRow("sqlite doppelpunkt vor texten") << "select :X'41', :E'a', x'42'" << lite << "select ?'41', ?'a', x'42'"
                                                   << QStringList{"X", "E"};
    QTest::newRow("pg umlaut") << "select :größe€1" << pg << "select $1" << QStringList{"größe€1"};
    QTest::newRow("sqlite variablen") << "select :a(x), :b::c, :1, :$, @d, :e" << lite << "select :a(x), :b::c, :1, :$, @d, ?"
                                      << QStringList{"e"};
    QTest::newRow("sqlite angeklebt") << "select x:a, :b$c" << lite << "select x:a, ?" << QStringList{"b$c"};
    // Both engines end the text at a NUL character.
    QTest::newRow("nul") << QString("select :a") + QChar(0) + ":b" << pg << QString("select $1") + QChar(0) + ":b"
                         << QStringList{"a"};
}

void TstSqlLexer::platzhalter()
{
    QFETCH(QString, sql);
    QFETCH(int, engine);
    QFETCH(QString, text);
    QFETCH(QStringList, namen);
    const data::sql::Placeholders p = data::sql::placeholders(sql, Engine(engine));
    QCOMPARE(p.text, text);
    QCOMPARE(p.names, namen);
    QCOMPARE(qsizetype(p.at.size()), namen.size());
}

// A half of a UTF-16 pair without its other half has no form in the UTF-8
// the engines receive: the reading refuses the text, naming where it is,
// on both engines; a whole pair, or a half after the NUL that ends the text
// for both engines, is no such character.
void TstSqlLexer::halbesZeichen_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("zeile");  // 0: none
    QTest::addColumn<int>("spalte");
    const QChar hoch(0xD800), tief(0xDC00);
    QTest::newRow("hoch vor dem hochkomma") << "select 'x" + QString(hoch) + "'" << 1 << 10;
    QTest::newRow("tief im namen") << "select a" + QString(tief) + "b" << 1 << 9;
    QTest::newRow("im kommentar") << "select 1\n-- " + QString(hoch) + "\nfrom t" << 2 << 4;
    QTest::newRow("vertauscht") << QString(tief) + QString(hoch) << 1 << 1;
    QTest::newRow("hoch am ende") << "select 1 " + QString(hoch) << 1 << 10;
    QTest::newRow("ganzes paar") << "select '\U0001F600' as \"\U0001F600\"" << 0 << 0;
    QTest::newRow("nach nul") << "select 1" + QString(QChar(0)) + QString(hoch) << 0 << 0;
}

void TstSqlLexer::halbesZeichen()
{
    QFETCH(QString, sql);
    QFETCH(int, zeile);
    QFETCH(int, spalte);
    const QString meldung =
        zeile == 0 ? QString()
                   : QString("Die Abfrage enthält in Zeile %1, Spalte %2 ein ungültiges Zeichen (eine einzelne Hälfte eines "
                             "UTF-16-Zeichenpaars), das die Datenbank nicht so lesen kann; bitte dieses Zeichen löschen.")
                         .arg(zeile)
                         .arg(spalte);
    QCOMPARE(data::sql::unencodable(sql), meldung);
    for (const Engine e : {Engine::SQLite, Engine::PostgreSQL}) QCOMPARE(data::sql::lex(sql, e).error, meldung);
}

QTEST_MAIN(TstSqlLexer)
#include "tst_sqllexer.moc"
