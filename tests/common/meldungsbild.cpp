/*
 * Saves a picture of a window with an error box centred over it, only when AUFMASS_BILDER names a
 * folder. The box is shown, waited for until exposed, and grabbed. It is then painted onto a grab
 * of the window, which is first grown onto a grey canvas when too small.
 */
#include "meldungsbild.h"

#include <QMessageBox>
#include <QPainter>
#include <QTest>

namespace meldungsbild {

void speichern(QWidget& w, const QString& titel, const QString& text, const QString& datei) {
    if (!qEnvironmentVariableIsSet("AUFMASS_BILDER")) return;
    QMessageBox box(&w);
    box.setWindowTitle(titel);
    box.setIcon(QMessageBox::Critical);
    box.setText(text);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QPixmap meldung = box.grab();
    QPixmap bild = w.grab();
    // The window picture must leave 20 pixels around the box on each side: a 300x200 window with a
    // 320x120 box gives a 360x200 canvas, with the window at its top left.
    if (bild.width() < meldung.width() + 40 || bild.height() < meldung.height() + 40) {
        QPixmap groesser(std::max(bild.width(), meldung.width() + 40), std::max(bild.height(), meldung.height() + 40));
        groesser.fill(Qt::darkGray);
        QPainter(&groesser).drawPixmap(0, 0, bild);
        bild = groesser;
    }
    QPainter maler(&bild);
    // The top-left corner that centres the box: (360-320)/2 = 20 and (200-120)/2 = 40 in that
    // example.
    const QPoint ecke((bild.width() - meldung.width()) / 2, (bild.height() - meldung.height()) / 2);
    maler.drawPixmap(ecke, meldung);
    maler.setPen(Qt::black);
    maler.drawRect(QRect(ecke, meldung.size()).adjusted(-1, -1, 0, 0));
    maler.end();
    bild.save(qEnvironmentVariable("AUFMASS_BILDER") + QLatin1Char('/') + datei);
}

}  // namespace meldungsbild
