// The print preview headless: page buttons and status, zoom steps and
// limits, keys, wheel, caption, window size, printing through the printer
// dialog (page range, cancel, a file that cannot be written, no pages).
#include "core/inidaten.h"
#include "frame/ravezuzform.h"
#include "output/druckvorschau.h"
#include "platform/dialogs/printdialogs.h"
#include "platform/report/pageview.h"
#include "scripteddialogs.h"

#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Builds a document of the given number of pages, each holding one text op "Seite N" with N
// counted from 1, so a PDF's text shows which pages were printed; zero pages gives an empty page
// list.
std::shared_ptr<const report::Document> dokument(int seiten, const QString& titel = QStringLiteral("Ravezuzliste")) {
    auto d = std::make_shared<report::Document>();
    d->title = titel;
    for (int i = 0; i < seiten; ++i) {
        report::Page p;
        report::Op o;
        o.kind = report::Op::Text;
        o.x = 10;
        o.y = 10;
        o.w = 100;
        o.h = 5;
        o.text = QStringLiteral("Seite %1").arg(i + 1);
        p.ops.push_back(o);
        d->pages.push_back(p);
    }
    return d;
}

// Enabled states of first, previous, next, last.
QString knoepfe(TDruckvorschauForm& f) {
    // Gives one character per button in the order first, previous, next, last, so "0011" means
    // only next and last are enabled, as on page 1 of 3.
    QString s;
    for (QToolButton* b : {f.SpeedButtonFirst, f.SpeedButtonPrev, f.SpeedButtonNext, f.SpeedButtonLast})
        s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

}  // namespace

class TestDruckvorschau : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function, so a setting a test changes, such as AnsichtDruckvorschau
    // in fenster, is reset for the next one.
    void init() { IniVorbelegen(); }

    // Each letter of aktion is one step: n, p, f and l click the next, previous, first and last
    // buttons; D, U, E and H press PageDown, PageUp, End and Home. For example "EU" goes to page 3
    // and back to page 2, where all four buttons are enabled.
    void seiten_data() {
        QTest::addColumn<int>("seiten");
        QTest::addColumn<QString>("aktion");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("knoepfe");
        QTest::newRow("one page") << 1 << "" << "Seite 1 von 1" << "0000";
        QTest::newRow("no page") << 0 << "" << "Seite 0 von 0" << "0000";
        QTest::newRow("first of three") << 3 << "" << "Seite 1 von 3" << "0011";
        QTest::newRow("next") << 3 << "n" << "Seite 2 von 3" << "1111";
        QTest::newRow("last") << 3 << "l" << "Seite 3 von 3" << "1100";
        QTest::newRow("page down on the last changes nothing") << 3 << "lD" << "Seite 3 von 3" << "1100";
        QTest::newRow("page up on the first changes nothing") << 3 << "U" << "Seite 1 von 3" << "0011";
        QTest::newRow("end then home") << 3 << "EH" << "Seite 1 von 3" << "0011";
        QTest::newRow("end, page up") << 3 << "EU" << "Seite 2 von 3" << "1111";
        QTest::newRow("last, previous, first") << 3 << "lpf" << "Seite 1 von 3" << "0011";
    }
    void seiten() {
        QFETCH(int, seiten);
        QFETCH(QString, aktion);
        QFETCH(QString, status);
        QFETCH(QString, knoepfe);
        TDruckvorschauForm f(dokument(seiten));
        f.show();
        for (QChar c : aktion) {
            switch (c.unicode()) {
            case 'n': QTest::mouseClick(f.SpeedButtonNext, Qt::LeftButton); break;
            case 'p': QTest::mouseClick(f.SpeedButtonPrev, Qt::LeftButton); break;
            case 'f': QTest::mouseClick(f.SpeedButtonFirst, Qt::LeftButton); break;
            case 'l': QTest::mouseClick(f.SpeedButtonLast, Qt::LeftButton); break;
            case 'D': QTest::keyClick(&f, Qt::Key_PageDown); break;
            case 'U': QTest::keyClick(&f, Qt::Key_PageUp); break;
            case 'E': QTest::keyClick(&f, Qt::Key_End); break;
            case 'H': QTest::keyClick(&f, Qt::Key_Home); break;
            }
        }
        QCOMPARE(f.PanelSeite->text(), status);
        QCOMPARE(::knoepfe(f), knoepfe);
        // The status is read a second time by object name, so the label must keep the object name
        // "PanelSeite" as well as the member.
        QCOMPARE(f.findChild<QLabel*>(QStringLiteral("PanelSeite"))->text(), status);
    }

    void zoom_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("schritte");
        QTest::addColumn<int>("ende");
        // The expected values follow steps of 10 with the limits at 5 and below 2000. From 95,
        // nine clicks reach 5 and the last three change nothing. From 1975, two clicks reach 1995
        // and the third stays there. In the keypad row, 100 minus two steps plus one gives 90.
        QTest::newRow("95 down stops at 5") << 95 << QString(12, QLatin1Char('-')) << 5;
        QTest::newRow("up stops below 2000") << 1975 << "+++" << 1995;
        QTest::newRow("keypad keys") << 100 << "kk+" << 90;
    }
    void zoom() {
        QFETCH(int, start);
        QFETCH(QString, schritte);
        QFETCH(int, ende);
        TDruckvorschauForm f(dokument(2));
        f.show();
        QVERIFY(f.QRPreview1->fitsWidth());
        f.QRPreview1->setZoom(start);
        for (QChar c : schritte) {
            if (c == QLatin1Char('-')) QTest::mouseClick(f.SpeedButtonZoonOut, Qt::LeftButton);
            if (c == QLatin1Char('+')) QTest::mouseClick(f.SpeedButtonZoomIn, Qt::LeftButton);
            if (c == QLatin1Char('k')) QTest::keyClick(&f, Qt::Key_Minus, Qt::KeypadModifier);
        }
        QCOMPARE(f.QRPreview1->zoom(), ende);
        QVERIFY(!f.QRPreview1->fitsWidth());
    }

    void scrollen() {
        TDruckvorschauForm f(dokument(2));
        f.show();
        // The zoom of 300 makes the page larger than the viewport, and the ranges are then set by
        // hand so the steps are predictable.
        f.QRPreview1->setZoom(300);
        QScrollBar* v = f.QRPreview1->verticalScrollBar();
        QScrollBar* h = f.QRPreview1->horizontalScrollBar();
        v->setRange(0, 1000);
        QTest::keyClick(&f, Qt::Key_Down, Qt::AltModifier);
        // From 0, Alt+Down moves to 100, and two Alt+Right presses move to 110. Both match a step
        // of one tenth of the range: 1000 gives 100, and 555 gives 55 per press.
        QCOMPARE(v->value(), 100);
        h->setRange(0, 555);
        QTest::keyClick(&f, Qt::Key_Right, Qt::AltModifier);
        QTest::keyClick(&f, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(h->value(), 110);
        // One wheel notch downwards (angle delta -120) is sent to the viewport, which moves the
        // vertical bar from 100 to 130.
        QWheelEvent rad(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.QRPreview1->viewport(), &rad);
        QCOMPARE(v->value(), 130);
        // A page change goes back to the top left.
        QTest::mouseClick(f.SpeedButtonNext, Qt::LeftButton);
        QCOMPARE(v->value(), 0);
        QCOMPARE(h->value(), 0);
    }

    void fenster_data() {
        QTest::addColumn<QString>("titel");
        QTest::addColumn<bool>("maximiert");
        QTest::addColumn<QString>("caption");
        QTest::newRow("title, normal") << "Ravezuzliste" << false << "Druckvorschau - Ravezuzliste";
        QTest::newRow("no title, maximised") << "" << true << "Druckvorschau";
    }
    void fenster() {
        QFETCH(QString, titel);
        QFETCH(bool, maximiert);
        QFETCH(QString, caption);
        IniDaten.AnsichtDruckvorschau = maximiert;
        TQRCostumPreviewInterface vorschau;
        QPointer<QWidget> w = vorschau.show(dokument(1, titel));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(w->isMaximized(), maximiert);
        // The 800×600 size is only checked for a normal window, because a maximised window's size
        // depends on the screen.
        if (!maximiert) QCOMPARE(w->size(), QSize(800, 600));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!w);  // frees itself on close
    }

    void drucken_data() {
        QTest::addColumn<int>("von");
        QTest::addColumn<int>("bis");
        QTest::addColumn<bool>("bestaetigt");
        QTest::addColumn<int>("seiten");  // in the PDF, -1: no file
        // With the four-page document, the range 2 to 3 gives 2 pages; 0 to 0 prints all 4; a
        // cancelled dialog writes no file.
        QTest::newRow("pages 2 to 3") << 2 << 3 << true << 2;
        QTest::newRow("all") << 0 << 0 << true << 4;
        QTest::newRow("cancelled") << 0 << 0 << false << -1;
    }
    void drucken() {
        QFETCH(int, von);
        QFETCH(int, bis);
        QFETCH(bool, bestaetigt);
        QFETCH(int, seiten);
        // pdfinfo is needed to count the pages of the written PDF, so without it the test is
        // skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) QSKIP("poppler-utils missing");
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("druck.pdf"));
        int minSeite = -1, maxSeite = -1;
        auto alt = printdialogs::setAnswerer([&](QPrinter& p, int mn, int mx) {
            minSeite = mn;
            maxSeite = mx;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(datei);
            return printdialogs::Answer{bestaetigt, von, bis};
        });
        ScriptedDialogs dialoge;
        TDruckvorschauForm f(dokument(4));
        f.show();
        QTest::mouseClick(f.SpeedButtonDrucken, Qt::LeftButton);
        printdialogs::setAnswerer(alt);
        QCOMPARE(minSeite, 1);
        QCOMPARE(maxSeite, 4);
        // Printing leaves the preview open.
        QVERIFY(f.isVisible());
        QVERIFY(dialoge.texts().isEmpty());
        QCOMPARE(QFile::exists(datei), seiten >= 0);
        if (seiten < 0) return;
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {datei});
        p.waitForFinished();
        // Matches the exact page count on pdfinfo's "Pages:" line, up to the line end, so 2 does
        // not also match 24.
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(seiten))));
    }

    void druckenOhneSeitenUndFehler() {
        int gefragt = 0;
        // The output path lies in a directory that does not exist, so the job accepted here cannot
        // write its file, and the form reports an error.
        auto alt = printdialogs::setAnswerer([&](QPrinter& p, int, int) {
            ++gefragt;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(QStringLiteral("/nonexistent/dir/x.pdf"));
            return printdialogs::Answer{true, 0, 0};
        });
        ScriptedDialogs dialoge;
        {
            // The empty form lives in its own block, so it is destroyed before the second form is
            // built.
            TDruckvorschauForm leer(dokument(0));
            QTest::mouseClick(leer.SpeedButtonDrucken, Qt::LeftButton);
            QCOMPARE(gefragt, 0);  // no pages: no job, no dialog
        }
        TDruckvorschauForm f(dokument(2));
        QTest::mouseClick(f.SpeedButtonDrucken, Qt::LeftButton);
        printdialogs::setAnswerer(alt);
        QCOMPARE(gefragt, 1);
        // Exactly one message, of kind error, carries the text that the file could not be written.
        QCOMPARE(dialoge.messages().size(), 1);
        QCOMPARE(dialoge.messages().first().kind, dialogs::Kind::Error);
        QVERIFY(dialoge.texts().first().contains(QStringLiteral("konnte nicht geschrieben werden")));
    }

    // A second print starts with the choices of the first.
    void druckerEinstellungenBleiben() {
        QTemporaryDir dir;
        QStringList gesehen;
        // Records the file name the printer holds each time the dialog is asked. The first print
        // sees an empty name, and the second sees the path set during the first. This shows the
        // printer settings survive a cancelled print.
        auto alt = printdialogs::setAnswerer([&](QPrinter& p, int, int) {
            gesehen << p.outputFileName();
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(dir.filePath(QStringLiteral("x.pdf")));
            p.setCopyCount(2);
            return printdialogs::Answer{false, 0, 0};
        });
        TDruckvorschauForm f(dokument(2));
        QTest::mouseClick(f.SpeedButtonDrucken, Qt::LeftButton);
        QTest::mouseClick(f.SpeedButtonDrucken, Qt::LeftButton);
        printdialogs::setAnswerer(alt);
        QCOMPARE(gesehen, (QStringList{QString(), dir.filePath(QStringLiteral("x.pdf"))}));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.pdf"))));  // cancelled both times
    }

    // Copies on a device that cannot make them (PDF) are printed as repeated pages.
    void kopien() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) QSKIP("poppler-utils missing");
        QTemporaryDir dir;
        const QString datei = dir.filePath(QStringLiteral("k.pdf"));
        // From three pages, the range 2 to 3 with two copies on PDF output gives 4 pages. The text
        // then holds "Seite 2" twice and never "Seite 1".
        auto alt = printdialogs::setAnswerer([&](QPrinter& p, int, int) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(datei);
            p.setCopyCount(2);
            return printdialogs::Answer{true, 2, 3};
        });
        TDruckvorschauForm f(dokument(3));
        QTest::mouseClick(f.SpeedButtonDrucken, Qt::LeftButton);
        printdialogs::setAnswerer(alt);
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {datei});
        p.waitForFinished();
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n"))));
        p.start(QStringLiteral("pdftotext"), {datei, QStringLiteral("-")});
        p.waitForFinished();
        const QString t = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(t.count(QStringLiteral("Seite 2")), 2);
        QCOMPARE(t.count(QStringLiteral("Seite 1")), 0);
    }

    void knopfTexte() {
        TDruckvorschauForm f(dokument(1));
        QCOMPARE(f.SpeedButtonDrucken->text(), QStringLiteral("&Drucken"));
        QCOMPARE(f.SpeedButtonDrucken->toolTip(), QStringLiteral("Ausdruck starten"));
        QCOMPARE(f.SpeedButtonEnde->text(), QStringLiteral("B&eenden"));
        QCOMPARE(f.SpeedButtonZoonOut->toolTip(), QStringLiteral("kleiner"));
        QCOMPARE(f.SpeedButtonZoomIn->toolTip(), QStringLiteral("größer"));
        QCOMPARE(TRavezuzForm::HilfeKontext(&f), 1310);
    }
};

// Creates the application and runs each private slot in order, with init before each test
// function.
QTEST_MAIN(TestDruckvorschau)
#include "tst_druckvorschau.moc"
