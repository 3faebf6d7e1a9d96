#pragma once
// What a view shows of an item's text, read from its pixels: whether the
// row cut off part of the glyphs (the dots of „Ö“, the tails of „g“).
class QAbstractItemView;
class QModelIndex;

namespace zeilenbild {

// The rows of pixels with ink that the item's text has when drawn freely in
// its font, less the rows with ink inside the item's row as the view draws
// it: 0 when the row shows the whole text, more when the row cut it.
int fehlendeZeilen(QAbstractItemView* ansicht, const QModelIndex& index);

}  // namespace zeilenbild
