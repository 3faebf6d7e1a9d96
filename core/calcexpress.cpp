/*
 * Compiles a formula once into a postfix list of nodes and evaluates that list for given variable
 * values. setFormula and setVariables lower-case the text and reparse it with a recursive descent:
 * ausdruck handles sums, term handles products and a leading sign, faktor handles operands,
 * brackets, functions and powers, and exponent handles the right side of ^. These read tokens from
 * naechstes and append nodes through ausgeben, which also tracks the deepest operand stack.
 * Auswerten runs the nodes on a stack of that size, taking each variable's value by its position
 * in the variable list. Parse errors come back as CalcFehler::Syntax and arithmetic trouble as the
 * other kinds.
 */
#include "core/calcexpress.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// Bracket nesting beyond this is refused rather than risking the stack.
constexpr int kMaxVerschachtelung = 1000;

// These are the function codes kept in a node's funktion byte; funktionWert switches on them.
enum Funktion : std::uint8_t {
    FCos, FSin, FTg, FCtg, FAbs, FSgn, FSqrt, FLn, FExp, FArcsin, FArccos, FArctg, FArcctg,
    FSh, FCh, FTh, FCth, FHeaviside,
};

struct FunktionsName {
    const char16_t* name;
    Funktion funktion;
};

// Names are compared with the lower-cased formula, and sign and h are aliases. A word in this
// table is always read as a function, so a variable named, for example, h or ch can never be
// referenced.
constexpr FunktionsName kFunktionen[] = {
    {u"cos", FCos},       {u"sin", FSin},       {u"tg", FTg},           {u"ctg", FCtg},
    {u"abs", FAbs},       {u"sgn", FSgn},       {u"sign", FSgn},        {u"sqrt", FSqrt},
    {u"ln", FLn},         {u"exp", FExp},       {u"arcsin", FArcsin},   {u"arccos", FArccos},
    {u"arctg", FArctg},   {u"arcctg", FArcctg}, {u"sh", FSh},           {u"ch", FCh},
    {u"th", FTh},         {u"cth", FCth},       {u"heaviside", FHeaviside}, {u"h", FHeaviside},
};

// Digits and letters are ASCII only. A name starts with a letter or underscore and may go on with
// digits; an umlaut ends it.
inline bool istZiffer(QChar c) { return FormelZeichenKlasse(c) == FormelZeichen::Ziffer; }
inline bool istNamenAnfang(QChar c) {
    const FormelZeichen k = FormelZeichenKlasse(c);
    return k == FormelZeichen::Buchstabe || k == FormelZeichen::Unterstrich;
}
inline bool istNamenZeichen(QChar c) { return istNamenAnfang(c) || istZiffer(c); }

// Error kind of a non-finite result computed from finite operands.
inline CalcFehler fehlerVon(long double r) {
    return std::isnan(r) ? CalcFehler::UngueltigeOperation : CalcFehler::Ueberlauf;
}
// False for ±infinity and for NaN, since any comparison with NaN is false.
inline bool endlich(long double r) { return std::fabs(r) <= LDBL_MAX; }

// On a domain error or a non-finite result it returns 0 and sets `fehler`, which it never clears.
// ctg(0) and ln(0) report a division by zero; sqrt(-1), ln(-1) and arcsin(2) report an invalid
// operation. An unknown code gives 0.
long double funktionWert(std::uint8_t f, long double x, CalcFehler& fehler) {
    long double r = 0;
    switch (f) {
    case FCos: r = std::cos(x); break;
    case FSin: r = std::sin(x); break;
    case FTg: r = std::tan(x); break;
    case FCtg: {
        const long double t = std::tan(x);
        if (t == 0) {
            fehler = CalcFehler::DivisionDurchNull;
            return 0;
        }
        r = 1 / t;
        break;
    }
    case FAbs: r = std::fabs(x); break;
    case FSgn: r = x < 0 ? -1 : (x > 0 ? 1 : 0); break;
    case FSqrt:
        if (x < 0) {
            fehler = CalcFehler::UngueltigeOperation;
            return 0;
        }
        r = std::sqrt(x);
        break;
    case FLn:
        if (x < 0) {
            fehler = CalcFehler::UngueltigeOperation;
            return 0;
        }
        if (x == 0) {
            fehler = CalcFehler::DivisionDurchNull;
            return 0;
        }
        r = std::log(x);
        break;
    case FExp: r = std::exp(x); break;
    case FArcsin:
    case FArccos:
        if (std::fabs(x) > 1) {
            fehler = CalcFehler::UngueltigeOperation;
            return 0;
        }
        r = f == FArcsin ? std::asin(x) : std::acos(x);
        break;
    case FArctg: r = std::atan(x); break;
    case FArcctg: r = std::numbers::pi_v<long double> / 2 - std::atan(x); break;
    case FSh:
    case FCh:
    case FTh:
    case FCth: {
        // If either e^x or e^-x overflows, the result is Ueberlauf, so th(20000) fails although
        // its value is near 1.
        const long double a = std::exp(x);
        const long double b = std::exp(-x);
        if (!endlich(a) || !endlich(b)) {
            fehler = CalcFehler::Ueberlauf;
            return 0;
        }
        if (f == FSh)
            r = (a - b) / 2;
        else if (f == FCh)
            r = (a + b) / 2;
        else if (f == FTh)
            r = (a - b) / (a + b);
        else if (a - b == 0) {
            // cth(0): e^0 - e^-0 is 0.
            fehler = CalcFehler::DivisionDurchNull;
            return 0;
        } else
            r = (a + b) / (a - b);
        break;
    }
    case FHeaviside: r = x >= 0 ? 1 : 0; break;
    default: break;
    }
    // Catches results that overflow without a domain error, such as exp(20000).
    if (!endlich(r)) {
        fehler = fehlerVon(r);
        return 0;
    }
    return r;
}

// 0^0 and every other x^0 give 1, and 0 to a positive power gives 0. Whole exponents within the
// 32-bit range are multiplied out. Any other exponent takes exp(exp * ln basis), which needs a
// positive base: (-8)^0,5 is an invalid operation and 0^-0,5 a division by zero.
long double potenz(long double basis, long double exp, CalcFehler& fehler) {
    if (exp == 0)
        return 1;
    if (basis == 0 && exp > 0)
        return 0;
    if (exp == std::trunc(exp) && exp >= -2147483648.0L && exp <= 2147483647.0L) {
        // Whole exponent: repeated squaring, a negative exponent gives the reciprocal.
        const auto n = static_cast<std::int64_t>(exp);
        std::uint64_t rest = n < 0 ? static_cast<std::uint64_t>(-n) : static_cast<std::uint64_t>(n);
        long double r = 1;
        long double x = basis;
        bool ueberlauf = false;
        // 3^5, bits 101: r = 3 and x = 9, then x = 81, then r = 243. The loop stops before
        // squaring past the highest bit.
        while (rest) {
            if (rest & 1)
                r *= x;
            rest >>= 1;
            if (!rest)
                break;
            x *= x;
            if (!endlich(x)) {
                ueberlauf = true;  // a later bit multiplies r by it
                break;
            }
        }
        if (!endlich(r))
            ueberlauf = true;
        if (n > 0) {
            if (ueberlauf) {
                fehler = CalcFehler::Ueberlauf;
                return 0;
            }
            return r;
        }
        if (ueberlauf)
            return 0;  // the reciprocal of an overflow underflows to 0
        // r is 0 either because the base is 0 (0^-2, a division by zero) or because the powers
        // underflowed, and then the reciprocal would overflow.
        if (r == 0) {
            fehler = basis == 0 ? CalcFehler::DivisionDurchNull : CalcFehler::Ueberlauf;
            return 0;
        }
        return 1 / r;
    }
    if (basis < 0) {
        fehler = CalcFehler::UngueltigeOperation;
        return 0;
    }
    if (basis == 0) {  // here the exponent is negative
        fehler = CalcFehler::DivisionDurchNull;
        return 0;
    }
    const long double r = std::exp(exp * std::log(basis));
    if (!endlich(r)) {
        fehler = fehlerVon(r);
        return 0;
    }
    return r;
}

// The value of a number text ("-12.5e-3"; the comma already replaced).
// Up to 19 significant digits and a power of ten up to 27 are exact in
// extended precision, so one multiplication or division rounds correctly;
// everything else goes through the library's conversion.
long double zahlWert(const std::string& zahl, bool negativerExponent, bool& ueberlauf) {
    static constexpr long double kZehnHoch[] = {
        1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
        1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
    std::uint64_t mantisse = 0;
    int ziffern = 0;
    int zehner = 0;  // power of ten to apply
    bool negativ = false;
    bool bruch = false;
    std::size_t i = 0;
    if (i < zahl.size() && zahl[i] == '-') {
        negativ = true;
        ++i;
    }
    bool schnell = true;
    for (; i < zahl.size() && schnell; ++i) {
        const char c = zahl[i];
        if (c >= '0' && c <= '9') {
            // After the comma, leading zeros still shift the scale. "0.0125" ends with mantissa
            // 125 and zehner -4, giving 125 / 1e4.
            if (mantisse == 0 && c == '0') {
                if (bruch)
                    --zehner;
                continue;  // leading zeros count no digit
            }
            // A 20th significant digit could overflow the 64-bit mantissa, so the library
            // conversion takes over.
            if (++ziffern > 19) {
                schnell = false;
                break;
            }
            mantisse = mantisse * 10 + std::uint64_t(c - '0');
            if (bruch)
                --zehner;
        } else if (c == '.') {
            bruch = true;
        } else {  // 'e'
            ++i;
            bool minus = false;
            if (i < zahl.size() && (zahl[i] == '+' || zahl[i] == '-'))
                minus = zahl[i++] == '-';
            int e = 0;
            for (; i < zahl.size(); ++i) {
                // An exponent beyond 100,000 leaves the fast path, and stopping here keeps e from
                // overflowing int.
                if (e > 100000) {
                    schnell = false;
                    break;
                }
                e = e * 10 + (zahl[i] - '0');
            }
            zehner += minus ? -e : e;
            break;
        }
    }
    // Zero with any exponent, such as "0e99999", is 0 without a conversion.
    if (schnell && mantisse == 0)
        return 0;
    if (schnell && zehner >= -27 && zehner <= 27) {
        long double wert = static_cast<long double>(mantisse);
        wert = zehner >= 0 ? wert * kZehnHoch[zehner] : wert / kZehnHoch[-zehner];
        return negativ ? -wert : wert;
    }
    long double wert = 0;
    // from_chars gets the whole text, sign included. Out of range means overflow or underflow, and
    // both give 0. Only a non-negative exponent sets the flag, so 1e-99999 is simply 0 while
    // 1e99999 fails at evaluation.
    const auto [ende, ec] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), wert);
    (void)ende;
    if (ec == std::errc::result_out_of_range) {
        wert = 0;
        if (!negativerExponent)
            ueberlauf = true;  // reported when evaluated
    }
    return wert;
}

}  // namespace

// '.' belongs to the forbidden group, so decimals must use the comma. Any character not listed,
// tab included, is Sonstiges.
FormelZeichen FormelZeichenKlasse(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return FormelZeichen::Ziffer;
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) return FormelZeichen::Buchstabe;
    switch (u) {
    case u' ': return FormelZeichen::Leer;
    case u',': return FormelZeichen::Komma;
    case u'+': return FormelZeichen::Plus;
    case u'-': return FormelZeichen::Minus;
    case u'*': return FormelZeichen::Mal;
    case u'/': return FormelZeichen::Durch;
    case u'^': return FormelZeichen::Hoch;
    case u'(': return FormelZeichen::Auf;
    case u')': return FormelZeichen::Zu;
    case u'_': return FormelZeichen::Unterstrich;
    case u'\u00C4': case u'\u00D6': case u'\u00DC': case u'\u00E4': case u'\u00F6': case u'\u00FC':
        return FormelZeichen::Umlaut;
    case u'!': case u'"': case u'#': case u'$': case u'%': case u'&': case u'.':
    case u':': case u';': case u'<': case u'>': case u'?': case u'\u00A7':
        return FormelZeichen::Verboten;
    default: return FormelZeichen::Sonstiges;
    }
}

// Lower-cases A to Z only; umlauts and other letters stay as they are.
QString FormelKlein(const QString& text) {
    QString klein = text;
    for (QChar& c : klein)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z') c = QChar(char16_t(c.unicode() + (u'a' - u'A')));
    return klein;
}

// Keiner gives an empty string.
QString CalcFehlerText(CalcFehler fehler) {
    switch (fehler) {
    case CalcFehler::Keiner: return QString();
    case CalcFehler::Syntax: return QStringLiteral("Error in formula.");
    case CalcFehler::DivisionDurchNull: return QStringLiteral("Gleitkommadivision durch Null");
    case CalcFehler::UngueltigeOperation: return QStringLiteral("Ungültige Gleitkommaoperation");
    case CalcFehler::Ueberlauf: return QStringLiteral("Gleitkommaüberlauf");
    }
    return QString();
}

// Starting with "0" makes a new object valid, evaluating to 0.
TCalcExpress::TCalcExpress(QObject* owner) : QObject(owner) { setFormula(QStringLiteral("0")); }

// Both setters reparse, because variable names are bound to their positions in m_variables at
// parse time.
void TCalcExpress::setFormula(const QString& formula) {
    m_formula = FormelKlein(formula);
    parsen();
}

void TCalcExpress::setVariables(const QStringList& variables) {
    m_variables = variables;
    parsen();
}

// The nodes are kept only when no error occurred and every bracket closed: "(2" leaves m_klammern
// at 1 and "2)" at -1, and both are invalid. The stack gets at least one slot. m_text points into
// m_formula only during the parse.
void TCalcExpress::parsen() {
    m_knoten.clear();
    m_tiefe = 0;
    m_maxTiefe = 0;
    m_zahlUeberlauf = false;
    m_fehler = false;
    m_text = m_formula.constData();
    m_laenge = m_formula.size();
    m_pos = 0;
    m_klammern = 0;
    m_verschachtelung = 0;
    m_token = m_letztes = m_vorletztes = Token::Keins;

    ausdruck();

    m_gueltig = !m_fehler && m_klammern == 0;
    if (m_gueltig)
        m_stapel.resize(std::max(m_maxTiefe, 1));
    else
        m_knoten.clear();
    m_text = nullptr;
}

// Numbers and variables push one operand, negation and functions replace the top one, and binary
// operators and powers pop one. For a + b * c the depth runs 1, 2, 3, 2, 1, so the stack needs 3
// slots.
void TCalcExpress::ausgeben(Art art, std::uint8_t funktion, std::int32_t index, long double wert) {
    m_knoten.push_back(Knoten{art, funktion, index, wert});
    switch (art) {
    case Art::Zahl:
    case Art::Variable:
        if (++m_tiefe > m_maxTiefe)
            m_maxTiefe = m_tiefe;
        break;
    case Art::Negation:
    case Art::Funktion: break;
    default: --m_tiefe; break;
    }
}

// Sets m_token along with its value, function code or variable index, and shifts the two
// remembered kinds that the sign rules use. Only spaces are skipped.
void TCalcExpress::naechstes() {
    while (m_pos < m_laenge && FormelZeichenKlasse(m_text[m_pos]) == FormelZeichen::Leer)
        ++m_pos;
    if (m_pos >= m_laenge) {
        m_token = Token::Ende;  // position and remembered kinds stay
        return;
    }
    Token t = Token::Keins;
    switch (FormelZeichenKlasse(m_text[m_pos])) {
    case FormelZeichen::Auf: t = Token::Auf; break;
    case FormelZeichen::Zu: t = Token::Zu; break;
    case FormelZeichen::Plus: t = Token::Plus; break;
    case FormelZeichen::Mal: t = Token::Mal; break;
    case FormelZeichen::Durch: t = Token::Durch; break;
    case FormelZeichen::Hoch: t = Token::Hoch; break;
    case FormelZeichen::Minus:
        // So -2^2 reads the number -2 and gives 4. In 3*-2 a Minus token stands where an operand
        // must be, which is a syntax error.
        t = Token::Minus;
        // A minus glued to a number at the start of the formula or of a bracket is the number's sign.
        if (m_pos + 1 < m_laenge && istZiffer(m_text[m_pos + 1])
            && (m_letztes == Token::Keins || m_letztes == Token::Auf))
            t = Token::Zahl;
        break;
    case FormelZeichen::Ziffer: t = Token::Zahl; break;
    case FormelZeichen::Buchstabe:
    case FormelZeichen::Unterstrich: t = Token::Variable; break;
    default: break;  // outside the language
    }

    if (t == Token::Zahl) {
        // Digits, optionally a decimal comma with digits, optionally an exponent.
        std::string zahl;
        bool negativerExponent = false;
        if (FormelZeichenKlasse(m_text[m_pos]) == FormelZeichen::Minus) {
            zahl += '-';
            ++m_pos;
        }
        while (m_pos < m_laenge && istZiffer(m_text[m_pos]))
            zahl += char(m_text[m_pos++].unicode());
        // A comma must be followed by a digit, so "2," is a syntax error.
        if (m_pos < m_laenge && FormelZeichenKlasse(m_text[m_pos]) == FormelZeichen::Komma) {
            if (m_pos + 1 < m_laenge && istZiffer(m_text[m_pos + 1])) {
                zahl += '.';
                ++m_pos;
                while (m_pos < m_laenge && istZiffer(m_text[m_pos]))
                    zahl += char(m_text[m_pos++].unicode());
            } else {
                fehler();
            }
        }
        // After e an optional sign and at least one digit must follow, so "2e" and "2e+" are
        // errors. The position moves only over a complete exponent.
        if (!m_fehler && m_pos < m_laenge && (m_text[m_pos] == QLatin1Char('e') || m_text[m_pos] == QLatin1Char('E'))) {
            qsizetype q = m_pos + 1;
            char vorzeichen = 0;
            if (q < m_laenge && (m_text[q] == QLatin1Char('+') || m_text[q] == QLatin1Char('-')))
                vorzeichen = char(m_text[q++].unicode());
            if (q < m_laenge && istZiffer(m_text[q])) {
                zahl += 'e';
                if (vorzeichen)
                    zahl += vorzeichen;
                negativerExponent = vorzeichen == '-';
                while (q < m_laenge && istZiffer(m_text[q]))
                    zahl += char(m_text[q++].unicode());
                m_pos = q;
            } else {
                fehler();
            }
        }
        // An overflowing number is not a syntax error; m_zahlUeberlauf makes Auswerten report it.
        m_tokenWert = zahlWert(zahl, negativerExponent, m_zahlUeberlauf);
    } else if (t == Token::Variable) {
        const qsizetype anfang = m_pos;
        while (m_pos < m_laenge && istNamenZeichen(m_text[m_pos]))
            ++m_pos;
        const QStringView name(m_text + anfang, m_pos - anfang);
        // Function names are checked before variables. A name missing from m_variables keeps index
        // -1 and evaluates to 0 instead of failing. With duplicate variable names the first one
        // wins.
        for (const FunktionsName& f : kFunktionen) {
            if (name == QStringView(f.name)) {
                t = Token::Funktion;
                m_tokenFunktion = f.funktion;
                break;
            }
        }
        if (t == Token::Variable) {
            m_tokenIndex = -1;
            for (int i = 0; i < m_variables.size(); ++i) {
                if (name == FormelKlein(m_variables.at(i))) {
                    m_tokenIndex = i;
                    break;
                }
            }
        }
    } else if (t == Token::Keins) {
        fehler();  // a character outside the language
        m_token = Token::Ende;
        return;
    } else {
        // A single-character token only moves the position on.
        ++m_pos;
    }
    m_token = t;
    m_vorletztes = m_letztes;
    m_letztes = t;
}

// Each + or - is appended after both of its operands. ausdruck parses both the whole formula and
// the inside of a bracket, so on exit the token must be ')' (closing one bracket) or the end; "2
// 3" fails here.
void TCalcExpress::ausdruck() {
    // Each nested bracket or function call re-enters ausdruck. Past kMaxVerschachtelung levels the
    // parse stops with an error.
    if (++m_verschachtelung > kMaxVerschachtelung) {
        fehler();
        return;
    }
    term();
    while (!m_fehler && (m_token == Token::Plus || m_token == Token::Minus)) {
        const Art art = m_token == Token::Plus ? Art::Plus : Art::Minus;
        term();
        if (m_fehler)
            return;
        ausgeben(art);
    }
    if (m_fehler)
        return;
    if (m_token == Token::Zu)
        --m_klammern;
    else if (m_token != Token::Ende)
        fehler();
    --m_verschachtelung;
}

// A sign is allowed only at the start or right after '(', where m_vorletztes is Keins or Auf. A
// plus is dropped; a minus negates the whole term, so -a*b is -(a*b).
void TCalcExpress::term() {
    naechstes();
    if (m_fehler)
        return;
    bool negation = false;
    if (m_vorletztes == Token::Keins || m_vorletztes == Token::Auf) {
        if (m_token == Token::Minus) {
            negation = true;
            naechstes();
        } else if (m_token == Token::Plus) {
            naechstes();
        }
        if (m_fehler)
            return;
    }
    faktor();
    while (!m_fehler && (m_token == Token::Mal || m_token == Token::Durch)) {
        const Art art = m_token == Token::Mal ? Art::Mal : Art::Durch;
        naechstes();
        if (m_fehler)
            return;
        faktor();
        if (m_fehler)
            return;
        ausgeben(art);
    }
    if (!m_fehler && negation)
        ausgeben(Art::Negation);
}

// Powers bind left to right: 2^3^2 is (2^3)^2 = 64. A function name needs '(' next, so "sin 2" is
// an error.
void TCalcExpress::faktor() {
    switch (m_token) {
    case Token::Auf:
        ++m_klammern;
        ausdruck();
        if (m_fehler)
            return;
        // ausdruck stops on ')', so this steps past it.
        naechstes();
        break;
    case Token::Zahl:
        ausgeben(Art::Zahl, 0, 0, m_tokenWert);
        naechstes();
        break;
    case Token::Variable:
        ausgeben(Art::Variable, 0, m_tokenIndex);
        naechstes();
        break;
    case Token::Funktion: {
        const std::uint8_t funktion = m_tokenFunktion;
        naechstes();
        if (m_fehler || m_token != Token::Auf) {
            fehler();
            return;
        }
        ++m_klammern;
        ausdruck();
        if (m_fehler)
            return;
        ausgeben(Art::Funktion, funktion);
        naechstes();
        break;
    }
    default:
        fehler();
        return;
    }
    while (!m_fehler && m_token == Token::Hoch) {
        exponent();
        if (m_fehler)
            return;
        ausgeben(Art::Potenz);
    }
}

// A negative exponent needs brackets. 2^(-1) is 0,5 because a minus is a number's sign right after
// '(', while 2^-1 and 2^(a+1) are errors.
void TCalcExpress::exponent() {
    // A number or variable, bare or in brackets; nothing else.
    naechstes();
    const bool klammer = m_token == Token::Auf;
    if (klammer) {
        ++m_klammern;
        naechstes();
    }
    if (m_fehler)
        return;
    if (m_token == Token::Zahl)
        ausgeben(Art::Zahl, 0, 0, m_tokenWert);
    else if (m_token == Token::Variable)
        ausgeben(Art::Variable, 0, m_tokenIndex);
    else {
        fehler();
        return;
    }
    naechstes();
    if (klammer && !m_fehler) {
        if (m_token != Token::Zu) {
            fehler();
            return;
        }
        --m_klammern;
        naechstes();
    }
}

// Parsing sized m_stapel to the deepest stack, so no push overruns it. A syntax error is reported
// before a number overflow from parsing. Unknown variables and those beyond args read as 0. Each
// result is checked at once, and the first error returns 0 with its kind.
CalcErgebnis TCalcExpress::Auswerten(std::span<const long double> args) const {
    if (!m_gueltig)
        return {0, CalcFehler::Syntax};
    if (m_zahlUeberlauf)
        return {0, CalcFehler::Ueberlauf};
    long double* s = m_stapel.data() - 1;  // s points at the top element
    CalcFehler fehler = CalcFehler::Keiner;
    for (const Knoten& k : m_knoten) {
        switch (k.art) {
        case Art::Zahl: *++s = k.wert; break;
        case Art::Variable:
            *++s = (k.index >= 0 && static_cast<std::size_t>(k.index) < args.size()) ? args[k.index] : 0;
            break;
        case Art::Plus: {
            const long double r = s[-1] + s[0];
            if (!endlich(r)) [[unlikely]]
                return {0, fehlerVon(r)};
            *--s = r;
            break;
        }
        case Art::Minus: {
            const long double r = s[-1] - s[0];
            if (!endlich(r)) [[unlikely]]
                return {0, fehlerVon(r)};
            *--s = r;
            break;
        }
        case Art::Mal: {
            const long double r = s[-1] * s[0];
            if (!endlich(r)) [[unlikely]]
                return {0, fehlerVon(r)};
            *--s = r;
            break;
        }
        case Art::Durch: {
            // 0/0 is an invalid operation; any other x/0 is a division by zero.
            if (s[0] == 0) [[unlikely]]
                return {0, s[-1] == 0 ? CalcFehler::UngueltigeOperation : CalcFehler::DivisionDurchNull};
            const long double r = s[-1] / s[0];
            if (!endlich(r)) [[unlikely]]
                return {0, fehlerVon(r)};
            *--s = r;
            break;
        }
        case Art::Negation: *s = -*s; break;
        case Art::Funktion:
            *s = funktionWert(k.funktion, *s, fehler);
            if (fehler != CalcFehler::Keiner) [[unlikely]]
                return {0, fehler};
            break;
        case Art::Potenz: {
            const long double r = potenz(s[-1], s[0], fehler);
            if (fehler != CalcFehler::Keiner) [[unlikely]]
                return {0, fehler};
            *--s = r;
            break;
        }
        }
    }
    return {*s, CalcFehler::Keiner};
}
