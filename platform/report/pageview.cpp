/*
 * Shows one page of a shared laid-out Document in a scroll area, drawn on a grey viewport with a
 * border and a drop shadow, its top-left corner moving opposite to the scroll bar values. Zoom is
 * a percentage turned into pixels per millimetre through the widget's logical DPI. While fit mode
 * holds, each resize and each new document recompute it from the viewport width. Every change of
 * document, zoom or size resets the scroll bar ranges to the page's pixel size and repaints, and
 * paintPage draws the page with that scale and origin.
 */
#include "platform/report/pageview.h"

#include "platform/report/paint.h"

#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace report {

namespace {
constexpr int kBorder = 10;  // grey border around the page, pixels
}

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("QRPreview1"));
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    viewport()->setPalette(pal);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // The view follows the thumb while it is dragged.
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
}

void PageView::setDocument(std::shared_ptr<const Document> doc) {
    m_doc = std::move(doc);
    // A document without pages leaves the page at 0, which paintEvent treats as nothing to draw.
    m_page = pageCount() > 0 ? 1 : 0;
    if (m_fit) m_zoom = fitZoom();
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit pageChanged(m_page);
}

void PageView::setPageNumber(int page) {
    if (page < 1 || page > pageCount()) return;
    m_page = page;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit pageChanged(m_page);
}

void PageView::setZoom(int percent) {
    if (percent < kZoomMin || percent > kZoomMax) return;
    // An explicit zoom ends fit mode; no code here turns it back on.
    m_fit = false;
    m_zoom = percent;
    updateScrollBars();
    viewport()->update();
    emit zoomChanged(m_zoom);
}

// At 100% and 96 dpi: 96 / 25.4 ≈ 3.78 pixels per millimetre.
double PageView::pxPerMm() const { return m_zoom / 100.0 * logicalDpiX() / 25.4; }

int PageView::fitZoom() const {
    const double paper = m_doc ? m_doc->width : 210.0;
    const double avail = std::max(1, viewport()->width() - 2 * kBorder);
    // Example: a 210 mm page at 96 dpi in an 814 px viewport leaves 794 px, and the page at 100%
    // is about 793.7 px, so z = 100.
    const int z = int(avail / (paper * logicalDpiX() / 25.4) * 100.0);
    return std::clamp(z, kZoomMin, kZoomMax);
}

void PageView::updateScrollBars() {
    const double w = (m_doc ? m_doc->width : 210.0) * pxPerMm() + 2 * kBorder;
    const double h = (m_doc ? m_doc->height : 297.0) * pxPerMm() + 2 * kBorder;
    const QSize vp = viewport()->size();
    // The range is how far page plus both borders overflows the viewport; a page smaller than the
    // view gives 0, so there is no scrolling.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(w)) - vp.width()));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(h)) - vp.height()));
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setPageStep(vp.height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (m_fit) {
        const int z = fitZoom();
        if (z != m_zoom) {
            m_zoom = z;
            emit zoomChanged(m_zoom);
        }
    }
    updateScrollBars();
}

// No pixels are moved; paintEvent rereads the bar values and redraws everything.
void PageView::scrollContentsBy(int, int) { viewport()->update(); }

void PageView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    if (!m_doc || m_page < 1) return;
    const double s = pxPerMm();
    const QPointF origin(kBorder - horizontalScrollBar()->value(), kBorder - verticalScrollBar()->value());
    const QRectF paper(origin, QSizeF(m_doc->width * s, m_doc->height * s));
    // The shadow is drawn 3 px down and right first, so the white paper covers all of it except
    // the right and bottom edges.
    painter.fillRect(paper.translated(3, 3), QColor(64, 64, 64));
    painter.fillRect(paper, Qt::white);
    paintPage(painter, *m_doc, m_page - 1, s, origin);
}

}  // namespace report
