#pragma once
// Widget helpers shared by the windows: tree paths and row heights, button
// bars, marking every row of a grid, and placing windows on the screen.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractItemView;
class QBoxLayout;
class QFont;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDBBGrid;

// Data role of a tree node that holds its state index (level + 1).
inline constexpr int ZustandsIndexRolle = Qt::UserRole + 1;
// Data role of a tree node that holds the data given to BaumPfadEinfuegen.
inline constexpr int KnotenDatenRolle = Qt::UserRole;

// The first child of Eltern (the first top-level node when Eltern is null)
// whose text is exactly Text; null when there is none.
QTreeWidgetItem* KnotenSuchen(QTreeWidget* baum, QTreeWidgetItem* eltern, const QString& text);

// Finds or adds the nodes of the path level by level and returns the node of
// the last level (null for an empty path). Only a newly added last node gets
// Daten; every added node gets its state index (level + 1).
QTreeWidgetItem* BaumPfadEinfuegen(QTreeWidget* baum, const QStringList& pfad, const QVariant& daten);

// A flat tool button of a window's button bar (object name, caption, tool
// tip), added to the end of the bar.
QToolButton* LeistenKnopf(QWidget* fenster, QBoxLayout* leiste, const char* name, const QString& text,
                          const QString& hinweis);

// Selects (Markieren) or deselects every row of the grid's data set and
// answers the number of rows; the data set is left after its last row.
int AlleZeilenMarkieren(TDBBGrid* grid, bool markieren);

// The height a row of text in `schrift` needs so that every glyph of a German
// text, the dots and accents above capitals („Ö“, „É“) and the descenders
// included, lies within the row when the text is centred in it.
int ZeilenhoeheFuer(const QFont& schrift);
// Makes every row of the view at least as high as its font needs (see above);
// the trees' own rows are only as high as the font's ascent and descent.
void ZeilenhoeheAnpassen(QAbstractItemView* ansicht);

// Places a window (its outer frame's top left at `linksOben`) so that it lies
// wholly within the available area of the screen there: moved back inside,
// and made smaller where it is larger than that area.
void FensterPlatzieren(QWidget* fenster, QPoint linksOben);
// Centres a window on the available area of its screen, within that area.
void FensterZentrieren(QWidget* fenster);
