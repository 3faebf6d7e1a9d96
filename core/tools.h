#pragma once
// Small shared routines of the measurement program: ERP text conversion,
// padding, OZ formatting, list joining, grid columns and the debug log.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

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

