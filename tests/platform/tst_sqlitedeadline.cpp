// The text functions that end with a statement's time limit: the same
// answers, errors and limits as the engine's own forms, for edge cases and
// for many generated inputs of bytes that fool a reader of patterns and
// UTF-8; and each of them ends at the limit where the engine's own form
// would run on for minutes.
#include "platform/data/sqlitedeadline.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

namespace {

// An argument: NULL, a whole number, a floating point number, a text (any
// bytes, also broken UTF-8) or bytes.
struct Wert {
    enum Art { Null, Zahl, Gleitkomma, Text, Bytes } art = Null;
    qint64 zahl = 0;
    double gleit = 0;
    QByteArray bytes;
};
Wert text(const QByteArray& b) { return {Wert::Text, 0, 0, b}; }
Wert bytes(const QByteArray& b) { return {Wert::Bytes, 0, 0, b}; }
Wert zahl(qint64 z) { return {Wert::Zahl, z, 0, {}}; }
Wert gleit(double d) { return {Wert::Gleitkomma, 0, d, {}}; }
Wert null() { return {}; }

using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

Handle oeffnen(bool begrenzt)
{
    sqlite3* h = nullptr;
    sqlite3_open(":memory:", &h);
    if (begrenzt) data::sqliteBoundedFunctions(h);
    return Handle(h, &sqlite3_close);
}

// The answer of "select <ausdruck>" with ?1, ?2 … bound: its type and value
// as text, or the error.
QString antwort(sqlite3* h, const QByteArray& ausdruck, const QList<Wert>& werte)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, QByteArray("select " + ausdruck).constData(), -1, &st, nullptr) != SQLITE_OK)
        return "prepare: " + QString::fromUtf8(sqlite3_errmsg(h));
    for (int i = 0; i < werte.size(); ++i) {
        const Wert& w = werte.at(i);
        switch (w.art) {
        case Wert::Null: sqlite3_bind_null(st, i + 1); break;
        case Wert::Zahl: sqlite3_bind_int64(st, i + 1, w.zahl); break;
        case Wert::Gleitkomma: sqlite3_bind_double(st, i + 1, w.gleit); break;
        case Wert::Text: sqlite3_bind_text(st, i + 1, w.bytes.constData(), int(w.bytes.size()), SQLITE_TRANSIENT); break;
        case Wert::Bytes: sqlite3_bind_blob(st, i + 1, w.bytes.constData(), int(w.bytes.size()), SQLITE_TRANSIENT); break;
        }
    }
    QString out;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_NULL: out = "null"; break;
        case SQLITE_INTEGER: out = "int " + QString::number(sqlite3_column_int64(st, 0)); break;
        case SQLITE_FLOAT: out = "float " + QString::number(sqlite3_column_double(st, 0), 'g', 17); break;
        case SQLITE_BLOB: {
            const void* b = sqlite3_column_blob(st, 0);
            out = "blob " + QByteArray(static_cast<const char*>(b), sqlite3_column_bytes(st, 0)).toHex();
            break;
        }
        default: {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out = "text " + QByteArray(t, sqlite3_column_bytes(st, 0)).toHex();
        }
        }
    } else {
        out = QString("error %1: %2").arg(rc).arg(QString::fromUtf8(sqlite3_errmsg(h)));
    }
    sqlite3_finalize(st);
    return out;
}

// Bytes that mean something to a pattern or to UTF-8: wildcards and sets of
// both kinds, escapes, letters in both cases, umlauts, a lead byte alone, a
// continuation byte alone, an overlong NUL, a surrogate, a code point past
// U+10FFFF, U+FFFE, and a NUL.
const QList<QByteArray>& bausteine()
{
    static const QList<QByteArray> b = {
        "a", "A", "b", "B", "z", "%", "_", "*", "?", "[", "]", "^", "-", "\\", "x", " ", ".",
        "\xC3\xA4", "\xC3\x84", "\xC3\x9F", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\x80", "\xBF", "\xFF",
        "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xEF\xBF\xBE", QByteArray(1, '\0'),
    };
    return b;
}

QByteArray zufallsText(QRandomGenerator& z, int hoechstens)
{
    QByteArray t;
    const int n = int(z.bounded(hoechstens + 1));
    for (int i = 0; i < n; ++i) t += bausteine().at(int(z.bounded(bausteine().size())));
    return t;
}

Wert zufallsWert(QRandomGenerator& z, int hoechstens)
{
    const quint32 art = z.bounded(20);
    if (art == 0) return null();
    if (art == 1) return zahl(qint64(z.bounded(200)) - 100);
    if (art == 2) return gleit(double(z.bounded(1000)) / 8);
    if (art == 3) return bytes(zufallsText(z, hoechstens));
    return text(zufallsText(z, hoechstens));
}

QByteArray viele(char c, int n) { return QByteArray(n, c); }

}  // namespace

Q_DECLARE_METATYPE(Wert)

class TstSqliteDeadline : public QObject {
    Q_OBJECT
private slots:
    void gleicheAntwort_data();
    void gleicheAntwort();
    void zufall();
    void endetMitLimit_data();
    void endetMitLimit();
};

void TstSqliteDeadline::gleicheAntwort_data()
{
    QTest::addColumn<QByteArray>("ausdruck");
    QTest::addColumn<QList<Wert>>("werte");
    auto fall = [](const char* name, const QByteArray& a, const QList<Wert>& w) { QTest::newRow(name) << a << w; };
    // LIKE: case only for ASCII, "_" one character (an umlaut too), escapes.
    fall("like fall", "?2 like ?1", {text("k%"), text("KÜCHE")});
    fall("like umlaut fall", "?2 like ?1", {text("kü%"), text("KÜCHE")});
    fall("like einer", "?2 like ?1", {text("K_che"), text("Küche")});
    fall("like escape", "?2 like ?1 escape '\\'", {text("100\\%"), text("100%")});
    fall("like escape stern", "?2 like ?1 escape '%'", {text("a%%b"), text("a%b")});
    fall("like escape einer", "?2 like ?1 escape '_'", {text("a__b%"), text("a_bc")});
    fall("like escape am ende", "?2 like ?1 escape '\\'", {text("a\\"), text("a")});
    fall("like escape nach prozent", "?2 like ?1 escape '\\'", {text("%\\"), text("ab")});
    fall("like escape zwei zeichen", "?2 like ?1 escape 'ab'", {text("a"), text("a")});
    fall("like escape leer", "?2 like ?1 escape ''", {text("a"), text("a")});
    fall("like escape null", "?2 like ?1 escape null", {text("a"), text("a")});
    fall("like prozent einer ende", "?2 like ?1", {text("%__"), text("a")});
    fall("like null", "?2 like ?1", {null(), text("a")});
    fall("like bytes", "?2 like ?1", {null(), bytes("a")});
    fall("like bytes muster", "?2 like ?1", {bytes("a"), text("a")});
    fall("like zahl", "?2 like ?1", {text("1%"), zahl(123)});
    fall("like gleit", "?2 like ?1", {text("%.5"), gleit(2.5)});
    fall("like nul im text", "?2 like ?1", {text("a"), text(QByteArray("a\0b", 3))});
    fall("like zu lang", "?2 like ?1", {text(viele('a', 50001)), text("a")});
    fall("like grenze", "?2 like ?1", {text(viele('a', 50000)), text(viele('a', 50000))});
    fall("like kaputtes utf8", "?2 like ?1", {text("%\xC3"), text("ab\xC3")});
    fall("like ffdf", "?2 like ?1", {text("\xEF\xBF\xBD"), text("\xED\xA0\x80")});
    fall("like viele prozent", "?2 like ?1", {text("%a%b%a%b%c"), text("ababababababc")});
    // GLOB: sets, ranges, "^", "]" first, "*" before a set.
    fall("glob menge", "?2 glob ?1", {text("K[aü]che"), text("Küche")});
    fall("glob bereich", "?2 glob ?1", {text("[a-c]*"), text("b")});
    fall("glob nicht", "?2 glob ?1", {text("[^a-c]*"), text("b")});
    fall("glob klammer zuerst", "?2 glob ?1", {text("[]x]"), text("]")});
    fall("glob minus am ende", "?2 glob ?1", {text("[a-]"), text("-")});
    fall("glob offen", "?2 glob ?1", {text("[abc"), text("a")});
    fall("glob stern menge", "?2 glob ?1", {text("*[0-9]x"), text("ab1x")});
    fall("glob stern menge zu", "?2 glob ?1", {text("*[0-9]x*y"), text("a1xb2xy")});
    fall("glob fall", "?2 glob ?1", {text("k*"), text("K")});
    fall("glob umlaut bereich", "?2 glob ?1", {text("[ä-ü]"), text("ö")});
    // instr: characters, bytes, mixed.
    fall("instr umlaut", "instr(?1, ?2)", {text("Küche Küche"), text("che")});
    fall("instr leer", "instr(?1, ?2)", {text("abc"), text("")});
    fall("instr bytes", "instr(?1, ?2)", {bytes("\xC3\xA4\xC3\xA4x"), bytes("x")});
    fall("instr gemischt", "instr(?1, ?2)", {bytes("\xC3\xA4x"), text("x")});
    fall("instr zahl", "instr(?1, ?2)", {zahl(12345), zahl(34)});
    fall("instr null", "instr(?1, ?2)", {text("a"), null()});
    fall("instr fortsetzung", "instr(?1, ?2)", {text("\xC3\xA4\xA4"), text("\xA4")});
    // replace: bytewise, empty pattern keeps the value and its type.
    fall("replace umlaut", "replace(?1, ?2, ?3)", {text("Küche"), text("ü"), text("ue")});
    fall("replace leer", "replace(?1, ?2, ?3)", {zahl(42), text(""), text("x")});
    fall("replace leer null", "replace(?1, ?2, ?3)", {text("a"), text(""), null()});
    fall("replace null", "replace(?1, ?2, ?3)", {text("a"), text("a"), null()});
    fall("replace nul", "replace(?1, ?2, ?3)", {text("a"), bytes(QByteArray("\0a", 2)), text("x")});
    fall("replace halbes zeichen", "replace(?1, ?2, ?3)", {text("ää"), text("\xA4\xC3"), text("-")});
    fall("replace zu lang", "replace(?1, ?2, ?3)", {text(viele('a', 1000)), text("a"), text(viele('b', 1100000))});
    fall("replace ganzer wert", "replace(?1, ?2, ?3)", {text(viele('a', 1000000)), text("b"), text("c")});
    fall("replace fast ganzer wert", "length(replace(?1, ?2, ?3))", {text(viele('a', 999999)), text("a"), text("")});
    // trim: the first character of the set that fits, up to a NUL.
    fall("trim umlaut", "trim(?1, ?2)", {text("äxä"), text("ä")});
    fall("trim halb", "ltrim(?1, ?2)", {text("\xC3\xA4x"), text("\xC3")});
    fall("trim vorrang", "rtrim(?1, ?2)", {text("x\xC3\xA4"), text("\xA4\xC3\xA4")});
    fall("trim nul", "trim(?1, ?2)", {text("aba"), text(QByteArray("b\0a", 3))});
    fall("trim leer", "trim(?1, ?2)", {zahl(5), text("")});
    fall("trim null", "trim(?1, ?2)", {text("a"), null()});
    fall("trim zahl", "rtrim(?1, ?2)", {gleit(1.5), text("5")});
    // json_patch: merged, removed by null, replaced by a patch that is no
    // object, refused when malformed, JSON to the function it goes to.
    fall("json_patch", "json_patch(?1, ?2)",
         {text("{\"a\":1,\"b\":{\"c\":\"Küche\"}}"), text("{\"b\":{\"d\":2},\"e\":[1]}")});
    fall("json_patch null", "json_patch(?1, ?2)", {text("{\"a\":1,\"b\":2}"), text("{\"a\":null,\"c\":{\"x\":null}}")});
    fall("json_patch keine objekte", "json_patch(?1, ?2)", {text("[1,2]"), text("3")});
    fall("json_patch kaputt", "json_patch(?1, ?2)", {text("{\"a\":"), text("{}")});
    fall("json_patch null wert", "json_patch(?1, ?2)", {null(), text("{}")});
    fall("json_patch zahl", "json_patch(?1, ?2)", {zahl(5), gleit(2.5)});
    fall("json_patch eingebettet", "json_object('p', json_patch(?1, ?2))", {text("{\"a\":1}"), text("{\"b\":2}")});
    fall("json_patch zu gross", "json_patch(?1, ?2)",
         {text("{\"a\":\"" + viele('x', 600000) + "\"}"), text("{\"b\":\"" + viele('y', 600000) + "\"}")});
    fall("trim viele zeichen", "trim(?1, ?2)", {text("a"), text(viele('b', 83334))});
    fall("trim noch nicht zu viele", "trim(?1, ?2)", {text("ab"), text(viele('b', 83333))});
}

void TstSqliteDeadline::gleicheAntwort()
{
    QFETCH(QByteArray, ausdruck);
    QFETCH(QList<Wert>, werte);
    const Handle eigen = oeffnen(false), begrenzt = oeffnen(true);
    // (The limit of a value as the free statement's connection has it.)
    for (sqlite3* h : {eigen.get(), begrenzt.get()}) sqlite3_limit(h, SQLITE_LIMIT_LENGTH, 1000000);
    QCOMPARE(antwort(begrenzt.get(), ausdruck, werte), antwort(eigen.get(), ausdruck, werte));
}

// Generated inputs, the same seed each run.
void TstSqliteDeadline::zufall()
{
    const Handle eigen = oeffnen(false), begrenzt = oeffnen(true);
    QRandomGenerator z(4711);
    const QList<QByteArray> ausdruecke = {"?2 like ?1", "?2 like ?1 escape ?3", "?2 glob ?1", "instr(?1, ?2)",
                                          "replace(?1, ?2, ?3)", "trim(?1, ?2)", "ltrim(?1, ?2)", "rtrim(?1, ?2)"};
    int verglichen = 0;
    for (int i = 0; i < 40000; ++i) {
        const QByteArray& a = ausdruecke.at(i % ausdruecke.size());
        QList<Wert> w{zufallsWert(z, 8), zufallsWert(z, 12), zufallsWert(z, 2)};
        if (a.contains("escape") && z.bounded(2)) w[2] = text(bausteine().at(int(z.bounded(bausteine().size()))));
        const QString soll = antwort(eigen.get(), a, w);
        const QString ist = antwort(begrenzt.get(), a, w);
        if (ist != soll) {
            QStringList args;
            for (const Wert& x : w) args << QString("%1:%2").arg(x.art).arg(QString::fromLatin1(x.bytes.toHex()));
            QFAIL(qPrintable(QString("%1 with %2: %3 instead of %4").arg(QString::fromLatin1(a), args.join(", "), ist, soll)));
        }
        ++verglichen;
    }
    QCOMPARE(verglichen, 40000);
}

// Inputs for which the engine's own form works for many seconds in one
// step: the statement ends with the limit.
void TstSqliteDeadline::endetMitLimit_data()
{
    QTest::addColumn<QByteArray>("ausdruck");
    QTest::addColumn<QList<Wert>>("werte");
    const QByteArray a2m = viele('a', 2000000);
    QTest::newRow("like") << QByteArray("?2 like ?1") << QList<Wert>{text("%" + viele('a', 49990) + "b"), text(a2m)};
    QTest::newRow("like escape") << QByteArray("?2 like ?1 escape '!'")
                                 << QList<Wert>{text("%" + viele('a', 49990) + "!%"), text(a2m)};
    QTest::newRow("glob") << QByteArray("?2 glob ?1") << QList<Wert>{text("*" + viele('a', 49990) + "b"), text(a2m)};
    QTest::newRow("glob menge") << QByteArray("?2 glob ?1") << QList<Wert>{text("*[a]" + viele('a', 40000) + "b"), text(a2m)};
    QTest::newRow("instr") << QByteArray("instr(?1, ?2)") << QList<Wert>{text(a2m), text(viele('a', 1000000) + "b")};
    QTest::newRow("replace") << QByteArray("length(replace(?1, ?2, 'x'))")
                             << QList<Wert>{text(a2m), text(viele('a', 1000000) + "b")};
    QTest::newRow("trim") << QByteArray("length(trim(?1, ?2))") << QList<Wert>{text(viele('a', 200000)), text(viele('b', 200000) + "a")};
    QTest::newRow("rtrim") << QByteArray("length(rtrim(?1, ?2))") << QList<Wert>{text(viele('a', 200000)), text(viele('b', 200000) + "a")};
    // A hundred json_patch calls in one row, each of two objects of 6,000
    // members.
    QByteArray ziel = "{", patch = "{", zeile;
    for (int i = 0; i < 6000; ++i) {
        ziel += QByteArray(i ? "," : "") + "\"a" + QByteArray::number(i) + "\":1";
        patch += QByteArray(i ? "," : "") + "\"b" + QByteArray::number(i) + "\":1";
    }
    for (int k = 0; k < 100; ++k)
        zeile += QByteArray(k ? " + " : "") + "length(json_patch(?1, substr(?2, 1, length(?2) + " + QByteArray::number(k) + ")))";
    QTest::newRow("json_patch in einer zeile") << zeile << QList<Wert>{text(ziel + "}"), text(patch + "}")};
}

void TstSqliteDeadline::endetMitLimit()
{
    QFETCH(QByteArray, ausdruck);
    QFETCH(QList<Wert>, werte);
    const Handle begrenzt = oeffnen(true);
    constexpr int limit = 500;
    data::SqliteDeadline frist(begrenzt.get(), limit);
    QElapsedTimer uhr;
    uhr.start();
    const QString a = antwort(begrenzt.get(), ausdruck, werte);
    const qint64 ms = uhr.elapsed();
    qInfo("ended after %lld ms", ms);
    QCOMPARE(a, QString("error %1: interrupted").arg(SQLITE_INTERRUPT));
    QVERIFY(frist.reached());
    QVERIFY2(ms < limit + 5000, qPrintable(QString::number(ms)));
}

QTEST_MAIN(TstSqliteDeadline)
#include "tst_sqlitedeadline.moc"
