#pragma once
// A banded report engine of our own.
//
// A report is a definition (bands holding items, groups on keys) laid over
// rows. layout() is a pure step from the definition and the rows to a
// Document: pages, each a list of drawing operations in millimetres from the
// paper's top-left corner. Text is measured once, at a fixed reference
// resolution (1200 dpi, Liberation Sans standing in for Arial), and every
// wrapped line is its own operation, so preview, printer and PDF break lines
// and pages identically (paint.h draws a page on any QPainter). Document::dump()
// gives a text form of the pages for exact tests.
//
// Bands and their order on the pages:
//  - page header on every page (first included), page footer at the bottom of
//    every page; the footer's height is reserved on every page;
//  - groups, outermost first, each keyed on a field or a function of the row.
//    A group opens with its header when its key differs from the previous
//    row's; a change of an outer key closes and reopens every inner group,
//    whether or not the outer header is printed. A key field that the rows do
//    not have never changes. Footers print when their group closes, inner
//    before outer, against the group's last row;
//  - detail once per row; summary once at the end;
//  - every band may have a child band printed right after it (also after a
//    repeated header).
// Breaks: a band that does not fit starts a new page (page header, then the
// headers of open groups flagged `repeatOnNewPage`, with their children).
// `forceNewPage` on a group starts a page before its header unless nothing but
// the page header (and repeated headers) is on the page yet, so a report never
// begins with an empty page. `keepWithNext` makes a band need room for itself
// and the band that follows it in print (along a chain); a disabled band is
// not printed and so passes the chain on. A band taller than a whole page is
// printed alone on a page and cut at its bottom.
// Sums: a Sum item adds its value for every row processed since its band last
// printed (also rows whose detail band is hidden); NULL adds 0. A sum in a
// group footer starts again when its group closes; a sum in the summary runs
// over the whole report.
// Run time changes: Report::beforePrint runs once before layout; a band's
// beforePrint runs before each instance is printed and may switch items,
// move or widen them, or switch the band itself off for that instance. The
// changes stay until changed again.
// Rows missing: an item bound to a field the rows do not have prints nothing;
// a NULL (or no row at all) under a mask prints as zero, as "" without mask.
// Bands bound to rows print against: a header its group's first row, a
// footer its group's last row, the page header and footer the first row on
// the page. A report without rows prints as its EmptyMode says; a form
// without data (`ignoreRows`) is always one page.
// Items: labels, fields (with masks, an onPrint text hook, word wrap with
// growth or a line limit), expressions, sums, page number, print date
// (fixed per layout; tests pass it), rectangles and rules, rules above and
// below an item. The paper is A4, portrait or landscape, margins per report.
// Fitting: a text line is never wider than its item and never reaches past
// the printable width. A single-line text is cut at the item's right edge
// (whole characters, no ellipsis); a number or date (a value of that type,
// a masked field, a sum, the page number, the print date) is never cut but
// printed in a font made smaller, in steps of 0.1 pt, until it fits, on the
// baseline of its line.
// Beside this header: paint.h (drawing, printing, PDF), pageview.h (the page
// widget), preview.h (the registered preview the engine shows reports in).
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace data {
class DataSet;
}

namespace report {

// ---- Rows -----------------------------------------------------------------

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int count() const = 0;
    virtual bool has(const QString& field) const = 0;
    // NULL for a row out of range or an unknown field.
    virtual QVariant value(int row, const QString& field) const = 0;
};

// Rows of a data set, read in place without moving its cursor.
class DataSetRows : public RowSource {
public:
    explicit DataSetRows(const data::DataSet* dataSet) : m_ds(dataSet) {}
    int count() const override;
    bool has(const QString& field) const override;
    QVariant value(int row, const QString& field) const override;

private:
    int slot(const QString& field) const;  // -1 when unknown; remembered per name
    const data::DataSet* m_ds;
    mutable QHash<QString, int> m_slots;
};

// Rows held in memory (tests, tools).
class MemoryRows : public RowSource {
public:
    MemoryRows() = default;
    explicit MemoryRows(const QStringList& fields);
    void add(const QVariantList& values) { m_rows.push_back(values); }
    int count() const override { return int(m_rows.size()); }
    bool has(const QString& field) const override;
    QVariant value(int row, const QString& field) const override;

private:
    QHash<QString, int> m_index;  // lower-case name -> column
    std::vector<QVariantList> m_rows;
};

// The row an item is printed for: row -1 means "no row" (an empty report's
// single detail, or a page header of a report without rows).
struct RowRef {
    const RowSource* rows = nullptr;
    int row = -1;
    bool has(const QString& field) const { return rows && rows->has(field); }
    QVariant value(const QString& field) const { return rows && row >= 0 ? rows->value(row, field) : QVariant(); }
};

// ---- Definitions ----------------------------------------------------------

enum class Align { Left, Right, Center };

// Arial in the given size; drawn and measured with Liberation Sans.
struct Font {
    double size = 8;
    bool bold = false;
    bool italic = false;
    bool operator==(const Font&) const = default;
};

using RowFunction = std::function<QVariant(const RowRef&)>;

struct Item {
    enum Kind {
        Label,       // `text`
        Field,       // the value of `field`
        Expr,        // the value of `function`
        Sum,         // the sum of `function` (or `field`) over the rows
        PageNumber,  // `text` followed by the page number
        PrintDate,   // `text` followed by the print date
        Rect,        // a rectangle, pen `pen`
        HLine        // a rule at `y` from `x` over `w`
    };
    Kind kind = Label;
    QString name;
    double x = 0, y = 0, w = 0, h = 0;
    Font font;
    Align align = Align::Left;
    bool enabled = true;
    QString text;
    QString field;
    QString mask;               // numbers through text::formatFloat; empty: plain
    RowFunction function;
    std::function<double(double)> afterSum;  // a transform of a sum before printing
    std::function<QString(const QString&)> onPrint;  // may change the text to print
    bool wordWrap = false;      // wraps at blanks inside `w`
    bool grow = false;          // the band grows to hold all lines
    int maxLines = 0;           // with word wrap: lines kept (0: all)
    bool autoSize = false;      // the width follows the text (left aligned)
    bool ruleAbove = false, ruleBelow = false;  // item frame lines
    double pen = 0.2;           // line width in mm for shapes and frames
    bool atBandBottom = false;  // HLine: at the band's bottom after it grew (y ignored)

    // Internal: running sum.
    double sum = 0;
};

struct Band {
    Band() = default;
    explicit Band(QString bandName, double bandHeight = 0) : name(std::move(bandName)), height(bandHeight) {}
    QString name;
    double height = 0;
    bool enabled = true;
    bool keepWithNext = false;
    QStringList keepWithOnly;   // when not empty: the chain goes on only to these bands
    std::vector<Item> items;
    std::shared_ptr<Band> child;
    std::function<void(Band&, const RowRef&)> beforePrint;

    Item& add(const Item& item);
    Item* item(const QString& itemName);  // nullptr when unknown
    Band& addChild(const QString& childName, double childHeight);
};

struct Group {
    QString name;
    QString keyField;           // used when keyFunction is empty
    RowFunction keyFunction;
    Band header;
    Band footer;
    bool forceNewPage = false;
    bool repeatOnNewPage = false;
};

// What a report without rows prints.
enum class EmptyMode {
    NoPage,          // no page at all
    DetailOnce,      // one page: page header, the detail once without a row, summary, page footer
    HeaderFooterOnly // one page: page header and page footer
};

struct Report {
    QString title;
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    EmptyMode emptyMode = EmptyMode::DetailOnce;
    bool ignoreRows = false;    // a form without data: one page, header and footer
    QDate printDate;            // "gedruckt:" date; the caller's today when invalid
    Band pageHeader{QStringLiteral("PageHeader")};
    Band pageFooter{QStringLiteral("PageFooter")};  // off until a report switches it on
    std::deque<Group> groups;  // a deque: references to a group stay valid while more are added
    Band detail{QStringLiteral("Detail")};
    Band summary{QStringLiteral("Summary")};  // off until a report switches it on
    std::function<void(Report&)> beforePrint;

    Report();
    double paperWidth() const { return landscape ? 297 : 210; }
    double paperHeight() const { return landscape ? 210 : 297; }
    double printableWidth() const { return paperWidth() - marginLeft - marginRight; }
    Group& addGroup(const QString& groupName);
    Group* group(const QString& groupName);
    // Every band by name (page bands, group headers and footers, detail,
    // summary and their children); nullptr when unknown.
    Band* band(const QString& bandName);
    // All of them, children included.
    std::vector<Band*> bands();
};

// ---- Result -----------------------------------------------------------------

struct Op {
    enum Kind { BandMark, Text, Line, Rect };
    Kind kind = Text;
    double x = 0, y = 0, w = 0, h = 0;  // Line: from (x, y) to (x + w, y + h)
    Font font;
    Align align = Align::Left;
    double pen = 0;
    QString text;               // Text: the line; BandMark: the band's name
};

struct Page {
    std::vector<Op> ops;
};

struct Document {
    QString title;
    bool landscape = false;
    double width = 210, height = 297;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;  // the printable area
    std::vector<Page> pages;
    int pageCount() const { return int(pages.size()); }
    // One line per operation, numbers in mm with one decimal.
    QString dump() const;
    // The texts of one page, each line of a text op once, in drawing order.
    QStringList texts(int page) const;
};

Document layout(Report& report, const RowSource& rows);

// ---- Text measurement (the fixed reference) ----------------------------------

// The family every text is drawn with.
QString fontFamily();
// Width of a text and height of a line in mm.
double textWidth(const Font& font, const QString& text);
double lineHeight(const Font& font);
// Height of a line above its baseline in mm.
double ascent(const Font& font);
// Breaks a text into lines of at most `width` mm: at blanks, a word longer
// than the width anywhere; line breaks in the text (CR LF or LF) are kept.
QStringList wrapText(const Font& font, const QString& text, double width);

// The printed text of a value: numbers through the mask (NULL as 0 under a
// mask), dates "dd.MM.yyyy" (with " hh:mm:ss" when the time is not 0),
// integers plain, other numbers in the general form, bytes as hexadecimal
// digits.
QString formatValue(const QVariant& value, const QString& mask);

}  // namespace report
