#pragma once
// A page view over a laid-out document: one page at a time, zoom in whole
// percent (2 to 2000; 100 is the paper's real size on the screen), fitted to
// the width until a zoom is set, scroll bars of its own. Steps outside the
// zoom range and page numbers outside 1..count are ignored; every page change
// scrolls back to the top left corner.
#include "platform/report/report.h"

#include <QAbstractScrollArea>
#include <memory>

namespace report {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    void setDocument(std::shared_ptr<const Document> doc);
    const Document* document() const { return m_doc.get(); }
    std::shared_ptr<const Document> sharedDocument() const { return m_doc; }

    int pageNumber() const { return m_page; }  // 1-based; 0 without pages
    int pageCount() const { return m_doc ? m_doc->pageCount() : 0; }
    void setPageNumber(int page);

    int zoom() const { return m_zoom; }
    // Sets a fixed zoom; ignored outside 2..2000.
    void setZoom(int percent);
    bool fitsWidth() const { return m_fit; }

    static constexpr int kZoomMin = 2;
    static constexpr int kZoomMax = 2000;

Q_SIGNALS:
    void pageChanged(int page);
    void zoomChanged(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double pxPerMm() const;
    void updateScrollBars();
    int fitZoom() const;

    std::shared_ptr<const Document> m_doc;
    int m_page = 0;
    int m_zoom = 100;
    bool m_fit = true;
};

}  // namespace report
