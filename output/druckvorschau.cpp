/*
 * Print preview window over a report::Document. A PageView shows the pages, the status bar shows
 * "Seite n von m", and a button bar pages, zooms, prints and closes. Each action that can change
 * the page or zoom calls SetSeitenStatus afterwards, which enables the paging buttons from the
 * view's page number and count. The printer is created on the first print and kept for later
 * prints in the same window. TQRCostumPreviewInterface opens the window either free-standing and
 * deleted on close, or modally as a local object.
 */
#include "output/druckvorschau.h"

#include "core/inidaten.h"
#include "frame/ravezuzform.h"
#include "frame/tools.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/printdialogs.h"
#include "platform/report/pageview.h"
#include "platform/report/paint.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPrinter>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// SP_CustomBase marks "no icon". Icon plus text shows both, an icon alone shows only the icon, and
// no icon shows only the text, as for the "+" button.
QToolButton* knopf(QWidget* parent, const char* name, const QString& hinweis, const QString& text = QString(),
                   QStyle::StandardPixmap bild = QStyle::SP_CustomBase) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hinweis);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    if (bild != QStyle::SP_CustomBase) b->setIcon(parent->style()->standardIcon(bild));
    if (!text.isEmpty()) b->setText(text);
    b->setToolButtonStyle(bild != QStyle::SP_CustomBase && !text.isEmpty() ? Qt::ToolButtonTextBesideIcon
                                                                           : Qt::ToolButtonIconOnly);
    if (bild == QStyle::SP_CustomBase) b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(28, 26);
    return b;
}
}  // namespace

TDruckvorschauForm::TDruckvorschauForm(std::shared_ptr<const report::Document> doc, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("DruckvorschauForm"));
    // A null document gives an empty title, so the window is titled just "Druckvorschau".
    const QString titel = doc ? doc->title : QString();
    setWindowTitle(titel.isEmpty() ? QStringLiteral("Druckvorschau") : QStringLiteral("Druckvorschau - ") + titel);
    setWindowFlags(Qt::Window);
    TRavezuzForm::HilfeKontextSetzen(this, 1310);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QRPreview1 = new report::PageView(this);
    // The filter takes over wheel events on the page area; see eventFilter.
    QRPreview1->viewport()->installEventFilter(this);
    layout->addWidget(QRPreview1, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto* panel0 = new QLabel(StatusBar1);
    panel0->setFixedWidth(100);
    PanelSeite = new QLabel(QStringLiteral("Seite"), StatusBar1);
    PanelSeite->setObjectName(QStringLiteral("PanelSeite"));
    PanelSeite->setFixedWidth(150);
    PanelSeite->setAlignment(Qt::AlignCenter);
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedWidth(200);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    StatusBar1->addWidget(panel0);
    StatusBar1->addWidget(PanelSeite);
    StatusBar1->addWidget(ProgressBar1);
    layout->addWidget(StatusBar1);

    m_leiste = new QFrame(this);
    m_leiste->setObjectName(QStringLiteral("Panel1"));
    m_leiste->setFrameShape(QFrame::StyledPanel);
    auto* reihe = new QHBoxLayout(m_leiste);
    // The row of buttons ends 15 pixels before the bar's right edge.
    reihe->setContentsMargins(4, 2, 15, 2);
    reihe->setSpacing(2);
    SpeedButtonDrucken = knopf(m_leiste, "SpeedButtonDrucken", QStringLiteral("Ausdruck starten"),
                               QStringLiteral("&Drucken"), QStyle::SP_DialogSaveButton);
    SpeedButtonZoomIn = knopf(m_leiste, "SpeedButtonZoomIn", QStringLiteral("größer"), QStringLiteral("+"));
    SpeedButtonZoonOut = knopf(m_leiste, "SpeedButtonZoonOut", QStringLiteral("kleiner"), QStringLiteral("\u2212"));
    SpeedButtonFirst = knopf(m_leiste, "SpeedButtonFirst", QStringLiteral("erste Seite"), {}, QStyle::SP_MediaSkipBackward);
    SpeedButtonPrev = knopf(m_leiste, "SpeedButtonPrev", QStringLiteral("vorherige Seite"), {}, QStyle::SP_MediaSeekBackward);
    SpeedButtonNext = knopf(m_leiste, "SpeedButtonNext", QStringLiteral("nächste Seite"), {}, QStyle::SP_MediaSeekForward);
    SpeedButtonLast = knopf(m_leiste, "SpeedButtonLast", QStringLiteral("letzte Seite"), {}, QStyle::SP_MediaSkipForward);
    SpeedButtonEnde = knopf(m_leiste, "SpeedButtonEnde", QStringLiteral("Vorschau beenden"), QStringLiteral("B&eenden"));
    for (QToolButton* b : {SpeedButtonDrucken, SpeedButtonZoomIn, SpeedButtonZoonOut, SpeedButtonFirst, SpeedButtonPrev,
                           SpeedButtonNext, SpeedButtonLast})
        reihe->addWidget(b);
    reihe->addStretch(1);
    reihe->addWidget(SpeedButtonEnde);
    layout->addWidget(m_leiste);

    connect(SpeedButtonDrucken, &QToolButton::clicked, this, &TDruckvorschauForm::SpeedButtonDruckenClick);
    connect(SpeedButtonZoomIn, &QToolButton::clicked, this, &TDruckvorschauForm::ZoomIn);
    connect(SpeedButtonZoonOut, &QToolButton::clicked, this, &TDruckvorschauForm::ZoomOut);
    connect(SpeedButtonFirst, &QToolButton::clicked, this, [this] {
        QRPreview1->setPageNumber(1);
        SetSeitenStatus();
    });
    connect(SpeedButtonPrev, &QToolButton::clicked, this, [this] {
        // The guards keep the page between 1 and the page count.
        if (QRPreview1->pageNumber() > 1) QRPreview1->setPageNumber(QRPreview1->pageNumber() - 1);
        SetSeitenStatus();
    });
    connect(SpeedButtonNext, &QToolButton::clicked, this, [this] {
        if (QRPreview1->pageNumber() < QRPreview1->pageCount()) QRPreview1->setPageNumber(QRPreview1->pageNumber() + 1);
        SetSeitenStatus();
    });
    connect(SpeedButtonLast, &QToolButton::clicked, this, [this] {
        QRPreview1->setPageNumber(QRPreview1->pageCount());
        SetSeitenStatus();
    });
    connect(SpeedButtonEnde, &QToolButton::clicked, this, &QDialog::close);

    // The document is set after the buttons exist, so the following SetSeitenStatus can already
    // see its page count.
    QRPreview1->setDocument(std::move(doc));
    resize(800, 600);
    SetSeitenStatus();
}

TDruckvorschauForm::~TDruckvorschauForm() = default;

void TDruckvorschauForm::SetSeitenStatus() {
    // For example, page 1 of 3 disables First and Prev, enables Next and Last, and shows "Seite 1
    // von 3".
    const int seite = QRPreview1->pageNumber();
    const int anzahl = QRPreview1->pageCount();
    SpeedButtonFirst->setEnabled(seite > 1);
    SpeedButtonPrev->setEnabled(seite > 1);
    SpeedButtonNext->setEnabled(seite < anzahl);
    SpeedButtonLast->setEnabled(seite < anzahl);
    PanelSeite->setText(QStringLiteral("Seite %1 von %2").arg(seite).arg(anzahl));
}

void TDruckvorschauForm::Anzeigen() {
    // The IniDaten setting chooses between a maximised window and a centred 800 by 600 one.
    if (IniDaten.AnsichtDruckvorschau) {
        showMaximized();
    } else {
        resize(800, 600);
        FensterZentrieren(this);
        showNormal();
    }
    SetSeitenStatus();
}

void TDruckvorschauForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SetSeitenStatus();
}

void TDruckvorschauForm::ZoomIn() {
    // Each step changes the zoom by 10.
    QRPreview1->setZoom(QRPreview1->zoom() + 10);
    SetSeitenStatus();
}

void TDruckvorschauForm::ZoomOut() {
    QRPreview1->setZoom(QRPreview1->zoom() - 10);
    SetSeitenStatus();
}

void TDruckvorschauForm::SpeedButtonDruckenClick() {
    const auto doc = QRPreview1->sharedDocument();
    // A report without pages prints nothing, not even an empty job.
    if (!doc || doc->pageCount() == 0) return;
    // Orientation and document name are set only when the printer is first created; later prints
    // reuse the same printer object.
    if (!m_drucker) {
        m_drucker = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_drucker->setPageOrientation(doc->landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        m_drucker->setDocName(doc->title);
    }
    QPrinter& printer = *m_drucker;
    // The range offered runs from 1 to the page count; the chosen from and to are passed on to
    // report::print.
    const printdialogs::Answer a = printdialogs::choose(printer, 1, doc->pageCount(), this);
    if (!a.accepted) return;
    QString fehler;
    if (!report::print(printer, *doc, a.from, a.to, &fehler)) dialogs::error(fehler);
}

void TDruckvorschauForm::scrollen(Qt::Orientation richtung, int vorzeichen) {
    QScrollBar* bar = richtung == Qt::Horizontal ? QRPreview1->horizontalScrollBar() : QRPreview1->verticalScrollBar();
    // For example, a scroll range of 0 to 2000 gives steps of 200; with integer division, a range
    // under 10 gives a step of 0.
    const int zehntel = (bar->maximum() - bar->minimum()) / 10;
    bar->setValue(bar->value() + vorzeichen * zehntel);
}

void TDruckvorschauForm::keyPressEvent(QKeyEvent* event) {
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_PageUp:
        // Clicking the button reuses the button's own page bounds check.
        SpeedButtonPrev->click();
        SetSeitenStatus();
        return;
    case Qt::Key_PageDown:
        SpeedButtonNext->click();
        SetSeitenStatus();
        return;
    case Qt::Key_Home:
        QRPreview1->setPageNumber(1);
        SetSeitenStatus();
        return;
    case Qt::Key_End:
        QRPreview1->setPageNumber(QRPreview1->pageCount());
        SetSeitenStatus();
        return;
    case Qt::Key_Plus:
        // Only the keypad's plus and minus zoom; the other plus and minus keys go on to QDialog.
        if (keypad) {
            ZoomIn();
            return;
        }
        break;
    case Qt::Key_Minus:
        if (keypad) {
            ZoomOut();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Alt with an arrow key scrolls by a tenth of the scroll range instead of moving the
        // focus.
        if (alt) {
            scrollen(Qt::Horizontal, event->key() == Qt::Key_Left ? -1 : 1);
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (alt) {
            scrollen(Qt::Vertical, event->key() == Qt::Key_Up ? -1 : 1);
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

bool TDruckvorschauForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QRPreview1->viewport() && event->type() == QEvent::Wheel) {
        const auto* w = static_cast<QWheelEvent*>(event);
        // One wheel notch has a delta of 120, so it gives one step and moves the page 30 pixels.
        // Smaller deltas give 0 steps and do not scroll. Returning true keeps the view from
        // scrolling again on its own.
        const int schritte = w->angleDelta().y() / 120;
        QScrollBar* bar = QRPreview1->verticalScrollBar();
        bar->setValue(bar->value() - schritte * 30);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QWidget* TQRCostumPreviewInterface::show(std::shared_ptr<const report::Document> doc) {
    // The window deletes itself on close; the returned pointer is valid only while the window is
    // open.
    auto* fenster = new TDruckvorschauForm(std::move(doc), nullptr);
    fenster->setAttribute(Qt::WA_DeleteOnClose);
    fenster->Anzeigen();
    return fenster;
}

void TQRCostumPreviewInterface::showModal(std::shared_ptr<const report::Document> doc) {
    // The window lives on the stack under the active window, and exec blocks until the preview is
    // closed.
    TDruckvorschauForm fenster(std::move(doc), QApplication::activeWindow());
    fenster.setModal(true);
    fenster.Anzeigen();
    fenster.exec();
}
