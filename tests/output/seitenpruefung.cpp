/*
 * Checks the drawing operations of a laid-out report page by page, answering each fault as one
 * German line prefixed with its page. lauf turns a text op into the box its visible characters
 * occupy; those boxes are compared pairwise for overlap and against the printable area. Two
 * patterns decide which texts look like numbers and which of those are printed whole. zahlenIn
 * reads masked numbers from the ops that follow a band mark whose name matches.
 */
#include "seitenpruefung.h"

#include <QRegularExpression>
#include <algorithm>

namespace seitenpruefung {

namespace {

// Every comparison allows this much slack, so rounding in the width measure does not count as a
// fault.
constexpr double kToleranz = 0.05;  // mm

// The inked run of a text op: its characters without the blanks around them.
struct Lauf {
    double links = 0, rechts = 0, oben = 0, unten = 0;
    QString text;
};

// The start depends on alignment: with x = 10, w = 30 and a text 20 wide, right alignment starts
// at 20 and centring at 15. The widths of leading blanks and trailing whitespace are then cut off
// both ends.
Lauf lauf(const report::Op& o) {
    const double breite = report::textWidth(o.font, o.text);
    double start = o.x;
    if (o.align == report::Align::Right) start = o.x + o.w - breite;
    else if (o.align == report::Align::Center) start = o.x + (o.w - breite) / 2;
    const QString ohneVorn = QString(o.text).remove(QRegularExpression(QStringLiteral("^ +")));
    const double vorn = breite - report::textWidth(o.font, ohneVorn);
    const double hinten = report::textWidth(o.font, ohneVorn) - report::textWidth(o.font, ohneVorn.trimmed());
    Lauf l;
    l.links = start + vorn;
    l.rechts = start + breite - hinten;
    l.oben = o.y;
    l.unten = o.y + report::lineHeight(o.font);
    l.text = o.text;
    return l;
}

QString mm(double v) { return QString::number(v, 'f', 1); }

// Masked numbers, dates, plain integers and numbers in the general form.
const QRegularExpression& ganzeZahl() {
    static const QRegularExpression re(QStringLiteral(
        "^(-?\\d{1,3}(\\.\\d{3})*,\\d{3}|\\d{2}\\.\\d{2}\\.\\d{4}( \\d{2}:\\d{2}:\\d{2})?|-?\\d+|-?\\d+,\\d+(E[-+]\\d+)?)$"));
    return re;
}

// A text shaped like a number, whole or cut (a decimal comma, or digits in
// groups of thousands, the last group maybe cut); a position number such as
// "1.01.0101" or a room "1.1" is not.
bool istZahlartig(const QString& t) {
    static const QRegularExpression re(
        QStringLiteral("^-?(\\d[\\d.]*,\\d*|\\d{1,3}(\\.\\d{3})+(\\.\\d{0,2})?)$"));
    return re.match(t).hasMatch();
}

}  // namespace

// Blank texts and band marks are skipped and never enter the overlap test. Lines and rectangles
// are only checked against the area.
QStringList fehler(const report::Document& d) {
    QStringList out;
    const double l = d.marginLeft, o = d.marginTop, r = d.width - d.marginRight, u = d.height - d.marginBottom;
    // min and max allow ops with negative width or height.
    auto ausserhalb = [&](double x1, double y1, double x2, double y2) {
        return std::min(x1, x2) < l - kToleranz || std::max(x1, x2) > r + kToleranz || std::min(y1, y2) < o - kToleranz ||
               std::max(y1, y2) > u + kToleranz;
    };
    for (int p = 0; p < d.pageCount(); ++p) {
        const QString seite = QStringLiteral("Seite %1: ").arg(p + 1);
        std::vector<Lauf> laeufe;
        for (const report::Op& op : d.pages[p].ops) {
            switch (op.kind) {
            case report::Op::BandMark:
                break;
            case report::Op::Line:
            case report::Op::Rect:
                if (ausserhalb(op.x, op.y, op.x + op.w, op.y + op.h))
                    out << seite + QStringLiteral("Linie bei x=%1 y=%2 außerhalb des Druckbereichs").arg(mm(op.x), mm(op.y));
                break;
            case report::Op::Text: {
                if (op.text.trimmed().isEmpty()) break;
                const Lauf t = lauf(op);
                if (report::textWidth(op.font, op.text) > op.w + kToleranz)
                    out << seite + QStringLiteral("\"%1\" breiter als sein Feld (%2 mm)").arg(op.text, mm(op.w));
                if (ausserhalb(t.links, t.oben, t.rechts, t.unten))
                    out << seite + QStringLiteral("\"%1\" außerhalb des Druckbereichs").arg(op.text);
                // "1.234,5" looks like a number but is neither masked nor plain, so it is
                // reported. "1.234,500" and "12,5" pass.
                if (istZahlartig(op.text.trimmed()) && !ganzeZahl().match(op.text.trimmed()).hasMatch())
                    out << seite + QStringLiteral("\"%1\" ist keine ganze Zahl").arg(op.text);
                laeufe.push_back(t);
                break;
            }
            }
        }
        // Every pair on the page is compared once. Two runs overlap only if both their x and y
        // ranges overlap by more than the tolerance.
        for (size_t i = 0; i < laeufe.size(); ++i)
            for (size_t j = i + 1; j < laeufe.size(); ++j) {
                const Lauf& a = laeufe[i];
                const Lauf& b = laeufe[j];
                if (a.links < b.rechts - kToleranz && b.links < a.rechts - kToleranz && a.oben < b.unten - kToleranz &&
                    b.oben < a.unten - kToleranz)
                    out << seite + QStringLiteral("\"%1\" (x %2-%3, y %4) über \"%5\" (x %6-%7, y %8)")
                                       .arg(a.text, mm(a.links), mm(a.rechts), mm(a.oben), b.text, mm(b.links),
                                            mm(b.rechts), mm(b.oben));
            }
    }
    return out;
}

// The flag is set anew at each band mark and starts off on each page, so only ops after a matching
// mark count. "-1.234,500" becomes -1234.5.
QList<double> zahlenIn(const report::Document& d, const QString& band) {
    static const QRegularExpression maske(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*,\\d{3}$"));
    QList<double> out;
    for (const report::Page& p : d.pages) {
        bool drin = false;
        for (const report::Op& op : p.ops) {
            if (op.kind == report::Op::BandMark) drin = op.text.contains(band);
            if (!drin || op.kind != report::Op::Text || !maske.match(op.text).hasMatch()) continue;
            out << QString(op.text).remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        }
    }
    return out;
}

}  // namespace seitenpruefung
