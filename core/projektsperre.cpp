/*
 * Writes PROJEKT.lock by conditional updates and remembers in m_gehalten the one number this
 * workstation holds; each write asks m_verbindung for the connection at that moment.
 */
#include "core/projektsperre.h"

#include "platform/data/connection.h"

#include <QSqlQuery>

namespace {
// The blank project's number is the empty text, never NULL.
QVariant nummer(const QString& kommnr) { return kommnr.isNull() ? QStringLiteral("") : kommnr; }
}  // namespace

TProjektSperre::TProjektSperre(std::function<data::Connection&()> verbindung) : m_verbindung(std::move(verbindung)) {}

bool TProjektSperre::setzen(data::Connection& verbindung, const QString& kommnr) {
    QSqlQuery q = verbindung.exec(
        QStringLiteral("update projekt set lock = 1 where kommnr = ? and (lock is null or lock <> 1)"), {nummer(kommnr)});
    // One affected row means this call turned a free lock into 1; zero means it was already 1 or
    // no such project exists.
    return q.numRowsAffected() == 1;
}

bool TProjektSperre::nehmen(const QString& kommnr) {
    if (haelt(kommnr)) return true;
    if (!setzen(m_verbindung(), kommnr)) return false;
    // One lock per workstation: a lock held on another project goes first.
    if (m_gehalten) freigeben();
    m_gehalten = kommnr;
    return true;
}

void TProjektSperre::nummerErhalten(const QString& kommnr) {
    // Only a held blank project (empty number) takes the new number.
    if (m_gehalten && m_gehalten->isEmpty()) m_gehalten = kommnr;
}

void TProjektSperre::freigeben() {
    if (!m_gehalten) return;
    const QString kommnr = *m_gehalten;
    // Forgotten before the write, so a failing update still leaves nothing held.
    m_gehalten.reset();
    m_verbindung().exec(QStringLiteral("update projekt set lock = 0 where kommnr = ? and lock = 1"), {nummer(kommnr)});
}

void TProjektSperre::loeschen(const QString& kommnr) {
    // No condition on the lock's value: this clears another workstation's lock as well.
    m_verbindung().exec(QStringLiteral("update projekt set lock = 0 where kommnr = ?"), {nummer(kommnr)});
    if (haelt(kommnr)) m_gehalten.reset();
}
