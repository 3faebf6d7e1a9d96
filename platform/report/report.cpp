/*
 * Builds report definitions out of bands, groups and items and turns them, with rows from a
 * RowSource, into a Document of absolute drawing ops in millimetres. Text is measured on a 1200
 * dpi image, so widths and line breaks do not depend on the output device. layout runs two passes.
 * Builder walks the rows once, opening and closing groups on key changes, adding up sums and
 * rendering each enabled band with its child chain into an Entry whose ops are relative to the
 * band. Pager then stacks those entries onto pages between page header and footer, breaking when a
 * band and the bands kept with it do not fit, and repeats open group headers after a break.
 */
#include "platform/report/report.h"

#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/text/numberformat.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QGuiApplication>
#include <cmath>
#include <map>
#include "platform/data/wallclock.h"

namespace report {

// ---- Rows -------------------------------------------------------------------

int DataSetRows::count() const { return m_ds ? m_ds->recordCount() : 0; }

// Slots are looked up once per name and cached in m_slots, misses included as -1; the cache is
// keyed by the name exactly as given.
int DataSetRows::slot(const QString& field) const {
    if (!m_ds) return -1;
    auto it = m_slots.constFind(field);
    if (it != m_slots.constEnd()) return *it;
    const data::Field* f = m_ds->findField(field);
    const int s = f ? f->index() : -1;
    m_slots.insert(field, s);
    return s;
}

bool DataSetRows::has(const QString& field) const { return slot(field) >= 0; }

QVariant DataSetRows::value(int row, const QString& field) const {
    if (!m_ds || row < 0 || row >= m_ds->recordCount()) return {};
    const int s = slot(field);
    return s >= 0 ? m_ds->valueAt(row, s) : QVariant();
}

MemoryRows::MemoryRows(const QStringList& fields) {
    // Names are stored lowercased, so has and value match a field in any case; for duplicate names
    // the later index wins.
    for (int i = 0; i < fields.size(); ++i) m_index.insert(fields[i].toLower(), i);
}

bool MemoryRows::has(const QString& field) const { return m_index.contains(field.toLower()); }

QVariant MemoryRows::value(int row, const QString& field) const {
    if (row < 0 || row >= count()) return {};
    const auto it = m_index.constFind(field.toLower());
    if (it == m_index.constEnd()) return {};
    // A row shorter than the field list yields a null value for the missing columns.
    return *it < m_rows[row].size() ? m_rows[row][*it] : QVariant();
}

// ---- Definitions ------------------------------------------------------------

Item& Band::add(const Item& i) {
    items.push_back(i);
    return items.back();
}

Item* Band::item(const QString& itemName) {
    for (Item& i : items)
        if (i.name == itemName) return &i;
    return nullptr;
}

Band& Band::addChild(const QString& childName, double childHeight) {
    // Any existing child chain is replaced by this one new band.
    child = std::make_shared<Band>();
    child->name = childName;
    child->height = childHeight;
    return *child;
}

Report::Report() {
    // Switched on by the reports that have them.
    pageFooter.enabled = false;
    summary.enabled = false;
}

Group& Report::addGroup(const QString& groupName) {
    Group g;
    g.name = groupName;
    // Header and footer names are derived from the group name ("Order" gives "OrderHeader" and
    // "OrderFooter"), so band() finds them.
    g.header.name = groupName + QStringLiteral("Header");
    g.footer.name = groupName + QStringLiteral("Footer");
    g.footer.enabled = false;
    groups.push_back(std::move(g));
    return groups.back();
}

Group* Report::group(const QString& groupName) {
    for (Group& g : groups)
        if (g.name == groupName) return &g;
    return nullptr;
}

std::vector<Band*> Report::bands() {
    // Order: the four fixed bands, then each group's header and footer, each followed by its child
    // chain; band() returns the first name match in this order.
    std::vector<Band*> top{&pageHeader, &pageFooter, &detail, &summary};
    for (Group& g : groups) {
        top.push_back(&g.header);
        top.push_back(&g.footer);
    }
    std::vector<Band*> all;
    for (Band* b : top)
        for (Band* c = b; c; c = c->child.get()) all.push_back(c);
    return all;
}

Band* Report::band(const QString& bandName) {
    for (Band* b : bands())
        if (b->name == bandName) return b;
    return nullptr;
}

// ---- Text measurement ---------------------------------------------------------

namespace {

constexpr double kReferenceDpi = 1200.0;
// One reference dot in millimetres: 25.4 / 1200 ≈ 0.0212 mm.
constexpr double kMmPerDot = 25.4 / kReferenceDpi;

struct Metrics {
    std::unique_ptr<QFontMetricsF> fm;
    double lineHeight = 0;
    QHash<QChar, double> advance;  // simple glyph advances for speed
};

QImage& referenceDevice() {
    static QImage img = [] {
        QImage i(4, 4, QImage::Format_RGB32);
        // Dots per metre for 1200 dpi: 1200 / 0.0254 ≈ 47244, so metrics taken on this image are
        // in 1200 dpi dots.
        const int dpm = int(std::lround(kReferenceDpi / 0.0254));
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

Metrics& metrics(const Font& font) {
    // Metrics are cached per size, bold and italic for the program's lifetime; the family is the
    // same for all, so it is not in the key. Entries are never removed, and std::map keeps the
    // returned references valid.
    static std::map<std::tuple<double, bool, bool>, Metrics> cache;
    auto key = std::make_tuple(font.size, font.bold, font.italic);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    QFont f(fontFamily());
    f.setPointSizeF(font.size);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    Metrics m;
    m.fm = std::make_unique<QFontMetricsF>(f, &referenceDevice());
    m.lineHeight = m.fm->height() * kMmPerDot;
    return cache.emplace(key, std::move(m)).first->second;
}

}  // namespace

QString fontFamily() {
    // The family is resolved once. When it is not installed, its font files are registered from
    // one directory, and a warning follows if it is still absent; the name is returned either way,
    // leaving the substitute to Qt.
    static const QString family = [] {
        const QString wanted = QStringLiteral("Liberation Sans");
        if (!QFontDatabase::families().contains(wanted)) {
            for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
                                     "LiberationSans-BoldItalic.ttf"})
                QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/liberation2/") +
                                                  QLatin1String(file));
            if (!QFontDatabase::families().contains(wanted))
                qWarning("report: Liberation Sans is missing; texts are measured with a substitute");
        }
        return wanted;
    }();
    return family;
}

// Width in millimetres is the advance in 1200 dpi dots times kMmPerDot; 1200 dots are 25.4 mm.
double textWidth(const Font& font, const QString& text) {
    return metrics(font).fm->horizontalAdvance(text) * kMmPerDot;
}

double lineHeight(const Font& font) { return metrics(font).lineHeight; }

double ascent(const Font& font) { return metrics(font).fm->ascent() * kMmPerDot; }

// CRLF, CR and LF each end a paragraph, and every paragraph yields at least one line, an empty one
// an empty line.
QStringList wrapText(const Font& font, const QString& text, double width) {
    QStringList out;
    QString norm = text;
    norm.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    norm.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = norm.split(QLatin1Char('\n'));
    const QFontMetricsF& fm = *metrics(font).fm;
    // The limit is in reference dots, with a tiny allowance so a text exactly as wide as the
    // column is not broken.
    const double limit = width / kMmPerDot + 1e-6;
    for (const QString& para : paragraphs) {
        // A paragraph that fits is kept whole, with its leading and trailing blanks.
        if (fm.horizontalAdvance(para) <= limit) {
            out << para;
            continue;
        }
        QString line;
        int i = 0;
        const int n = int(para.size());
        while (i < n) {
            // The next word with the blanks before it.
            int j = i;
            while (j < n && para[j] == QLatin1Char(' ')) ++j;
            while (j < n && para[j] != QLatin1Char(' ')) ++j;
            const QString piece = para.mid(i, j - i);
            // A piece carries its leading blanks, so words keep their spacing inside a line.
            if (fm.horizontalAdvance(line + piece) <= limit) {
                line += piece;
                i = j;
                continue;
            }
            // The line already holds a word, so it is emitted and the blanks before the next word
            // are dropped; the loop then retries that word on an empty line.
            if (!line.trimmed().isEmpty()) {
                out << line;
                line.clear();
                // The blanks at the break vanish.
                while (i < n && para[i] == QLatin1Char(' ')) ++i;
                continue;
            }
            // A word wider than the whole line: cut it where it must be cut,
            // part after part (each measured alone, never the rest of a long
            // word again); what is left of it begins the next line.
            int k = i;
            while (k < n && para[k] == QLatin1Char(' ')) ++k;
            while (k < j) {
                QString part;
                while (k < j && fm.horizontalAdvance(part + para[k]) <= limit) part += para[k++];
                if (part.isEmpty()) part = para[k++];
                // Each full part becomes a line of its own; the last part stays in line, so the
                // following words may join it.
                if (k < j) out << part;
                else line = part;
            }
            i = j;
        }
        // Reached only for a paragraph that did not fit whole; its last gathered line is added
        // when it holds anything.
        if (!line.isEmpty() || out.isEmpty()) out << line;
    }
    return out;
}

QString formatValue(const QVariant& value, const QString& mask) {
    // With a mask every value is formatted as a float, and null as 0.
    if (!mask.isEmpty()) return text::formatFloat(mask, value.isNull() ? 0.0 : value.toDouble());
    if (value.isNull()) return {};
    if (data::isWholeNumberType(value.typeId())) return QString::number(value.toLongLong());
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = data::wallClock(value.toDateTime());
        // A date-time at midnight is printed as a date only.
        return dt.time() == QTime(0, 0) ? text::formatDate(dt.date()) : text::formatDateTime(dt);
    }
    case QMetaType::QDate:
        return text::formatDate(value.toDate());
    case QMetaType::Double:
    case QMetaType::Float:
        return text::floatToStr(value.toDouble());
    case QMetaType::Bool:
        // Booleans print as constant German words.
        return value.toBool() ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    case QMetaType::QByteArray:
        return data::hexText(value.toByteArray());
    default:
        return value.toString();
    }
}

// ---- Layout -------------------------------------------------------------------

namespace {

// One band printed once: its ops relative to the band's top, in a stream that
// the paging step then puts onto pages.
struct Entry {
    QString name;
    double height = 0;
    std::vector<Op> ops;         // y relative to the band; PageNumber texts marked by pen < 0
    bool keepWithNext = false;
    QStringList keepWithOnly;
    bool forceNewPage = false;
    bool isChild = false;
    bool printedAgain = false;   // a header (or its child) that may be repeated: its ops are kept
    // The row the band was rendered for, -1 without one; a page header takes the row of the entry
    // that opens its page.
    int row = -1;
    // Indices of the open group headers when the entry was made; entries made between two group
    // changes share one vector.
    std::shared_ptr<const std::vector<int>> repeat;  // header entries to print again after a break
};

// Pager appends the page number to texts marked with this pen value and resets the pen to 0.
constexpr double kPageNumberMark = -1;  // Op::pen of a text that is completed with the page number

// Rounds to one decimal: 12.34 gives 12.3.
double round01(double v) { return std::round(v * 10.0) / 10.0; }

// Numbers and dates: printed whole, never cut.
bool isFigure(const QVariant& v) {
    if (data::isWholeNumberType(v.typeId())) return true;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

// The text of an item; *figure tells whether it is a number or a date.
QString itemText(Item& item, const RowRef& ref, const QDate& date, bool* figure) {
    *figure = !item.mask.isEmpty();
    switch (item.kind) {
    case Item::Label:
        *figure = false;
        return item.text;
    case Item::Field: {
        if (!ref.has(item.field)) return {};
        const QVariant v = ref.value(item.field);
        *figure = *figure || isFigure(v);
        return formatValue(v, item.mask);
    }
    case Item::Expr: {
        const QVariant v = item.function ? item.function(ref) : QVariant();
        *figure = *figure || isFigure(v);
        return formatValue(v, item.mask);
    }
    case Item::Sum: {
        *figure = true;
        const double v = item.afterSum ? item.afterSum(item.sum) : item.sum;
        return formatValue(v, item.mask);
    }
    case Item::PageNumber:
        *figure = true;
        return item.text;
    case Item::PrintDate:
        *figure = true;
        return item.text + text::formatDate(date);
    default:
        return {};
    }
}

// The longest beginning of the text that fits the width (whole characters).
QString cutToWidth(const Font& font, const QString& text, double width) {
    if (textWidth(font, text) <= width + 1e-6) return text;
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        // Binary search on the character count; mid rounds up so lo always advances. Example: 10
        // characters of which 6 fit: mid 5 fits, 8 not, 6 fits, 7 not, result 6.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (textWidth(font, text.left(mid)) <= width + 1e-6) lo = mid;
        else hi = mid - 1;
    }
    // When the cut would split a surrogate pair, its high half is dropped too.
    if (lo > 0 && text.at(lo - 1).isHighSurrogate()) --lo;
    return text.left(lo);
}

// The font, made smaller in steps of 0.1 pt, in which the text fits the width.
Font shrinkToFit(Font font, const QString& text, double width) {
    const double w = textWidth(font, text);
    if (w <= width + 1e-6 || width <= 0) return font;
    // The search starts at the proportional size, e.g. a 10 pt text 60 mm wide in 50 mm gives
    // floor(83.3) = 83 tenths, 8.3 pt, then steps down 0.1 pt until it fits.
    int tenths = int(std::floor(font.size * width / w * 10));
    for (;;) {
        font.size = std::max(1, tenths) / 10.0;
        // Once the size is 1.0 pt or below (never under 0.1 pt) it is returned whether the text
        // fits or not.
        if (tenths <= 10 || textWidth(font, text) <= width + 1e-6) return font;
        --tenths;
    }
}

void resetSums(Band& band) {
    for (Item& item : band.items)
        if (item.kind == Item::Sum) item.sum = 0;
}

// Renders a band for a row: runs its hook, lays out its items, measures its
// height. Returns false when the band (or its hook) is switched off.
// A single-line text is cut at the right edge of its item, a number or date
// is printed whole in a font made smaller until it fits; no item reaches past
// `right` (the printable width). Wrapped lines fit by their wrapping.
bool renderBand(Band& band, const RowRef& ref, const QDate& date, double right, Entry& e) {
    if (!band.enabled) return false;
    // The hook runs before the second enabled check, so it can switch the band off for this row.
    if (band.beforePrint) band.beforePrint(band, ref);
    if (!band.enabled) return false;
    e.name = band.name;
    e.row = ref.row;
    e.keepWithNext = band.keepWithNext;
    e.keepWithOnly = band.keepWithOnly;
    e.ops.clear();
    double height = band.height;
    for (Item& item : band.items) {
        if (!item.enabled) continue;
        if (item.kind == Item::Rect) {
            e.ops.push_back(Op{Op::Rect, item.x, item.y, item.w, item.h, {}, Align::Left, item.pen, {}});
            continue;
        }
        if (item.kind == Item::HLine) {
            if (!item.atBandBottom) e.ops.push_back(Op{Op::Line, item.x, item.y, item.w, 0, {}, Align::Left, item.pen, {}});
            continue;
        }
        bool figure = false;
        QString t = itemText(item, ref, date, &figure);
        if (item.onPrint) t = item.onPrint(t);
        const double lh = lineHeight(item.font);
        // Room up to the printable width; an item that starts past it gets zero width.
        const double room = std::max(0.0, right - item.x);
        QStringList lines;
        if (item.wordWrap) {
            lines = wrapText(item.font, t, std::min(item.w, room));
            // maxLines drops the wrapped lines beyond it without any mark.
            if (item.maxLines > 0 && lines.size() > item.maxLines) lines = lines.mid(0, item.maxLines);
        } else if (item.grow) {
            QString norm = t;
            norm.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            // grow without wordWrap splits only at hard breaks; a lone CR is not a break here.
            lines = norm.split(QLatin1Char('\n'));
        } else {
            lines << t;
        }
        // autoSize measures the first line only, still capped by the room.
        const double w = std::min(item.autoSize ? textWidth(item.font, lines.value(0)) : item.w, room);
        // The item's own height applies only to a single line; several lines each get one line
        // height.
        const double h = item.h > 0 && lines.size() == 1 ? item.h : lh;
        double y = item.y;
        for (const QString& line : std::as_const(lines)) {
            Op op{Op::Text, item.x, y, w, h, item.font, item.align, 0, line};
            if (item.kind == Item::PageNumber) {
                op.pen = kPageNumberMark;  // completed and fitted on its page
            } else if (figure) {
                op.font = shrinkToFit(item.font, line, w);
            } else if (!item.wordWrap) {
                op.text = cutToWidth(item.font, line, w);
            }
            // A smaller font keeps the baseline of its line.
            if (!(op.font == item.font)) op.y += ascent(item.font) - ascent(op.font);
            e.ops.push_back(op);
            y += lh;
        }
        // A growing item extends the band to the bottom of its last line: y 5 with 3 lines of 4 mm
        // makes the band at least 17 mm tall.
        if (item.grow) height = std::max(height, item.y + lines.size() * lh);
        if (item.ruleAbove) e.ops.push_back(Op{Op::Line, item.x, item.y, w, 0, {}, Align::Left, item.pen, {}});
        if (item.ruleBelow) e.ops.push_back(Op{Op::Line, item.x, item.y + h, w, 0, {}, Align::Left, item.pen, {}});
    }
    e.height = height;
    // Bottom rules are added once the height is known, so they sit on the final bottom edge,
    // growth included.
    for (const Item& item : band.items)
        if (item.enabled && item.kind == Item::HLine && item.atBandBottom)
            e.ops.push_back(Op{Op::Line, item.x, height, item.w, 0, {}, Align::Left, item.pen, {}});
    // Sums start again once their band has printed.
    resetSums(band);
    return true;
}

void addToSums(Band& band, const RowRef& ref) {
    for (Item& item : band.items) {
        if (item.kind != Item::Sum) continue;
        QVariant v;
        // An item's function is used in place of its field; null values add nothing.
        if (item.function)
            v = item.function(ref);
        else if (ref.has(item.field))
            v = ref.value(item.field);
        if (!v.isNull()) item.sum += v.toDouble();
    }
}

class Builder {
public:
    Builder(Report& r, const RowSource& rows, const QDate& date) : m_r(r), m_rows(rows), m_date(date) {}

    std::vector<Entry> stream() {
        // ignoreRows treats the source as having no rows.
        const int n = m_r.ignoreRows ? 0 : m_rows.count();
        const int groups = int(m_r.groups.size());
        m_openHeaders.assign(groups, -1);
        m_repeat = std::make_shared<std::vector<int>>();
        // Sums may sit in any band but the page's own.
        std::vector<Band*> summing;
        // Every band that may hold sums starts at zero, and summing lists each such band once.
        for (Band* b : m_r.bands()) {
            if (b == &m_r.pageHeader || b == &m_r.pageFooter) continue;
            resetSums(*b);
            for (const Item& i : b->items)
                if (i.kind == Item::Sum) {
                    summing.push_back(b);
                    break;
                }
        }
        if (n == 0) {
            // Without rows, only DetailOnce produces entries: detail and summary for row -1.
            if (m_r.emptyMode == EmptyMode::DetailOnce && !m_r.ignoreRows) {
                put(m_r.detail, RowRef{&m_rows, -1});
                put(m_r.summary, RowRef{&m_rows, -1});
            }
            return std::move(m_entries);
        }
        std::vector<QVariant> keys(groups);
        for (int row = 0; row < n; ++row) {
            const RowRef ref{&m_rows, row};
            int changed = groups;
            for (int g = 0; g < groups; ++g) {
                const QVariant k = key(m_r.groups[g], ref);
                // changed is the outermost group whose key differs from the previous row, and all
                // groups inside it reopen too. With groups A and B, a change of B alone gives
                // changed = 1, so only B's footer and header print; row 0 gives 0.
                if (changed == groups && (row == 0 || !data::sameValue(k, keys[g]))) changed = g;
                keys[g] = k;
            }
            // Footers get the previous row, the last of the closing group, and come before the new
            // headers.
            if (row > 0) close(changed, RowRef{&m_rows, row - 1});
            for (int g = changed; g < groups; ++g) open(g, ref);
            // Sums are added before the detail is rendered, so a sum in the detail includes the
            // current row.
            for (Band* b : summing) addToSums(*b, ref);
            put(m_r.detail, ref);
        }
        // The end of the data closes every group, innermost first, then puts the summary with the
        // last row.
        close(0, RowRef{&m_rows, n - 1});
        put(m_r.summary, RowRef{&m_rows, n - 1});
        return std::move(m_entries);
    }

private:
    QVariant key(const Group& g, const RowRef& ref) const {
        if (g.keyFunction) return g.keyFunction(ref);
        // Without a keyFunction or a known field the key is constant, so such a group never
        // changes after row 0.
        if (!ref.has(g.keyField)) return QStringLiteral("\x01constant");
        return ref.value(g.keyField);
    }

    void open(int g, const RowRef& ref) {
        Group& grp = m_r.groups[g];
        const int before = int(m_entries.size());
        const bool printed = put(grp.header, ref, grp.forceNewPage);
        // The header's entry index is kept for repetition only when it printed and repeatOnNewPage
        // is set.
        m_openHeaders[g] = printed && grp.repeatOnNewPage ? before : -1;
        if (m_openHeaders[g] >= 0)
            for (int i = before; i < int(m_entries.size()); ++i) m_entries[i].printedAgain = true;
        updateRepeat();
    }

    void close(int from, const RowRef& last) {
        for (int g = int(m_r.groups.size()) - 1; g >= from; --g) {
            Group& grp = m_r.groups[g];
            // A footer that begins a page still has its group's header above it.
            if (!put(grp.footer, last)) resetSums(grp.footer);
            m_openHeaders[g] = -1;
            updateRepeat();
        }
    }

    // The headers to print again after a break: those of the open groups.
    void updateRepeat() {
        // A new vector each time keeps the set that earlier entries saw unchanged.
        auto v = std::make_shared<std::vector<int>>();
        for (int g = 0; g < int(m_openHeaders.size()); ++g)
            if (m_openHeaders[g] >= 0) v->push_back(m_openHeaders[g]);
        m_repeat = v;
    }

    // Returns false when the band is off, and then its children are not tried; a child that is off
    // ends the chain.
    bool put(Band& band, const RowRef& ref, bool forceNewPage = false) {
        Entry e;
        if (!renderBand(band, ref, m_date, m_r.printableWidth(), e)) return false;
        e.forceNewPage = forceNewPage;
        // Only the band itself carries forceNewPage; its children follow it onto the same page.
        e.repeat = m_repeat;
        m_entries.push_back(std::move(e));
        for (Band* c = band.child.get(); c; c = c->child.get()) {
            Entry ce;
            if (!renderBand(*c, ref, m_date, m_r.printableWidth(), ce)) break;
            ce.isChild = true;
            ce.repeat = m_repeat;
            m_entries.push_back(std::move(ce));
        }
        return true;
    }

    Report& m_r;
    const RowSource& m_rows;
    QDate m_date;
    std::vector<Entry> m_entries;
    std::vector<int> m_openHeaders;
    std::shared_ptr<const std::vector<int>> m_repeat;
};

class Pager {
public:
    Pager(Report& r, const RowSource& rows, const QDate& date, std::vector<Entry>& entries, Document& doc)
        : m_r(r), m_rows(rows), m_entries(entries), m_doc(doc), m_date(date) {
        m_footerHeight = r.pageFooter.enabled ? r.pageFooter.height : 0;
        // m_bottom is the lowest y for body bands: above the bottom margin and the page footer.
        m_bottom = r.paperHeight() - r.marginBottom - m_footerHeight;
    }

    // Lays the entries onto pages; always at least one page.
    void run() {
        if (m_entries.empty()) {
            newPage(-1, false);
            finishPage();
            return;
        }
        for (int i = 0; i < int(m_entries.size()); ++i) {
            Entry& e = m_entries[i];
            if (m_doc.pages.empty()) {
                newPage(i, false);
            } else if (m_content && e.forceNewPage && !e.isChild) {
                finishPage();
                newPage(i, false);
            } else if (m_content && m_y + needed(i) > m_bottom + 1e-9) {
                finishPage();
                newPage(i, true);
            }
            // Entries never repeated are placed with last set, so their ops are moved out.
            place(e, false, !e.printedAgain);
            m_content = true;
        }
        finishPage();
    }

private:
    // Room a band needs: itself and the bands it is kept with.
    double needed(int i) const {
        double total = m_entries[i].height;
        int j = i;
        // keepWithNext chains the following entries, and keepWithOnly limits the chain to the
        // named next bands. Example: heights 10, 8 and 6, the first two keeping with next, need 24
        // if that fits below the page header, else 10.
        while (m_entries[j].keepWithNext && j + 1 < int(m_entries.size())) {
            const Entry& next = m_entries[j + 1];
            if (!m_entries[j].keepWithOnly.isEmpty() && !m_entries[j].keepWithOnly.contains(next.name)) break;
            total += next.height;
            ++j;
        }
        // A chain longer than a page cannot be kept; then the band alone counts.
        if (total > m_bottom - m_pageTopContent) return m_entries[i].height;
        return total;
    }

    void newPage(int entry, bool repeat) {
        m_doc.pages.emplace_back();
        m_pageNo = int(m_doc.pages.size());
        m_y = m_r.marginTop;
        m_content = false;
        // The page header's row: the entry's row, otherwise row 0 when rows are used, otherwise
        // -1.
        const int row = entry >= 0 ? m_entries[entry].row : (m_rows.count() > 0 && !m_r.ignoreRows ? 0 : -1);
        m_pageRow = row;
        Entry head;
        if (renderBand(m_r.pageHeader, RowRef{&m_rows, row}, m_date, m_r.printableWidth(), head)) place(head);
        m_pageTopContent = m_y;
        // Repeats the open group headers and their children, skipping the entry that caused the
        // break and stopping at it.
        if (repeat && entry >= 0 && m_entries[entry].repeat) {
            for (int h : *m_entries[entry].repeat) {
                if (h == entry) continue;
                place(m_entries[h]);
                for (int c = h + 1; c < int(m_entries.size()) && m_entries[c].isChild; ++c) {
                    if (c == entry) break;
                    place(m_entries[c]);
                }
            }
        }
    }

    void finishPage() {
        Entry foot;
        if (renderBand(m_r.pageFooter, RowRef{&m_rows, m_pageRow}, m_date, m_r.printableWidth(), foot)) {
            // The footer goes at the footer position, whatever m_y was.
            m_y = m_r.paperHeight() - m_r.marginBottom - m_footerHeight;
            place(foot, true);
        }
    }

    // Puts a band at the current position; with `last` its ops are moved
    // onto the page, as it is never printed again.
    void place(Entry& e, bool footer = false, bool last = false) {
        Page& page = m_doc.pages.back();
        const double limit = footer ? m_r.paperHeight() - m_r.marginBottom : m_bottom;
        double h = e.height;
        // A band taller than the room of a whole page is cut at the page's bottom.
        if (m_y + h > limit + 1e-9 && !m_content) h = std::max(0.0, limit - m_y);
        const double x0 = m_r.marginLeft;
        page.ops.push_back(Op{Op::BandMark, x0, m_y, m_r.printableWidth(), h, {}, Align::Left, 0, e.name});
        for (Op& o : e.ops) {
            // Text starting at or below the cut is dropped, while lines and rects exactly at the
            // edge are kept.
            if (o.y >= h - 1e-9 && o.kind == Op::Text) continue;
            if (o.y > h + 1e-9) continue;
            // With last, the op's text and font are moved instead of copied; repeated headers keep
            // theirs.
            Op p = last ? std::move(o) : o;
            p.x += x0;
            p.y += m_y;
            if (p.kind == Op::Text && p.pen == kPageNumberMark) {
                p.text += QString::number(m_pageNo);
                p.pen = 0;
                // The page number is completed here and the text refitted to its width, with the
                // same baseline correction as in renderBand.
                const Font f = shrinkToFit(p.font, p.text, p.w);
                p.y += ascent(p.font) - ascent(f);
                p.font = f;
            }
            page.ops.push_back(std::move(p));
        }
        if (last) {
            e.ops.clear();
            e.ops.shrink_to_fit();
        }
        m_y += h;
    }

    Report& m_r;
    const RowSource& m_rows;
    std::vector<Entry>& m_entries;
    Document& m_doc;
    QDate m_date;
    double m_footerHeight = 0;
    double m_bottom = 0;
    double m_y = 0;
    double m_pageTopContent = 0;
    int m_pageNo = 0;
    int m_pageRow = -1;
    bool m_content = false;
};

}  // namespace

Document layout(Report& report, const RowSource& rows) {
    // The report hook runs before anything is read from the report, so it may change bands,
    // margins or the title.
    if (report.beforePrint) report.beforePrint(report);
    Document doc;
    doc.title = report.title;
    doc.landscape = report.landscape;
    doc.width = report.paperWidth();
    doc.height = report.paperHeight();
    doc.marginLeft = report.marginLeft;
    doc.marginTop = report.marginTop;
    doc.marginRight = report.marginRight;
    doc.marginBottom = report.marginBottom;
    // The print date is fixed for the whole layout.
    const QDate date = report.printDate.isValid() ? report.printDate : data::today();
    Builder builder(report, rows, date);
    std::vector<Entry> entries = builder.stream();
    // With NoPage an empty source gives a document without pages; otherwise Pager runs, and it
    // always makes at least one page.
    if (!report.ignoreRows && rows.count() == 0 && report.emptyMode == EmptyMode::NoPage) return doc;
    Pager pager(report, rows, date, entries, doc);
    pager.run();
    return doc;
}

// ---- Dump -------------------------------------------------------------------------

namespace {
// Adding 0.0 turns a negative zero into zero, so "-0.0" is never printed.
QString mm(double v) { return QString::number(round01(v) + 0.0, 'f', 1); }

QString fontText(const Font& f) {
    QString s = QStringLiteral("Arial ") + QString::number(f.size);
    if (f.bold) s += QStringLiteral(" b");
    if (f.italic) s += QStringLiteral(" i");
    return s;
}

QString alignText(Align a) {
    switch (a) {
    case Align::Right:
        return QStringLiteral("right");
    case Align::Center:
        return QStringLiteral("center");
    default:
        return QStringLiteral("left");
    }
}
}  // namespace

// One header line per page, then one line per op in drawing order, with millimetres to one
// decimal.
QString Document::dump() const {
    QString out;
    const QString orientation = landscape ? QStringLiteral("landscape") : QStringLiteral("portrait");
    for (int p = 0; p < pageCount(); ++p) {
        out += QStringLiteral("page %1/%2 A4 %3\n").arg(p + 1).arg(pageCount()).arg(orientation);
        for (const Op& o : pages[p].ops) {
            switch (o.kind) {
            case Op::BandMark:
                out += QStringLiteral("band %1 y=%2 h=%3\n").arg(o.text, mm(o.y), mm(o.h));
                break;
            case Op::Text:
                out += QStringLiteral("text x=%1 y=%2 w=%3 h=%4 %5 %6 \"%7\"\n")
                           .arg(mm(o.x), mm(o.y), mm(o.w), mm(o.h), fontText(o.font), alignText(o.align), o.text);
                break;
            case Op::Line:
                out += QStringLiteral("line x1=%1 y1=%2 x2=%3 y2=%4 w=%5\n")
                           .arg(mm(o.x), mm(o.y), mm(o.x + o.w), mm(o.y + o.h), QString::number(o.pen));
                break;
            case Op::Rect:
                out += QStringLiteral("rect x=%1 y=%2 w=%3 h=%4 pen=%5\n")
                           .arg(mm(o.x), mm(o.y), mm(o.w), mm(o.h), QString::number(o.pen));
                break;
            }
        }
    }
    return out;
}

// Only the page's text ops, in drawing order; an invalid page gives an empty list.
QStringList Document::texts(int page) const {
    QStringList out;
    if (page < 0 || page >= pageCount()) return out;
    for (const Op& o : pages[page].ops)
        if (o.kind == Op::Text) out << o.text;
    return out;
}

}  // namespace report
