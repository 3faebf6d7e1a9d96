#pragma once
// Small shared routines of the measurement program: ERP text conversion,
// padding, OZ formatting, list joining, grid and tree helpers and the debug log.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class QBoxLayout;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Data role of a tree node that holds its state index (level + 1).
inline constexpr int ZustandsIndexRolle = Qt::UserRole + 1;
// Data role of a tree node that holds the data given to BaumPfadEinfuegen.
inline constexpr int KnotenDatenRolle = Qt::UserRole;

// The ERP project number being imported or matched; empty when none.
extern QString QuorbexKommnr;

// Converts a text read from the ERP files (DOS code page): the umlauts, ß, ³
// and ² are mapped, every other byte keeps its value as a Latin-1 character.
QString OemNachAnsi(const QByteArray& s);

// S followed by Zeichen up to Laenge characters; a longer text stays whole.
QString RechtsAuffuellen(const QString& s, int laenge, QChar zeichen);

// The position number split by the OZ mask: one character of PosNr per mask
// character, a dot wherever the mask character changes.
QString OzFormatieren(const QString& maske, const QString& posNr);

// Every item followed by ";", joined without separator.
void ListeVerbinden(const QStringList& liste, QString& zeile);
QString ListeVerbinden(const QStringList& liste);

// Index (from 0) of the last grid column whose field name is Feldname
// (case-sensitive); 0 when no column shows it. The grid passes the field
// names of its columns in column order.
int SpaltenIndex(const QStringList& spaltenFelder, const QString& feldname);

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

// The value unchanged: an empty field's value is 0 and so counts 0 in a sum.
double WertOderNull(double wert);

// Creates "DEBUG.TXT" empty in the settings folder; on failure shows
// "DebugFile konnte nicht angelegt werden".
void DebugAnlegen();
// Appends one line (date and time, ": ", text) to the debug log; on failure
// shows "In die DebugFile konnte nicht geschrieben werden".
void DebugSchreiben(const QString& text);
// The line DebugSchreiben writes for a moment, without the line end.
QString DebugZeile(const QDateTime& zeitpunkt, const QString& text);

class TDBBGrid;
// Selects (Markieren) or deselects every row of the grid's data set and
// answers the number of rows; the data set is left after its last row.
int AlleZeilenMarkieren(TDBBGrid* grid, bool markieren);
