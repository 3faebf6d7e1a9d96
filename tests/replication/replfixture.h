#pragma once
// Two databases of the measurement program's layout for the replication
// tests: the "network" and the "notebook", each of its engine.
#include "platform/data/connection.h"

#include <QString>
#include <QTest>
#include <memory>

namespace replfixture {

// QTest columns "netz" and "notebook" with the engine pairs sqlite/sqlite,
// postgres network with a sqlite notebook, and postgres/postgres.
void addEnginePairs();

struct Paar {
    data::ServerSettings netzEinstellungen;
    data::ServerSettings pcEinstellungen;
    std::unique_ptr<data::Connection> netz;
    std::unique_ptr<data::Connection> pc;
};

// Fresh databases with every table, both connections open. Nothing (and a
// QSKIP/QFAIL reason in *why, *skip) when an engine is not available.
std::unique_ptr<Paar> erzeugen(const QString& netz, const QString& notebook, QString* why, bool* skip);
// A fresh database of the engine with every table created.
std::optional<data::ServerSettings> datenbank(const QString& engine, QString* why, bool* skip);

// A network project "4711" with one Los, one title, three positions, two
// sheets, one room, and two fitters; returns the positions' running numbers.
QList<int> netzProjekt(data::Connection& c, const QString& kommnr = QStringLiteral("4711"), int lock = 0);
// One site-capture row; returns its running number.
int erfassZeile(data::Connection& c, const QString& kommnr, int lfdposnr, const QString& posnr, const QVariant& uebergeben,
                double wert = 1.5);

int anzahl(data::Connection& c, const QString& sql, const QVariantList& werte = {});

// One site-capture row with every text at the full width of its field, with
// umlauts; rows made with the same arguments differ in nothing but lfdnr.
int volleZeile(data::Connection& c, const QString& kommnr, int lfdposnr, const QString& posnr, double wert);

// Empty when the project's site-capture rows of all the notebooks stand on
// the network exactly once each (compared by content, as a multiset), are all
// marked transferred and no send is left open on a notebook; else what differs.
QString abweichung(data::Connection& netz, const QList<data::Connection*>& notebooks, const QString& kommnr);

}  // namespace replfixture

#define REPL_PAAR(var)                                                                        \
    QFETCH(QString, netz);                                                                    \
    QFETCH(QString, notebook);                                                                \
    QString var##_why;                                                                        \
    bool var##_skip = false;                                                                  \
    auto var = replfixture::erzeugen(netz, notebook, &var##_why, &var##_skip);                \
    if (!var && var##_skip) QSKIP(qPrintable(var##_why));                                    \
    if (!var) QFAIL(qPrintable(var##_why))
