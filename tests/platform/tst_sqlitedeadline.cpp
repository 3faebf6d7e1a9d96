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
    // art selects which of zahl, gleit or bytes antwort binds; the other fields keep their
    // defaults. A default Wert is Null, which is also what werte.value(0) yields for an empty list
    // in printfSoll.
    enum Art { Null, Zahl, Gleitkomma, Text, Bytes } art = Null;
    qint64 zahl = 0;
    double gleit = 0;
    QByteArray bytes;
};
// Each helper builds a Wert of one kind with the unused fields zeroed. text and bytes hold the
// same raw bytes and differ only in how antwort binds them.
Wert text(const QByteArray& b) { return {Wert::Text, 0, 0, b}; }
Wert bytes(const QByteArray& b) { return {Wert::Bytes, 0, 0, b}; }
Wert zahl(qint64 z) { return {Wert::Zahl, z, 0, {}}; }
Wert gleit(double d) { return {Wert::Gleitkomma, 0, d, {}}; }
Wert null() { return {}; }

using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// Opens a private in-memory database. With begrenzt, the handle is passed to
// data::sqliteBoundedFunctions, so the two handles of a test differ only there. The return code of
// sqlite3_open is not checked, and the Handle closes the connection when it leaves scope.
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
    // Prepares "select " followed by the expression, so the answer is the first column of the
    // first row. On failure the connection's message is returned and nothing is bound.
    if (sqlite3_prepare_v2(h, QByteArray("select " + ausdruck).constData(), -1, &st, nullptr) != SQLITE_OK)
        return "prepare: " + QString::fromUtf8(sqlite3_errmsg(h));
    // Placeholders are numbered from 1, so werte.at(i) goes to ?i+1. A placeholder with no Wert
    // stays unbound, which the engine reads as NULL.
    for (int i = 0; i < werte.size(); ++i) {
        const Wert& w = werte.at(i);
        switch (w.art) {
        case Wert::Null: sqlite3_bind_null(st, i + 1); break;
        case Wert::Zahl: sqlite3_bind_int64(st, i + 1, w.zahl); break;
        case Wert::Gleitkomma: sqlite3_bind_double(st, i + 1, w.gleit); break;
        // SQLITE_TRANSIENT makes the engine copy the bytes. The explicit size keeps a NUL inside
        // the value instead of ending the value there.
        case Wert::Text: sqlite3_bind_text(st, i + 1, w.bytes.constData(), int(w.bytes.size()), SQLITE_TRANSIENT); break;
        case Wert::Bytes: sqlite3_bind_blob(st, i + 1, w.bytes.constData(), int(w.bytes.size()), SQLITE_TRANSIENT); break;
        }
    }
    QString out;
    // Only one step is taken, so any later row is ignored. Anything other than SQLITE_ROW,
    // SQLITE_DONE included, is reported with its code and the connection's message.
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_NULL: out = "null"; break;
        case SQLITE_INTEGER: out = "int " + QString::number(sqlite3_column_int64(st, 0)); break;
        // Seventeen significant digits tell any two different doubles apart, so a float that
        // differs only in its last bit makes the comparison fail.
        case SQLITE_FLOAT: out = "float " + QString::number(sqlite3_column_double(st, 0), 'g', 17); break;
        case SQLITE_BLOB: {
            const void* b = sqlite3_column_blob(st, 0);
            // Blob and text are written as hex so that NULs and broken UTF-8 compare byte for
            // byte. The prefix keeps a blob and a text with the same bytes apart.
            out = "blob " + QByteArray(static_cast<const char*>(b), sqlite3_column_bytes(st, 0)).toHex();
            break;
        }
        // Reached for SQLITE_TEXT, the only column type not handled above.
        default: {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out = "text " + QByteArray(t, sqlite3_column_bytes(st, 0)).toHex();
        }
        }
    } else {
        out = QString("error %1: %2").arg(rc).arg(QString::fromUtf8(sqlite3_errmsg(h)));
    }
    // Finalised whether the step gave a row or an error; only a failed prepare returns earlier.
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
    // Draws a count from 0 to hoechstens inclusive, then that many pieces, so length is counted in
    // pieces rather than bytes. With hoechstens 8 the text may be empty or hold up to eight
    // pieces, and a piece may be several bytes long.
    const int n = int(z.bounded(hoechstens + 1));
    for (int i = 0; i < n; ++i) t += bausteine().at(int(z.bounded(bausteine().size())));
    return t;
}

Wert zufallsWert(QRandomGenerator& z, int hoechstens)
{
    // Of twenty equal outcomes, one gives NULL, one an integer from -100 to 99, one a multiple of
    // 1/8 from 0 to 124.875, and one bytes. The remaining sixteen give text, so four in five
    // arguments are text.
    const quint32 art = z.bounded(20);
    if (art == 0) return null();
    if (art == 1) return zahl(qint64(z.bounded(200)) - 100);
    if (art == 2) return gleit(double(z.bounded(1000)) / 8);
    if (art == 3) return bytes(zufallsText(z, hoechstens));
    return text(zufallsText(z, hoechstens));
}

// n copies of c, used for inputs at or near a length bound.
QByteArray viele(char c, int n) { return QByteArray(n, c); }

// The engine's own printf, where a value longer than the bound is its error:
// the engine's own form gives NULL there, also for one that begins with a
// letter, which an empty answer never is.
QString printfSoll(sqlite3* eigen, const QByteArray& ausdruck, const QList<Wert>& werte)
{
    const QString soll = antwort(eigen, ausdruck, werte);
    // An answer other than NULL is taken as it is. So is NULL when the format argument itself is
    // NULL, since that NULL says nothing about length.
    if (soll != "null" || werte.value(0).art == Wert::Null) return soll;
    QByteArray mitBuchstabe = ausdruck;
    // For "printf(?1, ?2, ?3, ?4)" this gives "printf('X' || ?1, ?2, ?3, ?4)", so the result
    // begins with X and an empty answer can no longer appear as NULL. Every expression passed here
    // contains "(?1". Without it nothing would change, and a NULL would be read as an overflow.
    mitBuchstabe.replace("(?1", "('X' || ?1");
    // Non-NULL with the letter means the first NULL came from an empty result, which stays as the
    // engine gave it. Still NULL means the value was too long, so the bounded form is expected to
    // give SQLITE_TOOBIG.
    if (antwort(eigen, mitBuchstabe, werte) != "null") return soll;
    return QString("error %1: string or blob too big").arg(SQLITE_TOOBIG);
}

// Every row of a statement, each as antwort gives its first column, or the
// error at the end.
QStringList zeilen(sqlite3* h, const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    // A failed prepare yields a list of one entry holding the message.
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return {"prepare: " + QString::fromUtf8(sqlite3_errmsg(h))};
    QStringList out;
    int rc;
    // Steps until no more rows come. Each row is written as its column type number and the hex of
    // its text, or as "null" when sqlite3_column_text gives a null pointer.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out << (t ? QString::number(sqlite3_column_type(st, 0)) + " " + QByteArray(t, sqlite3_column_bytes(st, 0)).toHex()
                  : QString("null"));
    }
    // An error after some rows is appended after them, so the rows that came first stay visible;
    // jsonGruppeZuGross reads only this last entry.
    if (rc != SQLITE_DONE) out << QString("error %1: %2").arg(rc).arg(QString::fromUtf8(sqlite3_errmsg(h)));
    sqlite3_finalize(st);
    return out;
}

}  // namespace

// Lets Wert, and with it QList<Wert>, serve as a column type of the data-driven rows.
Q_DECLARE_METATYPE(Wert)

class TstSqliteDeadline : public QObject {
    Q_OBJECT
private slots:
    // Each slot with a _data partner runs once for every row that partner adds.
    void gleicheAntwort_data();
    void gleicheAntwort();
    void zufall();
    void endetMitLimit_data();
    void endetMitLimit();
    void printfWieEngine_data();
    void printfWieEngine();
    void printfZufall();
    void printfSofort_data();
    void printfSofort();
    void jsonGruppen_data();
    void jsonGruppen();
    void jsonGruppeZuGross_data();
    void jsonGruppeZuGross();
};

void TstSqliteDeadline::gleicheAntwort_data()
{
    QTest::addColumn<QByteArray>("ausdruck");
    QTest::addColumn<QList<Wert>>("werte");
    // Adds one row of an expression and its arguments; the first Wert binds to ?1.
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
    // An escape of two characters, an empty escape and a NULL escape must each give whatever
    // answer or error the engine's own form gives.
    fall("like escape zwei zeichen", "?2 like ?1 escape 'ab'", {text("a"), text("a")});
    fall("like escape leer", "?2 like ?1 escape ''", {text("a"), text("a")});
    fall("like escape null", "?2 like ?1 escape null", {text("a"), text("a")});
    fall("like prozent einer ende", "?2 like ?1", {text("%__"), text("a")});
    fall("like null", "?2 like ?1", {null(), text("a")});
    fall("like bytes", "?2 like ?1", {null(), bytes("a")});
    fall("like bytes muster", "?2 like ?1", {bytes("a"), text("a")});
    // LIKE on an integer or a float matches against its text form: 123 against "1%", 2.5 against
    // "%.5".
    fall("like zahl", "?2 like ?1", {text("1%"), zahl(123)});
    fall("like gleit", "?2 like ?1", {text("%.5"), gleit(2.5)});
    fall("like nul im text", "?2 like ?1", {text("a"), text(QByteArray("a\0b", 3))});
    // A pattern of 50,001 bytes, one past 50,000, the engine's default bound on a LIKE pattern.
    // The next row sits exactly at it, so both sides of that bound must answer as the engine does.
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
    // An empty pattern with a NULL replacement, and a match with a NULL replacement, decide which
    // of the two arguments is checked first; that order must match the engine's.
    fall("replace leer null", "replace(?1, ?2, ?3)", {text("a"), text(""), null()});
    fall("replace null", "replace(?1, ?2, ?3)", {text("a"), text("a"), null()});
    fall("replace nul", "replace(?1, ?2, ?3)", {text("a"), bytes(QByteArray("\0a", 2)), text("x")});
    fall("replace halbes zeichen", "replace(?1, ?2, ?3)", {text("ää"), text("\xA4\xC3"), text("-")});
    // 1,000 matches each replaced by 1,100,000 bytes would make 1,100,000,000 bytes. Even one
    // replacement passes the 1,000,000 limit set in gleicheAntwort, so both forms must give the
    // same error.
    fall("replace zu lang", "replace(?1, ?2, ?3)", {text(viele('a', 1000)), text("a"), text(viele('b', 1100000))});
    // A value of exactly 1,000,000 bytes, the limit set in gleicheAntwort, with no match must come
    // back whole.
    fall("replace ganzer wert", "replace(?1, ?2, ?3)", {text(viele('a', 1000000)), text("b"), text("c")});
    // Removing each of the 999,999 matches leaves an empty text, so the answer is the integer 0.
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
    // Each object holds a 600,000-byte string. The merged object is therefore over 1,200,000
    // bytes, past the 1,000,000 limit.
    fall("json_patch zu gross", "json_patch(?1, ?2)",
         {text("{\"a\":\"" + viele('x', 600000) + "\"}"), text("{\"b\":\"" + viele('y', 600000) + "\"}")});
    // The two sets differ by one character in length, 83,334 against 83,333, under the same limit.
    // Whatever the engine's form gives on each side of that step, the bounded one must give too.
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
    // Compares the whole strings: type and value in hex, or error code and message.
    QCOMPARE(antwort(begrenzt.get(), ausdruck, werte), antwort(eigen.get(), ausdruck, werte));
}

// Generated inputs, the same seed each run.
void TstSqliteDeadline::zufall()
{
    const Handle eigen = oeffnen(false), begrenzt = oeffnen(true);
    // The fixed seed 4711 gives the same 40,000 cases every run, so a failure repeats.
    QRandomGenerator z(4711);
    const QList<QByteArray> ausdruecke = {"?2 like ?1", "?2 like ?1 escape ?3", "?2 glob ?1", "instr(?1, ?2)",
                                          "replace(?1, ?2, ?3)", "trim(?1, ?2)", "ltrim(?1, ?2)", "rtrim(?1, ?2)"};
    int verglichen = 0;
    for (int i = 0; i < 40000; ++i) {
        // i modulo eight cycles through the expressions evenly, 5,000 cases each.
        const QByteArray& a = ausdruecke.at(i % ausdruecke.size());
        // The third argument has at most two pieces. Expressions without ?3 leave it bound but
        // unread.
        QList<Wert> w{zufallsWert(z, 8), zufallsWert(z, 12), zufallsWert(z, 2)};
        // In half the ESCAPE cases, ?3 becomes exactly one piece so the escape is usable more
        // often. The other half keeps escapes of zero, one or two pieces and any kind.
        if (a.contains("escape") && z.bounded(2)) w[2] = text(bausteine().at(int(z.bounded(bausteine().size()))));
        const QString soll = antwort(eigen.get(), a, w);
        const QString ist = antwort(begrenzt.get(), a, w);
        if (ist != soll) {
            QStringList args;
            // The failure message lists each argument as its kind number and hex bytes, enough to
            // rebuild the case.
            for (const Wert& x : w) args << QString("%1:%2").arg(x.art).arg(QString::fromLatin1(x.bytes.toHex()));
            QFAIL(qPrintable(QString("%1 with %2: %3 instead of %4").arg(QString::fromLatin1(a), args.join(", "), ist, soll)));
        }
        ++verglichen;
    }
    // QFAIL leaves the function, so this confirms that the loop ran through every case.
    QCOMPARE(verglichen, 40000);
}

// Inputs for which the engine's own form works for many seconds in one
// step: the statement ends with the limit.
void TstSqliteDeadline::endetMitLimit_data()
{
    QTest::addColumn<QByteArray>("ausdruck");
    QTest::addColumn<QList<Wert>>("werte");
    const QByteArray a2m = viele('a', 2000000);
    // The pattern of 49,992 bytes stays under the 50,000-byte pattern bound. It can never match,
    // since the text has no b. A search that retries it from each of 2,000,000 positions against
    // up to 49,990 characters makes about 10^11 comparisons.
    QTest::newRow("like") << QByteArray("?2 like ?1") << QList<Wert>{text("%" + viele('a', 49990) + "b"), text(a2m)};
    QTest::newRow("like escape") << QByteArray("?2 like ?1 escape '!'")
                                 << QList<Wert>{text("%" + viele('a', 49990) + "!%"), text(a2m)};
    QTest::newRow("glob") << QByteArray("?2 glob ?1") << QList<Wert>{text("*" + viele('a', 49990) + "b"), text(a2m)};
    QTest::newRow("glob menge") << QByteArray("?2 glob ?1") << QList<Wert>{text("*[a]" + viele('a', 40000) + "b"), text(a2m)};
    // The needle of 1,000,001 bytes ends in b, which a haystack of two million a never holds.
    QTest::newRow("instr") << QByteArray("instr(?1, ?2)") << QList<Wert>{text(a2m), text(viele('a', 1000000) + "b")};
    QTest::newRow("replace") << QByteArray("length(replace(?1, ?2, 'x'))")
                             << QList<Wert>{text(a2m), text(viele('a', 1000000) + "b")};
    // 'a' is the last of the 200,001 characters in the set, and every one of the text's 200,000
    // characters is 'a'.
    QTest::newRow("trim") << QByteArray("length(trim(?1, ?2))") << QList<Wert>{text(viele('a', 200000)), text(viele('b', 200000) + "a")};
    QTest::newRow("rtrim") << QByteArray("length(rtrim(?1, ?2))") << QList<Wert>{text(viele('a', 200000)), text(viele('b', 200000) + "a")};
    // A hundred json_patch calls in one row, each of two objects of 6,000
    // members.
    QByteArray ziel = "{", patch = "{", zeile;
    // Member names a0 to a5999 and b0 to b5999 never overlap, so each patch adds all 6,000 of its
    // members.
    for (int i = 0; i < 6000; ++i) {
        ziel += QByteArray(i ? "," : "") + "\"a" + QByteArray::number(i) + "\":1";
        patch += QByteArray(i ? "," : "") + "\"b" + QByteArray::number(i) + "\":1";
    }
    // substr with a length past the end returns all of ?2, so each of the 100 terms patches the
    // same objects while its text differs by k. For k = 0 the term is "length(json_patch(?1,
    // substr(?2, 1, length(?2) + 0)))", and the terms are joined with " + ".
    for (int k = 0; k < 100; ++k)
        zeile += QByteArray(k ? " + " : "") + "length(json_patch(?1, substr(?2, 1, length(?2) + " + QByteArray::number(k) + ")))";
    QTest::newRow("json_patch in einer zeile") << zeile << QList<Wert>{text(ziel + "}"), text(patch + "}")};
    // Fourteen thousand conversions of a number to 131,000 places, each
    // within the bound, its text short again.
    QTest::newRow("printf viele zahlen") << QByteArray("printf(?1)") << QList<Wert>{text(QByteArray("%.131000g").repeated(14500))};
}

void TstSqliteDeadline::endetMitLimit()
{
    QFETCH(QByteArray, ausdruck);
    QFETCH(QList<Wert>, werte);
    const Handle begrenzt = oeffnen(true);
    constexpr int limit = 500;
    // The 500 ms deadline is attached to the connection before the statement is prepared and stays
    // until the test ends.
    data::SqliteDeadline frist(begrenzt.get(), limit);
    QElapsedTimer uhr;
    uhr.start();
    const QString a = antwort(begrenzt.get(), ausdruck, werte);
    const qint64 ms = uhr.elapsed();
    qInfo("ended after %lld ms", ms);
    // The answer must be the engine's interrupted error rather than any row.
    QCOMPARE(a, QString("error %1: interrupted").arg(SQLITE_INTERRUPT));
    QVERIFY(frist.reached());
    // Leaves 5,000 ms of slack past the limit for a slow machine.
    QVERIFY2(ms < limit + 5000, qPrintable(QString::number(ms)));
}

// printf and format give the engine's own answers within the bound, and its
// error where the engine's own form gives NULL for a value too long.
void TstSqliteDeadline::printfWieEngine_data()
{
    QTest::addColumn<QByteArray>("ausdruck");
    QTest::addColumn<QList<Wert>>("werte");
    // Every row uses four placeholders whatever it binds; any left unbound read as NULL.
    const QByteArray p = "printf(?1, ?2, ?3, ?4)";
    auto fall = [&](const char* name, const QList<Wert>& w) { QTest::newRow(name) << p << w; };
    fall("zahl", {text("%d"), zahl(42)});
    fall("breite genauigkeit text", {text("%5.3s|%-6s|"), text("abcdef"), text("Küche")});
    fall("stern breite negativ", {text("[%*d]"), zahl(-5), zahl(3)});
    fall("stern beide", {text("[%*.*f]"), zahl(12), zahl(3), gleit(3.14159)});
    // 4,294,967,301 is 2^32 + 5, so a width read from only the low 32 bits differs from one read
    // whole.
    fall("stern 32 bit", {text("[%*d]"), zahl(4294967301LL), zahl(3)});
    // -2,147,483,648 is the smallest 32-bit integer, and its negation does not fit in 32 bits.
    fall("stern kleinste", {text("[%-*d]"), zahl(-2147483648LL), zahl(3)});
    fall("genauigkeit negativ", {text("[%.*s]"), zahl(-3), text("abcdef")});
    // Under the 131,072 bound set in printfWieEngine, this row and the three after it put the
    // output length one under the bound and exactly at it.
    fall("zeichen bis eins vor grenze", {text("%.*c"), zahl(131071), text("x")});
    fall("zeichen an der grenze", {text("%.*c"), zahl(131072), text("x")});
    fall("breite bis eins vor grenze", {text("%131071c"), text("x")});
    fall("breite an der grenze", {text("%131072c"), text("x")});
    fall("ziffern puffer passt", {text("%.*d"), zahl(131062), zahl(3)});
    fall("ziffern puffer zu gross", {text("%.*d"), zahl(131063), zahl(3)});
    fall("gleitkomma puffer passt", {text("%.*f"), zahl(131050), gleit(1.5)});
    fall("gleitkomma puffer zu gross", {text("%.*f"), zahl(131060), gleit(1.5)});
    // 1e308 * 10 overflows a double to infinity.
    fall("unendlich", {text("%.*g"), zahl(300000), gleit(1e308 * 10)});
    fall("genauigkeit zu gross", {text("%.*g"), zahl(300000), gleit(0.5)});
    fall("leerer text", {text("%s"), text("")});
    fall("groesse", {text("%n")});
    fall("unbekannt zuerst", {text("%5-d"), zahl(3)});
    fall("unbekannt danach", {text("a%5-dbc"), zahl(3)});
    fall("prozent am ende", {text("%")});
    fall("prozent", {text("100%% %5%|")});
    fall("intern", {text("%T")});
    fall("zeichen leer", {text("%.3c"), text("")});
    fall("zeichen umlaut", {text("%.3c|%c"), text("äb"), text("\xF0\x9F\x98\x80")});
    fall("zeichen breite", {text("[%5.3c][%-5.2c]"), text("a"), text("b")});
    fall("ausrufezeichen", {text("%!.3s|%!5s|"), text("äöüx"), text("ä")});
    fall("tausender", {text("%,d %,d"), zahl(1234567), zahl(-1000)});
    fall("maskiert", {text("%q|%Q|%Q|%w"), text("it's"), text("a'b"), null(), text("a\"b")});
    fall("lang", {text("%lld %llx %lx %lu"), zahl(-5), zahl(255), zahl(255), zahl(-1)});
    fall("ordnungszahl", {text("%r %r %r %r"), zahl(1), zahl(2), zahl(13), zahl(22)});
    fall("zeiger", {text("%p"), zahl(255)});
    fall("gleitkomma formen", {text("%e %E %g %G %#g %!.20e"), gleit(1234.5), gleit(-0.000012), gleit(100000), gleit(1e21)});
    fall("fehlende argumente", {text("%d %s %f %c|")});
    fall("leer", {text("")});
    fall("null", {null(), zahl(1)});
    // The format holds a NUL after the first %d; its stated size of 6 bytes keeps the NUL in the
    // bound text.
    fall("nul im format", {text(QByteArray("a%d\0%d", 6)), zahl(1), zahl(2)});
    fall("format als zahl", {zahl(123)});
    fall("format als bytes", {bytes("%d"), zahl(7)});
    fall("bytes als argument", {text("%s|%d"), bytes("a\xC3"), bytes("12")});
    fall("nullen auffuellen", {text("%08.3f|%+05d|% d|%#x|%#o"), gleit(-3.5), zahl(7), zahl(7), zahl(255), zahl(8)});
    fall("flags nach breite", {text("%5 d|%-05d|%0-5d"), zahl(1), zahl(2), zahl(3)});
    fall("l nach genauigkeit", {text("%.3ld|%5.2lf|%*lld"), zahl(7), gleit(2.5), zahl(4), zahl(9)});
    // 200 conversions but only three arguments, so most conversions read a missing argument.
    fall("viele umwandlungen", {text(QByteArray("%d,").repeated(200)), zahl(1), zahl(2), zahl(3)});
    QTest::newRow("format") << QByteArray("format(?1, ?2, ?3)") << QList<Wert>{text("%s=%d"), text("a"), zahl(5)};
    QTest::newRow("format zu lang") << QByteArray("format(?1, ?2, ?3)")
                                    << QList<Wert>{text("%.*c"), zahl(200000), text("a")};
    // Two runs of 70,000 make 140,000 characters, past the 131,072 bound, though each run alone
    // stays under it.
    QTest::newRow("summe zu lang") << p << QList<Wert>{text("%.*c%.*c"), zahl(70000), text("a"), zahl(70000)};
}

void TstSqliteDeadline::printfWieEngine()
{
    QFETCH(QByteArray, ausdruck);
    QFETCH(QList<Wert>, werte);
    const Handle eigen = oeffnen(false), begrenzt = oeffnen(true);
    // (The bound on a value of the free statement's connection.)
    for (sqlite3* h : {eigen.get(), begrenzt.get()}) sqlite3_limit(h, SQLITE_LIMIT_LENGTH, 131072);
    // The expectation comes from printfSoll, so where the engine's own form gives NULL for a long
    // value, the bounded one must give SQLITE_TOOBIG.
    QCOMPARE(antwort(begrenzt.get(), ausdruck, werte), printfSoll(eigen.get(), ausdruck, werte));
}

// Generated formats of every part the engine reads, with arguments of every
// kind, under a small bound so that many pass it.
void TstSqliteDeadline::printfZufall()
{
    const Handle eigen = oeffnen(false), begrenzt = oeffnen(true);
    // A bound of 400 lets pieces such as 399 and 400 fall on both sides of it.
    for (sqlite3* h : {eigen.get(), begrenzt.get()}) sqlite3_limit(h, SQLITE_LIMIT_LENGTH, 400);
    // Repeated entries weight the draw: "%" is four of the 50 entries, and "*" and "." two each.
    static const QList<QByteArray> teile = {"%", "%", "%", "%", "a", "ä", " ", ",", "-", "+", "#", "!", "0", "1", "2",
                                            "9", "99", "200", "399", "400", "*", "*", ".", ".", "l", "ll", "d", "s", "g", "z",
                                            "q", "Q", "w", "c", "o", "u", "x", "X", "f", "e", "E", "G", "i", "n", "p",
                                            "r", "T", "S", "y", "%%"};
    QRandomGenerator z(815);
    auto argument = [&]() -> Wert {
        // Of eight equal cases, three give text; NULL, a small integer, a large integer, a float
        // and bytes get one case each.
        switch (z.bounded(8)) {
        case 0: return null();
        case 1: return zahl(qint64(z.bounded(900)) - 450);
        // Either the largest 32-bit integer or 2^32 plus 0 to 499, values whose low 32 bits differ
        // from the whole.
        case 2: return zahl(z.bounded(2) ? 2147483647LL : 4294967296LL + z.bounded(500));
        // A seventh of an integer from -100,000 to 99,999, so most values have long fractions.
        case 3: return gleit(double(qint64(z.bounded(200000)) - 100000) / 7);
        case 4: return bytes(zufallsText(z, 6));
        default: return text(zufallsText(z, 30));
        }
    };
    QMap<QString, int> arten;
    for (int i = 0; i < 60000; ++i) {
        QByteArray f;
        // bounded(1, 16) gives 1 to 15 pieces per format.
        const int n = int(z.bounded(1, 16));
        for (int k = 0; k < n; ++k) f += teile.at(int(z.bounded(teile.size())));
        const QList<Wert> w{text(f), argument(), argument(), argument(), argument()};
        const QByteArray a = "printf(?1, ?2, ?3, ?4, ?5)";
        const QString soll = printfSoll(eigen.get(), a, w);
        const QString ist = antwort(begrenzt.get(), a, w);
        // Counts answers by their first five characters, so "error" and "null" each get their own
        // key.
        ++arten[soll.left(5)];
        if (ist != soll) {
            QStringList args;
            for (const Wert& x : w) args << QString("%1:%2:%3:%4").arg(x.art).arg(x.zahl).arg(x.gleit).arg(QString::fromLatin1(x.bytes.toHex()));
            QFAIL(qPrintable(QString("%1 with %2: %3 instead of %4").arg(QString::fromLatin1(f), args.join(", "), ist.left(200), soll.left(200))));
        }
    }
    // (Past the bound and NULL as the engine's own both among them.)
    QVERIFY2(arten.value("error") > 500 && arten.value("null") > 500, qPrintable(QString::number(arten.value("error"))));
}

// A width or precision past the bound is refused at once, where the
// engine's own form works for seconds in one step before it gives NULL.
void TstSqliteDeadline::printfSofort_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QList<Wert>>("werte");
    // 2,147,483,647 is the largest 32-bit integer.
    QTest::newRow("zeichen wie gemeldet") << QByteArray("%.*c") << QList<Wert>{zahl(2147483647), text("a")};
    QTest::newRow("zehn spalten zeichen") << QByteArray("%.*c").repeated(10) << QList<Wert>{zahl(2147483647), text("a")};
    // "%.13100c" is eight bytes, so 14,000 copies make a 112,000-byte format. Each conversion
    // stays under 131,072, but together they ask for 183,400,000 characters.
    QTest::newRow("viele kleine") << QByteArray("%.13100c").repeated(14000) << QList<Wert>{text("a")};
    QTest::newRow("breite") << QByteArray("%2147483647d") << QList<Wert>{zahl(1)};
}

void TstSqliteDeadline::printfSofort()
{
    QFETCH(QByteArray, format);
    QFETCH(QList<Wert>, werte);
    const Handle begrenzt = oeffnen(true);
    sqlite3_limit(begrenzt.get(), SQLITE_LIMIT_LENGTH, 131072);
    // A deadline of 60,000 ms lies far beyond the 100 ms check, so only an immediate refusal
    // passes, not an interrupt.
    data::SqliteDeadline frist(begrenzt.get(), 60000);
    QElapsedTimer uhr;
    uhr.start();
    // The format goes to ?1 and the row's values follow; a row with a single value leaves ?3 NULL.
    const QString a = antwort(begrenzt.get(), "length(printf(?1, ?2, ?3))", QList<Wert>{text(format)} + werte);
    const qint64 ms = uhr.elapsed();
    qInfo("answered after %lld ms", ms);
    QCOMPARE(a, QString("error %1: string or blob too big").arg(SQLITE_TOOBIG));
    QVERIFY2(ms < 100, qPrintable(QString::number(ms)));
}

// json_group_array and json_group_object build the engine's own text, as
// aggregates and as window functions (whose first member leaves again).
void TstSqliteDeadline::jsonGruppen_data()
{
    QTest::addColumn<QByteArray>("sql");
    // Eight rows mixing integers, floats, NULL, text with quotes, backslashes and brackets, JSON
    // values, control characters and a text that opens a quote and a bracket. Each element must be
    // quoted or passed through as the engine does.
    const QByteArray werte =
        "(values (1, 'a', 1), (2, 'b,c', 2.5), (3, null, 'Küche \"x\" \\\\ [y] {z}'), (4, 7, null), "
        "(5, 'j', json('[1,{\"a\":\"b,c\"}]')), (6, '', char(0, 1, 8, 9, 10, 12, 13, 31, 127)), "
        "(7, 2.5, json_object('k', json_array(1, 2)) -> '$.k'), (8, 'z', '\"[')) as t(n, k, v)";
    QTest::newRow("array") << "select json_group_array(v) from " + werte;
    QTest::newRow("object") << "select json_group_object(k, v) from " + werte;
    QTest::newRow("array fenster") << "select json_group_array(v) over (order by n rows between 2 preceding and current row) from " + werte;
    QTest::newRow("object fenster") << "select json_group_object(k, v) over (order by n rows between 1 preceding and 1 following) from " + werte;
    // With n from 1 to 8, the frame three to four rows ahead is empty for the last three rows.
    QTest::newRow("fenster leer") << "select json_group_array(v) over (order by n rows between 3 following and 4 following) from " + werte;
    QTest::newRow("gruppen") << "select json_group_array(n) from " + werte + " group by n % 3";
    // "where 0" yields no rows, yet an aggregate without group by still returns one row.
    QTest::newRow("keine zeile") << QByteArray("select json_group_array(1), json_group_object('a', 1) from (select 1 where 0)");
    QTest::newRow("als json weiter") << "select json_object('x', json_group_array(v), 'y', json_group_object(k, n)) from " + werte;
    QTest::newRow("bytes") << QByteArray("select json_group_array(v) from (values (1), (x'00')) as t(v)");
    QTest::newRow("bytes als name") << QByteArray("select json_group_object(k, 1) from (values (x'410042')) as t(k)");
    // Each of the 100 strings of 1,300 x is 1,302 bytes once quoted. With 99 commas and two
    // brackets the array is 130,301 bytes, just under 131,072.
    QTest::newRow("gross genug") << QByteArray("with recursive r(i) as (select 1 union all select i + 1 from r where i < 100) "
                                               "select length(json_group_array(printf('%.*c', 1300, 'x'))) from r");
}

void TstSqliteDeadline::jsonGruppen()
{
    QFETCH(QByteArray, sql);
    const Handle eigen = oeffnen(false), begrenzt = oeffnen(true);
    for (sqlite3* h : {eigen.get(), begrenzt.get()}) sqlite3_limit(h, SQLITE_LIMIT_LENGTH, 131072);
    const QStringList soll = zeilen(eigen.get(), sql);
    // Guards against two empty lists passing as equal.
    QVERIFY(!soll.isEmpty());
    QCOMPARE(zeilen(begrenzt.get(), sql), soll);
}

// A group whose text passes the bound stops there with the engine's error,
// also as a window function; the engine's own form collects all of it.
void TstSqliteDeadline::jsonGruppeZuGross_data()
{
    QTest::addColumn<QByteArray>("ausdruck");
    // Each element is 1,003 bytes with quotes and comma, so the array passes 131,072 after about
    // 131 of the 100,000 rows.
    QTest::newRow("array") << QByteArray("json_group_array(printf('%.*c', 1000, 'x'))");
    QTest::newRow("object") << QByteArray("json_group_object(i, printf('%.*c', 1000, 'x'))");
    QTest::newRow("array fenster") << QByteArray("json_group_array(printf('%.*c', 1000, 'x')) over ()");
    // In JSON text each such control character becomes six bytes, so 30,000 of them, 30,000 bytes
    // as a value, become 180,000 bytes within a single element.
    QTest::newRow("steuerzeichen") << QByteArray("json_group_array(printf('%.*c', 30000, char(1)))");
}

void TstSqliteDeadline::jsonGruppeZuGross()
{
    QFETCH(QByteArray, ausdruck);
    const Handle begrenzt = oeffnen(true);
    sqlite3_limit(begrenzt.get(), SQLITE_LIMIT_LENGTH, 131072);
    // (What the engine has taken from memory at its peak; 100 MB for the
    // whole text.)
    sqlite3_memory_highwater(1);
    const sqlite3_int64 vorher = sqlite3_memory_used();
    const QStringList z = zeilen(begrenzt.get(), "with recursive r(i) as (select 1 union all select i + 1 from r where i < 100000) "
                                                 "select length(" + ausdruck + ") from r");
    const double mb = double(sqlite3_memory_highwater(0) - vorher) / (1024 * 1024);
    qInfo("peak %.1f MB", mb);
    // The last entry is the error after any rows; an empty list yields an empty string and fails.
    QCOMPARE(z.value(z.size() - 1), QString("error %1: string or blob too big").arg(SQLITE_TOOBIG));
    // 8 MB stays far below the roughly 100 MB that collecting the whole text would take.
    QVERIFY2(mb < 8, qPrintable(QString::number(mb)));
}

// Builds the test program's main function, which runs every private slot of TstSqliteDeadline.
QTEST_MAIN(TstSqliteDeadline)
#include "tst_sqlitedeadline.moc"
