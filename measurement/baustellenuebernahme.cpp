/*
 * Transfers rows of the site-capture table TabErfass into the current project's sheets, rooms,
 * bill positions (aufpos) and calculation lines (berech). Every command runs through befehl, which
 * takes the project number and runs the row work. On any exception befehl refreshes the data sets
 * and rethrows; otherwise it refreshes once and warns about rows whose position was missing.
 * schritt handles one row in a transaction: it optionally claims the row, checks its position,
 * finds or creates the sheet, then for each filled value finds or creates the room and inserts an
 * aufpos with its berech line. markiert skips rows already transferred and first lets
 * NachtragZuordnen assign a position to a "Nachtrag" row.
 */
#include "measurement/baustellenuebernahme.h"

#include "core/datenmodul.h"
#include "core/erfassregeln.h"
#include "core/zeilenregeln.h"
#include "platform/dialogs/dialogs.h"

#include <QSqlQuery>

namespace {

// Appends a two-digit, zero-padded number: ("wert", 3) gives "wert03".
QString nr(const char* praefix, int k) {
    return QStringLiteral("%1%2").arg(QLatin1String(praefix)).arg(k, 2, 10, QLatin1Char('0'));
}

const QString kNachtrag = QStringLiteral("Nachtrag");

}  // namespace

TBaustellenUebernahme::TBaustellenUebernahme(TDatenModul* datenModul) : dm(datenModul) {}

// A row is a Nachtrag only with lfdposnr 0 and posnr exactly "Nachtrag".
bool TBaustellenUebernahme::IstNachtrag(int lfdposnr, const QString& posnr) { return lfdposnr == 0 && posnr == kNachtrag; }

QString TBaustellenUebernahme::FehlendeMeldung(const QStringList& zeilen) {
    QStringList out;
    for (const QString& z : zeilen) out << z + QStringLiteral(": Position nicht gefunden, nicht übernommen.");
    return out.join(QLatin1Char('\n'));
}

TBaustellenUebernahme::Zeile TBaustellenUebernahme::aktuelleZeile() const {
    const data::DataSet& t = *dm->TabErfass;
    auto s = [&t](const QString& f) { return t.fieldByName(f).asString(); };
    Zeile z;
    z.lfdnr = t.fieldByName(QStringLiteral("lfdnr")).asInteger();
    z.blattnr = s(QStringLiteral("blattnr"));
    z.blattbez1 = s(QStringLiteral("blattbez1"));
    z.blattbez2 = s(QStringLiteral("blattbez2"));
    z.monteur = s(QStringLiteral("monteur"));
    z.datum = t.fieldByName(QStringLiteral("datum")).value();
    z.lfdposnr = t.fieldByName(QStringLiteral("lfdposnr")).asInteger();
    z.posnr = s(QStringLiteral("posnr"));
    z.einheit = s(QStringLiteral("einheit"));
    z.matbez = s(QStringLiteral("matbez"));
    // Reads the ten column groups raum01 to raum10, raumbez01 to raumbez10 and wert01 to wert10.
    for (int k = 1; k <= 10; ++k) {
        z.raum[k - 1] = s(nr("raum", k));
        z.raumbez[k - 1] = s(nr("raumbez", k));
        const QVariant w = t.fieldByName(nr("wert", k)).value();
        // A null value leaves the optional empty, so schritt skips that column; a 0.0 is set and
        // is transferred.
        if (!w.isNull()) z.wert[k - 1] = w.toDouble();
    }
    z.uebergeben = t.fieldByName(QStringLiteral("uebergeben")).asBoolean();
    return z;
}

// On PostgreSQL the new lfdnr comes from RETURNING; on other engines it comes from lastInsertId. A
// missing id throws a DbError that names the table.
int TBaustellenUebernahme::einfuegen(const QString& tabelle, const QString& sql, const QVariantList& werte) {
    data::Connection& c = dm->Verbindung();
    const bool pg = c.engine() == data::Engine::PostgreSQL;
    QSqlQuery& q = c.execCached(pg ? sql + QStringLiteral(" RETURNING lfdnr") : sql, werte);
    QVariant id = pg ? (q.next() ? q.value(0) : QVariant()) : q.lastInsertId();
    // finish frees the cached query so the next execCached can reuse it.
    q.finish();
    if (id.isNull()) throw data::DbError(QStringLiteral("Die laufende Nummer des neuen Datensatzes in %1 fehlt.").arg(tabelle));
    return id.toInt();
}

int TBaustellenUebernahme::blattFinden(const Zeile& z) {
    data::Connection& c = dm->Verbindung();
    const NummerBedingung b = NummerGleich(QStringLiteral("blattnr"), z.blattnr);
    QSqlQuery& q = c.execCached(
        QStringLiteral("select lfdnr from blatt where kommnr = ? and %1 order by lfdnr").arg(b.sql),
        QVariantList{m_kommnr} + b.werte);
    // When several sheets share the number, the lowest lfdnr is taken.
    const QVariant lfdnr = q.next() ? q.value(0) : QVariant();
    q.finish();
    if (!lfdnr.isNull()) return lfdnr.toInt();
    // A new sheet has no partial-invoice number: it counts as an offer sheet.
    return einfuegen(QStringLiteral("BLATT"),
                     QStringLiteral("insert into blatt (kommnr, blattnr, bezeichnung1, bezeichnung2, datum, monteur) "
                                    "values (?, ?, ?, ?, ?, ?)"),
                     {m_kommnr, z.blattnr, z.blattbez1, z.blattbez2, z.datum, z.monteur});
}

int TBaustellenUebernahme::raumFinden(const QString& raumnr, const QString& raumbez) {
    data::Connection& c = dm->Verbindung();
    const NummerBedingung b = NummerGleich(QStringLiteral("raumnr"), raumnr);
    QSqlQuery& q = c.execCached(QStringLiteral("select lfdnr from raum where kommnr = ? and %1 order by lfdnr").arg(b.sql),
                                QVariantList{m_kommnr} + b.werte);
    const QVariant lfdnr = q.next() ? q.value(0) : QVariant();
    q.finish();
    // A new room gets only its number and first description.
    if (!lfdnr.isNull()) return lfdnr.toInt();
    return einfuegen(QStringLiteral("RAUM"),
                     QStringLiteral("insert into raum (kommnr, raumnr, bezeichnung1) values (?, ?, ?)"),
                     {m_kommnr, raumnr, raumbez});
}

TBaustellenUebernahme::Ergebnis TBaustellenUebernahme::schritt(const Zeile& z, bool markieren) {
    data::Connection& c = dm->Verbindung();
    // Everything up to tx.commit below is one transaction; the early returns never reach that
    // commit.
    data::Transaction tx(c);
    if (markieren) {
        // Claims the row: nobody else has taken it meanwhile.
        QSqlQuery& q = c.execCached(
            QStringLiteral("update erfass set uebergeben = ? where lfdnr = ? and (uebergeben is null or uebergeben = ?)"),
            {true, z.lfdnr, false});
        // Zero rows affected means the row is already flagged uebergeben, for example by another
        // workstation, or it is gone.
        const int getroffen = q.numRowsAffected();
        q.finish();
        if (getroffen == 0) return Ergebnis::BereitsUebergeben;
    }
    bool hatWerte = false;
    for (const auto& w : z.wert) hatWerte = hatWerte || w.has_value();

    // The bill position first: a row that cannot be taken leaves nothing behind.
    QVariantList pos;
    // A row without values does no position lookup and inserts no aufpos, but blattFinden below
    // still finds or creates its sheet.
    if (hatWerte) {
        QSqlQuery& q = c.execCached(
            QStringLiteral("select lfdnr, losnr, titelnr, posnr, posbez1, posbez2, mengeges, einheit from position "
                           "where lfdnr = ? and kommnr = ?"),
            {z.lfdposnr, m_kommnr});
        // Copies the eight columns in select order; the inserts below use pos.at(0) to pos.at(7)
        // in that order.
        if (q.next())
            for (int i = 0; i < 8; ++i) pos << q.value(i);
        q.finish();
        if (pos.isEmpty()) {
            // Kept for the warning that befehl shows when the command ends.
            m_fehlend << QStringLiteral("Blatt %1, Pos. %2").arg(z.blattnr, z.posnr);
            return Ergebnis::PositionFehlt;
        }
    }

    const int blatt = blattFinden(z);
    for (int k = 1; k <= 10; ++k) {
        if (!z.wert[k - 1]) continue;
        const double wert = *z.wert[k - 1];
        const int raum = raumFinden(z.raum[k - 1], z.raumbez[k - 1]);
        // mengeges from the position goes into angmenge.
        const int aufpos = einfuegen(
            QStringLiteral("AUFPOS"),
            QStringLiteral("insert into aufpos (lfdposnr, lfdblattnr, lfdraumnr, kommnr, losnr, titelnr, posnr, "
                           "bezeichnung1, bezeichnung2, angmenge, einheit) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {pos.at(0), blatt, raum, m_kommnr, pos.at(1), pos.at(2), pos.at(3), pos.at(4), pos.at(5), pos.at(6),
             pos.at(7)});
        // The line as the line rules make it: count and total the value, the
        // total rounded by the row's unit.
        zeilen::Faktoren f;
        f.anzahl = wert;
        f.vorzeichen = QStringLiteral("+");
        f.einheit = z.einheit;
        const double gesamt = zeilen::Summe(f);
        einfuegen(QStringLiteral("BERECH"),
                  QStringLiteral("insert into berech (aufmassposnr, lfdznr, anzahl, gesamt, text, einheit, vorzeichen, "
                                 "kommnr) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {aufpos, 1, wert, gesamt, z.matbez, z.einheit, QStringLiteral("+"), m_kommnr});
        // A fresh aufpos has only this one line, so menge equals gesamt; a null sum reads as 0.
        QSqlQuery& summe = c.execCached(QStringLiteral("select sum(gesamt) from berech where aufmassposnr = ?"), {aufpos});
        const double menge = summe.next() ? summe.value(0).toDouble() : 0.0;
        summe.finish();
        c.execCached(QStringLiteral("update aufpos set aufmenge = ? where lfdnr = ?"), {menge, aufpos}).finish();
        // The optional NachRaum callback is told the number of each column it has transferred.
        if (NachRaum) NachRaum(k);
    }
    tx.commit();
    // After the commit, the loaded TabErfass row is flagged without a reload.
    if (markieren) dm->TabErfass->setLoadedValue(QStringLiteral("lfdnr"), z.lfdnr, QStringLiteral("uebergeben"), true);
    return Ergebnis::Uebernommen;
}

TBaustellenUebernahme::Ergebnis TBaustellenUebernahme::markiert() {
    Zeile z = aktuelleZeile();
    // Checks the loaded flag only; the claim in schritt still guards against a change made
    // meanwhile.
    if (z.uebergeben) return Ergebnis::BereitsUebergeben;
    if (IstNachtrag(z.lfdposnr, z.posnr)) {
        // Without a handler, or when the handler declines, the row is skipped.
        if (!NachtragZuordnen || !NachtragZuordnen()) return Ergebnis::NichtZugeordnet;
        z = aktuelleZeile();  // the assigned position is in the row now
    }
    return schritt(z, true);
}

void TBaustellenUebernahme::nachFehler() {
    // Rows the data sets may hold from before the rollback go.
    for (data::DataSet* ds : {static_cast<data::DataSet*>(dm->TabErfass), static_cast<data::DataSet*>(dm->TabBlatt),
                              static_cast<data::DataSet*>(dm->TabRaum), static_cast<data::DataSet*>(dm->TabRavezuzPos),
                              static_cast<data::DataSet*>(dm->TabBerechnung)}) {
        // Closed data sets are left alone.
        if (!ds->isActive()) continue;
        try {
            if (ds->isEditing()) ds->cancel();
            ds->refresh();
        } catch (const data::DbError&) {
            // The first failure is the one reported.
        }
    }
}

void TBaustellenUebernahme::abschliessen() {
    // The new sheets, rooms and positions become visible once per command.
    for (data::DataSet* ds : {static_cast<data::DataSet*>(dm->TabBlatt), static_cast<data::DataSet*>(dm->TabRaum),
                              static_cast<data::DataSet*>(dm->QBlatt), static_cast<data::DataSet*>(dm->QRaum),
                              static_cast<data::DataSet*>(dm->TabRavezuzPos), static_cast<data::DataSet*>(dm->TabBerechnung)})
        if (ds->isActive()) ds->refresh();
    // The exchange empties m_fehlend for the next command.
    const QStringList fehlend = std::exchange(m_fehlend, {});
    if (!fehlend.isEmpty()) dialogs::warning(FehlendeMeldung(fehlend));
}

void TBaustellenUebernahme::befehl(const std::function<void()>& zeilen, bool teilweise) {
    data::TableDataSet* t = dm->TabErfass;
    // An empty capture table does nothing: no refresh and no message.
    if (t->isEmpty()) return;
    t->checkBrowseMode();
    // Every query in this command uses the current project row's number.
    m_kommnr = dm->TabProjekt->fieldByName(QStringLiteral("kommnr")).asString();
    try {
        zeilen();
    } catch (...) {
        // Taken out so the next command starts with an empty list, whether or not it is shown.
        const QStringList fehlend = std::exchange(m_fehlend, {});
        nachFehler();
        // Rows before the failing one stay transferred and flagged.
        if (teilweise && !fehlend.isEmpty()) dialogs::warning(FehlendeMeldung(fehlend));
        throw;
    }
    abschliessen();
}

void TBaustellenUebernahme::EinzelnOhneKz() {
    // Without the claim, uebergeben is neither checked nor set, so the row can be transferred
    // again; the result is ignored.
    befehl([this] { schritt(aktuelleZeile(), false); }, false);
}

void TBaustellenUebernahme::EinzelnMitKz() {
    // A row already transferred, or left unassigned, returns its result silently.
    befehl([this] { markiert(); }, false);
}

void TBaustellenUebernahme::Alle() {
    befehl(
        [this] {
            data::TableDataSet* t = dm->TabErfass;
            // Each row commits in its own transaction, so rows before a failing one stay
            // transferred.
            for (t->first(); !t->eof(); t->next()) markiert();
        },
        true);
}
