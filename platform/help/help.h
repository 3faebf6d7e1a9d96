#pragma once
// Help: the file "Rovidoz.chm" beside the program, opened with the desktop's
// handler. Context numbers are kept so that F1 in a window opens its topic;
// the desktop's handler has no notion of topics, so every context opens the
// file itself.
#include <QString>

namespace help {

// The help file's full path: the program's folder followed by "Rovidoz.chm".
QString helpFile();

// Checks the file at start-up; a missing file is reported once
// ("Hilfedatei nicht gefunden !" and the path) and the program goes on.
void install();

// Opens the help file for a window's context; false when it could not be
// opened, which is reported ("Hilfedatei nicht gefunden !" for a missing
// file, "Die Hilfedatei kann nicht geöffnet werden:" and the path when no
// program opens it).
bool showContext(int context);

// Replaces the opener (tests record the calls instead of starting a viewer).
using Opener = bool (*)(const QString& file, int context);
Opener setOpener(Opener opener);

}  // namespace help
