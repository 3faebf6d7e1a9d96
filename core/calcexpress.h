#pragma once
// Formula evaluator: parses a formula text once and evaluates it any number of
// times with extended precision. Shows no window: a syntax error leaves the
// component without an expression, an arithmetic error comes back with the
// result of Auswerten.
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

// The characters of the formula language, decided in this one place for the
// formula check and the evaluator alike. Letters of names are the ASCII
// letters only, so no other character becomes one (for example by being
// lower-cased).
enum class FormelZeichen : std::uint8_t {
    Ziffer,       // "0" to "9"
    Leer,         // the space character
    Komma,        // the decimal comma
    Plus,
    Minus,
    Mal,
    Durch,
    Hoch,
    Auf,
    Zu,
    Buchstabe,    // "A" to "Z", "a" to "z"
    Unterstrich,  // "_", part of names for the evaluator
    Umlaut,       // "Ä", "Ö", "Ü", "ä", "ö", "ü": text, never part of a name
    Verboten,     // "!", the double quote, "#", "$", "%", "&", ".", ":", ";", "<", ">", "?", "§"
    Sonstiges,    // everything else
};
FormelZeichen FormelZeichenKlasse(QChar c);

// The text with the letters "A" to "Z" lower-cased and every other character
// unchanged.
QString FormelKlein(const QString& text);

enum class CalcFehler : std::uint8_t {
    Keiner,
    Syntax,               // "Error in formula."
    DivisionDurchNull,    // "Gleitkommadivision durch Null"
    UngueltigeOperation,  // "Ungültige Gleitkommaoperation"
    Ueberlauf,            // "Gleitkommaüberlauf"
};

// The message of an error kind (empty for Keiner).
QString CalcFehlerText(CalcFehler fehler);

struct CalcErgebnis {
    long double wert = 0;  // 0 whenever fehler is set
    CalcFehler fehler = CalcFehler::Keiner;
    bool ok() const { return fehler == CalcFehler::Keiner; }
    QString text() const { return CalcFehlerText(fehler); }
};

class TCalcExpress : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Formula READ Formula WRITE setFormula)
    Q_PROPERTY(QStringList Variables READ Variables WRITE setVariables)

public:
    explicit TCalcExpress(QObject* owner = nullptr);

    // The formula text with its letters lower-cased (FormelKlein).
    QString Formula() const { return m_formula; }
    // Stores the lower-cased text and parses it at once; on a syntax error the
    // component holds no expression (HatAusdruck() false).
    void setFormula(const QString& formula);

    QStringList Variables() const { return m_variables; }
    // Replaces the variable names and parses the current formula again.
    void setVariables(const QStringList& variables);

    // True while a formula has been parsed without error.
    bool HatAusdruck() const { return m_gueltig; }
    // CalcFehler::Syntax after a failed parse, else Keiner.
    CalcFehler ParseFehler() const { return m_gueltig ? CalcFehler::Keiner : CalcFehler::Syntax; }

    // Evaluates the parsed formula; a variable takes the argument at its index
    // in Variables (0 when the name is not listed or no argument is given).
    // Without an expression the result carries CalcFehler::Syntax.
    CalcErgebnis Auswerten(std::span<const long double> args = {}) const;
    CalcErgebnis Auswerten(std::initializer_list<long double> args) const {
        return Auswerten(std::span<const long double>(args.begin(), args.size()));
    }

    // The expression in evaluation order: each node follows its operands.
    enum class Art : std::uint8_t { Zahl, Variable, Plus, Minus, Mal, Durch, Negation, Funktion, Potenz };
    struct Knoten {
        Art art;
        std::uint8_t funktion;  // for Funktion
        std::int32_t index;     // for Variable: index in Variables, -1 when not listed
        long double wert;       // for Zahl: converted when parsed
    };

private:
    enum class Token : std::uint8_t { Keins, Ende, Auf, Zu, Plus, Minus, Mal, Durch, Hoch, Zahl, Variable, Funktion };

    void parsen();
    void naechstes();
    void ausdruck();
    void term();
    void faktor();
    void exponent();
    void fehler() { m_fehler = true; }
    void ausgeben(Art art, std::uint8_t funktion = 0, std::int32_t index = 0, long double wert = 0);

    QString m_formula;
    QStringList m_variables;

    // Parsed expression and evaluation stack (size known after parsing).
    std::vector<Knoten> m_knoten;
    mutable std::vector<long double> m_stapel;
    int m_tiefe = 0;
    int m_maxTiefe = 0;
    bool m_gueltig = false;
    bool m_zahlUeberlauf = false;

    // Scanner state.
    const QChar* m_text = nullptr;
    qsizetype m_laenge = 0;
    qsizetype m_pos = 0;
    int m_klammern = 0;
    int m_verschachtelung = 0;
    bool m_fehler = false;
    Token m_token = Token::Keins;
    Token m_letztes = Token::Keins;
    Token m_vorletztes = Token::Keins;
    std::uint8_t m_tokenFunktion = 0;
    std::int32_t m_tokenIndex = 0;
    long double m_tokenWert = 0;
};
