#include "zeilenbild.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace zeilenbild {
namespace {

bool tinte(QRgb p, QRgb grund) {
    const int d = std::max({std::abs(qRed(p) - qRed(grund)), std::abs(qGreen(p) - qGreen(grund)),
                            std::abs(qBlue(p) - qBlue(grund))});
    return d > 60;
}

// Rows of `bild` within `bereich` that hold ink against `grund`.
int tintenZeilen(const QImage& bild, const QRect& bereich, QRgb grund) {
    int zeilen = 0;
    for (int y = bereich.top(); y <= bereich.bottom(); ++y)
        for (int x = bereich.left(); x <= bereich.right(); ++x)
            if (tinte(bild.pixel(x, y), grund)) {
                ++zeilen;
                break;
            }
    return zeilen;
}

}  // namespace

int fehlendeZeilen(QAbstractItemView* ansicht, const QModelIndex& index) {
    const QString text = index.data().toString();
    const QVariant schriftRolle = index.data(Qt::FontRole);
    const QFont schrift = schriftRolle.isValid() ? schriftRolle.value<QFont>() : ansicht->font();

    // Drawn freely: black on white with room above and below.
    const QFontMetrics fm(schrift);
    QImage frei(fm.horizontalAdvance(text) + 20, fm.height() * 3, QImage::Format_RGB32);
    frei.fill(Qt::white);
    {
        QPainter p(&frei);
        p.setFont(schrift);
        p.setPen(Qt::black);
        p.drawText(QPoint(10, fm.height() + fm.ascent()), text);
    }
    const int soll = tintenZeilen(frei, frei.rect(), qRgb(255, 255, 255));

    // As the view draws it; the row's own background is read at its right end.
    const QImage bild = ansicht->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect zeile = ansicht->visualRect(index).intersected(bild.rect());
    const QRgb grund = bild.pixel(zeile.right() - 1, zeile.center().y());
    return soll - tintenZeilen(bild, zeile, grund);
}

}  // namespace zeilenbild
