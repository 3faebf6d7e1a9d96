#pragma once
// A project "1000" with two sheets, two rooms, three bill positions, two
// measurement positions on the first sheet and two fitters, the tables open
// and linked as the main window and the line editor's sheet view link them.
#include "datenmodulfixture.h"
#include "scripteddialogs.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

namespace edfix {

struct Umgebung {
    std::unique_ptr<TDatenModul> dm;
    int blatt1 = 0, blatt2 = 0;
    int raum1 = 0, raum2 = 0;
    int pos1 = 0, pos2 = 0, pos3 = 0;
    int aufpos1 = 0, aufpos2 = 0;
    int monteur1 = 0, monteur2 = 0;
};

// `mitDaten` false: only the project, no other rows.
Umgebung aufbauen(const data::ServerSettings& s, bool mitDaten = true);

// The project with the dialogs scripted and one window of type Form (an
// editor, a picker) made and shown on it. `vorher` runs on the project before
// the dialogs are scripted and the window is made (rows changed, links set,
// settings).
template <typename Form>
struct Fenster {
    explicit Fenster(const data::ServerSettings& s, const std::function<void(Umgebung&)>& vorher = {})
        : u(vorbereiten(s, vorher)), dm(*u.dm), w(nullptr, &dm) {
        w.show();
    }
    Umgebung u;
    TDatenModul& dm;
    ScriptedDialogs dialoge;
    Form w;

private:
    static Umgebung vorbereiten(const data::ServerSettings& s, const std::function<void(Umgebung&)>& vorher) {
        Umgebung u = aufbauen(s);
        if (vorher) vorher(u);
        return u;
    }
};

// The number of rows of a table in the database, optionally with a condition.
int anzahl(TDatenModul& dm, const QString& tabelle, const QString& bedingung = QString(),
           const QVariantList& werte = {});
// One value from the database.
QVariant wert(TDatenModul& dm, const QString& sql, const QVariantList& werte = {});

template <typename T>
T* kind(QWidget* w, const char* name) {
    T* k = w->findChild<T*>(QLatin1String(name));
    if (!k) qFatal("widget %s missing", name);
    return k;
}

inline void klick(QWidget* w, const char* name) { kind<QAbstractButton>(w, name)->click(); }

}  // namespace edfix
