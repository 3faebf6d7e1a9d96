#pragma once
// Screenshots of a message as the user meets it, for looking at by eye.
#include <QString>

class QWidget;

namespace meldungsbild {

// With AUFMASS_BILDER set: the window `w` with an error box (caption
// `titel`, text `text`) over it, saved as `datei` into that folder;
// nothing otherwise.
void speichern(QWidget& w, const QString& titel, const QString& text, const QString& datei);

}  // namespace meldungsbild
