#include "output/freiabfrage.h"

#include "platform/data/connection.h"
#include "platform/data/querydataset.h"

namespace freiabfrage {
namespace {

bool istWortzeichen(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The statement with quoted texts, quoted names and comments blanked out, so
// that what remains shows the statement's own words and separators.
QString ohneTexte(const QString& s)
{
    QString out(s.size(), QLatin1Char(' '));
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n')) ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const int ende = s.indexOf(QStringLiteral("*/"), i + 2);
            i = ende < 0 ? n : ende + 2;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // E'…' texts of PostgreSQL know backslash escapes.
            const bool backslash = c == QLatin1Char('\'') && i > 0 && s.at(i - 1).toLower() == QLatin1Char('e') &&
                                   (i < 2 || !istWortzeichen(s.at(i - 2)));
            int j = i + 1;
            while (j < n) {
                if (backslash && s.at(j) == QLatin1Char('\\')) {
                    j += 2;
                    continue;
                }
                if (s.at(j) == c) {
                    if (j + 1 < n && s.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('$') && (i == 0 || !istWortzeichen(s.at(i - 1)))) {
            // PostgreSQL's dollar quotes: $$…$$ or $tag$…$tag$.
            int j = i + 1;
            if (j < n && !s.at(j).isDigit()) {
                while (j < n && istWortzeichen(s.at(j))) ++j;
                if (j < n && s.at(j) == QLatin1Char('$')) {
                    const QString marke = s.mid(i, j - i + 1);
                    const int ende = s.indexOf(marke, j + 1);
                    i = ende < 0 ? n : ende + int(marke.size());
                    continue;
                }
            }
        }
        out[i] = c;
        ++i;
    }
    return out;
}

}  // namespace

QString pruefen(const QString& sql)
{
    QString rest = ohneTexte(sql).trimmed();
    if (rest.endsWith(QLatin1Char(';'))) rest = rest.chopped(1).trimmed();
    if (rest.isEmpty()) return QStringLiteral("Es ist keine Abfrage angegeben.");
    if (rest.contains(QLatin1Char(';'))) return QStringLiteral("Es ist nur eine einzelne Abfrage (SELECT) erlaubt.");
    int ende = 0;
    while (ende < rest.size() && istWortzeichen(rest.at(ende))) ++ende;
    const QString erstes = rest.left(ende).toLower();
    if (erstes != QLatin1String("select") && erstes != QLatin1String("with"))
        return QStringLiteral("Es sind nur lesende Abfragen erlaubt, die mit SELECT oder WITH beginnen.");
    data::QueryDataSet probe;
    probe.setSql(sql);
    const QStringList parameter = probe.paramNames();
    if (!parameter.isEmpty())
        return QStringLiteral("Die Abfrage enthält Parameter (:%1). Eine freie Abfrage erhält keine Werte für Parameter.")
            .arg(parameter.join(QStringLiteral(", :")));
    return QString();
}

void lesendOeffnen(data::QueryDataSet& abfrage)
{
    data::Connection* c = abfrage.connection();
    if (!c) {
        abfrage.open();  // reports the missing connection
        return;
    }
    if (c->engine() == data::Engine::PostgreSQL) {
        c->begin();
        try {
            c->exec(QStringLiteral("SET TRANSACTION READ ONLY"));
            abfrage.open();
        } catch (...) {
            c->rollback();
            throw;
        }
        c->rollback();
        return;
    }
    c->exec(QStringLiteral("PRAGMA query_only = 1"));
    try {
        abfrage.open();
    } catch (...) {
        c->exec(QStringLiteral("PRAGMA query_only = 0"));
        throw;
    }
    c->exec(QStringLiteral("PRAGMA query_only = 0"));
}

}  // namespace freiabfrage
