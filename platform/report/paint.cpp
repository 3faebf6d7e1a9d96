/*
 * Turns a Document's per-page drawing ops, given in millimetres, into QPainter calls on a screen
 * widget, a printer or a PDF writer. paintPage scales each op by pxPerMm and offsets it by origin.
 * print and writePdf set an A4 layout in the document's orientation with zero margins, open a
 * painter, derive pxPerMm from the device resolution and hand the page range to paintPages.
 * paintPages calls newPage between pages and repeats the range once per copy. Text gets a device
 * font scaled from the layout's points and is squeezed horizontally when the device draws it wider
 * than the layout measured.
 */
#include "platform/report/paint.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <optional>

namespace report {

namespace {

// The size is multiplied by pointScale so glyphs land at the millimetre size the layout used;
// hinting is off so widths follow the outlines rather than the pixel grid.
QFont deviceFont(const Font& f, double pointScale) {
    QFont font(fontFamily());
    font.setPointSizeF(f.size * pointScale);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

Qt::Alignment alignment(Align a) {
    switch (a) {
    case Align::Right:
        return Qt::AlignRight | Qt::AlignTop;
    case Align::Center:
        return Qt::AlignHCenter | Qt::AlignTop;
    default:
        return Qt::AlignLeft | Qt::AlignTop;
    }
}

// Zero margins in millimetres: the ops already include the report's margins.
QPageLayout a4(bool landscape) {
    return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Copies repeat the whole range: 2 copies of pages 1..3 draw 1,2,3,1,2,3. newPage comes before
// every page but the first, and a failing newPage stops at once with false.
bool paintPages(QPainter& painter, QPagedPaintDevice& device, const Document& doc, int from, int to, int copies,
                double pxPerMm) {
    bool first = true;
    for (int c = 0; c < copies; ++c)
        for (int p = from; p <= to; ++p) {
            if (!first && !device.newPage()) return false;
            first = false;
            paintPage(painter, doc, p - 1, pxPerMm);
        }
    return true;
}

}  // namespace

void paintPage(QPainter& painter, const Document& doc, int page, double pxPerMm, QPointF origin) {
    // An out-of-range page index draws nothing.
    if (page < 0 || page >= doc.pageCount()) return;
    // save and restore keep the render hints, font, pen and brush set here from reaching the
    // caller's painter, such as the page view's.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Point sizes are turned into pixels by the device's own resolution.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96.0;
    // Example: 200% on a 96 dpi screen gives pxPerMm ≈ 7.56 and pointScale 2, so a 10 pt text is
    // set at 20 pt.
    const double pointScale = pxPerMm * 25.4 / dpi;
    auto X = [&](double mm) { return origin.x() + mm * pxPerMm; };
    auto Y = [&](double mm) { return origin.y() + mm * pxPerMm; };
    // The device font and its metrics are rebuilt only when an op's Font differs from the previous
    // one; size -1 in the key forces a build on the first text.
    QFont current;
    std::optional<QFontMetricsF> currentMetrics;
    Font currentKey;
    currentKey.size = -1;
    for (const Op& o : doc.pages[page].ops) {
        switch (o.kind) {
        case Op::BandMark:
            break;
        case Op::Text: {
            if (o.text.isEmpty()) break;
            if (!(o.font == currentKey)) {
                currentKey = o.font;
                current = deviceFont(o.font, pointScale);
                painter.setFont(current);
                currentMetrics.emplace(current, painter.device());
            }
            painter.setPen(Qt::black);
            // The layout made the line fit its width; the painter holds it
            // there too. A generous height: a line is never cut below.
            QRectF r(X(o.x), Y(o.y), o.w * pxPerMm, o.h * pxPerMm * 2 + 1);
            // A device that draws the font wider than the reference (a screen's
            // rounding) gets the line squeezed to the width the layout measured.
            const double reference = textWidth(o.font, o.text) * pxPerMm;
            const double drawn = currentMetrics->horizontalAdvance(o.text);
            // Half a pixel of tolerance ignores rounding, and a zero reference width never
            // squeezes.
            const bool squeeze = drawn > reference + 0.5 && reference > 0;
            if (squeeze) {
                // Example: reference 100 px and drawn 104 px give f ≈ 0.96. The scale is anchored
                // at the right edge, the centre or the left edge by alignment, and the rect is
                // widened by 1/f around that anchor, so after scaling it maps back onto the
                // original rect.
                const double f = reference / drawn;
                const double anchor = o.align == Align::Right    ? r.right()
                                      : o.align == Align::Center ? r.center().x()
                                                                 : r.left();
                painter.save();
                painter.translate(anchor, 0);
                painter.scale(f, 1);
                painter.translate(-anchor, 0);
                r = QRectF(anchor - (anchor - r.left()) / f, r.top(), r.width() / f, r.height());
            }
            painter.drawText(r, int(alignment(o.align)) | Qt::TextSingleLine, o.text);
            if (squeeze) painter.restore();
            break;
        }
        case Op::Line: {
            // The pen is at least half a pixel wide, so thin rules stay visible when zoomed out.
            painter.setPen(QPen(Qt::black, std::max(o.pen * pxPerMm, 0.5)));
            painter.drawLine(QPointF(X(o.x), Y(o.y)), QPointF(X(o.x + o.w), Y(o.y + o.h)));
            break;
        }
        case Op::Rect: {
            painter.setPen(QPen(Qt::black, std::max(o.pen * pxPerMm, 0.5)));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(X(o.x), Y(o.y), o.w * pxPerMm, o.h * pxPerMm));
            break;
        }
        }
    }
    painter.restore();
}

bool print(QPrinter& printer, const Document& doc, int from, int to, QString* error) {
    // An empty document counts as success and prints nothing.
    if (doc.pageCount() == 0) return true;
    if (from <= 0) from = 1;
    // Example with 5 pages: from 0 and to 0 print 1..5, to 9 is clamped to 5, and from 4 with to 2
    // prints nothing and returns true.
    if (to <= 0 || to > doc.pageCount()) to = doc.pageCount();
    if (from > to) return true;
    // Full page puts painter coordinates at the paper edge, matching ops that already hold the
    // margins.
    printer.setFullPage(true);
    printer.setPageLayout(a4(doc.landscape));
    printer.setDocName(doc.title);
    // Devices that cannot make copies themselves (PDF) get the pages repeated.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = printer.outputFileName().isEmpty()
                         ? QStringLiteral("Der Drucker konnte nicht geöffnet werden.")
                         : QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(printer.outputFileName());
        return false;
    }
    // Device pixels per millimetre from the printer resolution: 600 dpi gives about 23.6.
    const double pxPerMm = printer.resolution() / 25.4;
    const bool ok = paintPages(painter, printer, doc, from, to, copies, pxPerMm);
    // end is called even after a failed page so the device is closed; either failure sets the one
    // message.
    const bool ended = painter.end();
    if ((!ok || !ended) && error) *error = QStringLiteral("Der Ausdruck konnte nicht abgeschlossen werden.");
    return ok && ended;
}

bool writePdf(const Document& doc, const QString& fileName, QString* error) {
    if (doc.pageCount() == 0) {
        if (error) *error = QStringLiteral("Der Bericht enthält keine Seite.");
        return false;
    }
    {
        // QPdfWriter reports no open failure of its own: try the file first.
        QFile probe(fileName);
        // The probe file closes when the block ends, before QPdfWriter opens the same name.
        if (!probe.open(QIODevice::WriteOnly)) {
            if (error) *error = QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(fileName);
            return false;
        }
    }
    QPdfWriter writer(fileName);
    // At 1200 dpi, pxPerMm is about 47.2, the same resolution the layout measures text at.
    writer.setResolution(1200);
    writer.setPageLayout(a4(doc.landscape));
    writer.setTitle(doc.title);
    writer.setCreator(QStringLiteral("Aufmaß"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error) *error = QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(fileName);
        return false;
    }
    const double pxPerMm = writer.resolution() / 25.4;
    paintPages(painter, writer, doc, 1, doc.pageCount(), 1, pxPerMm);
    return painter.end();
}

}  // namespace report
