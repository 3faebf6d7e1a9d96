#pragma once
// German texts on Qt's standard buttons and dialogs ("Ja", "Nein", "Abbrechen").
class QApplication;

// Loads Qt's German translation (qtbase_de) from Qt's translation folder and
// installs it; false when it is not there (the program goes on in English).
bool DeutscheUebersetzungLaden(QApplication& app);
