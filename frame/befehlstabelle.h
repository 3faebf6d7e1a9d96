#pragma once
// The main window's commands: every button and menu item is a QAction found
// by its objectName. A command that opens another window stays disabled
// until that window's opener is connected; from then on it follows its own
// enable rule (set with freigeben()). Handlers run guarded: a database error
// or another exception is shown as a message, an abort is silent.
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>

class QAction;

class TBefehlsTabelle : public QObject {
    Q_OBJECT
public:
    explicit TBefehlsTabelle(QObject* parent);

    // The names of the windows that can be connected.
    static const QStringList& fensterNamen();

    // A new command; `fenster` names the window it opens (or is empty).
    QAction* aktion(const QString& name, const QString& text, const QString& hinweis, const QString& fenster,
                    std::function<void()> handler);
    // An existing action (a menu's) under the table's enable rule.
    void aufnehmen(const QString& name, QAction* a);
    // A command whose usability depends on windows in another way than by
    // the one it names (evaluated at every update).
    void verbundenWenn(const QString& name, std::function<bool()> regel);

    QAction* befehl(const QString& name) const { return m_befehle.value(name, nullptr); }

    bool fensterVerbinden(const QString& fensterName, std::function<void()> oeffnen);
    bool fensterVerbunden(const QString& fensterName) const { return m_oeffner.contains(fensterName); }
    // Opens the window through its opener; nothing when none is connected.
    void oeffnen(const QString& fensterName);

    // The command's own enable rule.
    void freigeben(QAction* a, bool an);
    void freigeben(const QString& name, bool an) { freigeben(befehl(name), an); }
    void alleAktualisieren();

    // Runs f; errors become messages.
    static void ausfuehren(const std::function<void()>& f);

private:
    void aktualisieren(QAction* a);
    QHash<QString, QAction*> m_befehle;
    QHash<QAction*, QString> m_fensterVon;
    QHash<QAction*, std::function<bool()>> m_regeln;
    QHash<QString, std::function<void()>> m_oeffner;
};
