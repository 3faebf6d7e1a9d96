#pragma once
// The project lock PROJEKT.lock: 1 while a workstation has the project open
// or its header in edit, 0 (or empty) when free. Every write of the lock goes
// through this class, so that one rule holds everywhere: taking is one
// statement that succeeds only on a free lock (of two workstations only one
// gets it), and releasing writes 0 only for the lock this workstation holds,
// never over another workstation's lock. Clearing any lock is for the
// explicit "release by hand" commands only.
//
// The held project is remembered by its number; a blank project created here
// is held under the empty number until it gets its number when saved.
#include <QString>
#include <functional>
#include <optional>

namespace data {
class Connection;
}

class TProjektSperre {
public:
    // The connection is asked for at every write (the data module may reopen it).
    explicit TProjektSperre(std::function<data::Connection&()> verbindung);

    // Takes the lock of a free project; true when this call took it, which
    // makes it held here. A project held here already counts as taken.
    bool nehmen(const QString& kommnr);
    // Takes the lock in one statement; true when this call set it.
    static bool setzen(data::Connection& verbindung, const QString& kommnr);

    // Whether this workstation holds the lock of the project.
    bool haelt(const QString& kommnr) const { return m_gehalten && *m_gehalten == kommnr; }
    bool haeltEine() const { return m_gehalten.has_value(); }
    // The number of the held project; empty when none (or the blank one).
    QString offen() const { return m_gehalten.value_or(QString()); }

    // The held blank project got its number (saved or imported).
    void nummerErhalten(const QString& kommnr);

    // Writes 0 for the held lock and forgets it; nothing when none is held.
    // The lock is forgotten also when the write fails.
    void freigeben();
    // Forgets the held lock without writing (its project was deleted).
    void vergessen() { m_gehalten.reset(); }
    // Clears whatever lock the project has (release by hand).
    void loeschen(const QString& kommnr);

private:
    std::function<data::Connection&()> m_verbindung;
    std::optional<QString> m_gehalten;
};
