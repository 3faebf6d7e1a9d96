#pragma once
// The print preview: one page at a time, zoom, page buttons, a page counter
// and printing through the printer dialog. Every report is shown here before
// anything is printed. The preview interface opens this window for the engine.
#include "platform/report/preview.h"

#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QStatusBar;
class QToolButton;
class QFrame;
class QPrinter;
namespace report {
class PageView;
}

class TDruckvorschauForm : public QDialog {
    Q_OBJECT
public:
    explicit TDruckvorschauForm(std::shared_ptr<const report::Document> doc, QWidget* parent = nullptr);
    ~TDruckvorschauForm() override;

    // Shows the window maximised with `AnsichtDruckvorschau`, else at 800 x
    // 600 in the middle of the screen.
    void Anzeigen();
    // Buttons, panel text "Seite n von m".
    void SetSeitenStatus();

    report::PageView* QRPreview1;
    QStatusBar* StatusBar1;
    QLabel* PanelSeite;
    QProgressBar* ProgressBar1;
    QToolButton* SpeedButtonDrucken;
    QToolButton* SpeedButtonZoomIn;
    QToolButton* SpeedButtonZoonOut;
    QToolButton* SpeedButtonFirst;
    QToolButton* SpeedButtonPrev;
    QToolButton* SpeedButtonNext;
    QToolButton* SpeedButtonLast;
    QToolButton* SpeedButtonEnde;

    void SpeedButtonDruckenClick();
    void ZoomIn();
    void ZoomOut();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scrollen(Qt::Orientation richtung, int vorzeichen);
    QFrame* m_leiste;
    // The printer settings of this preview: a second print starts with the first one's choices.
    std::unique_ptr<QPrinter> m_drucker;
};

// The program's preview for the report engine: show() opens the window
// without blocking, showModal() until it is closed. Each window frees itself
// when it closes.
class TQRCostumPreviewInterface : public report::PreviewInterface {
public:
    QWidget* show(std::shared_ptr<const report::Document> doc) override;
    void showModal(std::shared_ptr<const report::Document> doc) override;
};
