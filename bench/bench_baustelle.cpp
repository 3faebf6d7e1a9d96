// Speed of the site-capture transfer: 1,000 site rows (three room values each)
// turned into sheets, rooms, measurement positions and lines by "Alle (mit
// Kz.)", against bare statements doing the same writes with one transaction
// per row, in the same run.
#include "common/benchfixture.h"

#include "core/zeilenregeln.h"
#include "measurement/baustellenuebernahme.h"

#include <QSqlQuery>

#include <benchmark/benchmark.h>

using namespace benchfix;

namespace {

// Number of site rows written by erfassAnlegen for project 1.
constexpr int kErfass = 1000;
// Room values per site row; each becomes one measurement position with one line, so a full
// transfer writes 1,000 × 3 = 3,000 lines, the figure checked after every run.
constexpr int kWerte = 3;

// The highest lfdnr in each of the four tables a transfer writes to, taken before timing starts;
// every row above these numbers came from a run and is removed by zuruecksetzen.
struct Stand {
    int aufpos = 0, berech = 0, blatt = 0, raum = 0;
};

// Returns the largest lfdnr of the table, or 0 when the table is empty, because coalesce turns the
// null max into 0.
int groesste(data::Connection& c, const QString& tabelle) {
    QSqlQuery q = c.exec(QStringLiteral("select coalesce(max(lfdnr), 0) from ") + tabelle);
    q.next();
    return q.value(0).toInt();
}

Stand stand(data::Connection& c) {
    return {groesste(c, QStringLiteral("aufpos")), groesste(c, QStringLiteral("berech")),
            groesste(c, QStringLiteral("blatt")), groesste(c, QStringLiteral("raum"))};
}

// The 1,000 site rows of project 1 (made once, unmarked).
void erfassAnlegen(data::Connection& c) {
    // Any existing row in erfass means the rows are already there, so the call does nothing and
    // repeated calls on the same database share one set of rows.
    if (groesste(c, QStringLiteral("erfass")) > 0) return;
    // The positions of project 1 in lfdnr order; the site rows cycle through them.
    QList<int> positionen;
    QSqlQuery p = c.exec(QStringLiteral("select lfdnr from position where kommnr = ? order by lfdnr"), {kommnr(1)});
    while (p.next()) positionen << p.value(0).toInt();
    p.finish();
    // All 1,000 inserts run in one transaction.
    c.begin();
    QSqlQuery ein = vorbereitet(c, QStringLiteral(
        "insert into erfass (kommnr, blattnr, blattbez1, monteur, lfdposnr, posnr, einheit, matbez, raum01, raumbez01, "
        "raum02, raumbez02, raum03, raumbez03, wert01, wert02, wert03, uebergeben) "
        "values (?, ?, 'Baustelle', 'Huber', ?, ?, 'm2', 'Wand', 'BR1', 'Flur', 'BR2', 'Bad', 'BR3', 'Küche', ?, ?, ?, ?)"));
    for (int i = 0; i < kErfass; ++i) {
        // Eight values for the eight placeholders, in order. The sheet number is i / 16 padded to
        // two digits: rows 0 to 15 get "S00", rows 16 to 31 get "S01", and row 999 gets "S62",
        // which gives 63 sheets. The three values are 1 to 7 (from 1.0 + i % 7), a fixed 2.125,
        // and 0, 0.5, … 2.0 (from 0.5 × (i % 5)). Every row starts as not transferred.
        const QVariantList werte{kommnr(1), QStringLiteral("S%1").arg(i / 16, 2, 10, QLatin1Char('0')),
                                 positionen.at(i % positionen.size()), QStringLiteral("%1").arg(i % positionen.size()),
                                 1.0 + i % 7, 2.125, 0.5 * (i % 5), false};
        for (int k = 0; k < werte.size(); ++k) ein.bindValue(k, werte.at(k));
        ausfuehren(ein);
    }
    c.commit();
}

// Counts the measurement lines above the starting mark, which are the lines the last transfer
// wrote.
int anzahlNeu(data::Connection& c, const Stand& s) {
    QSqlQuery q = c.exec(QStringLiteral("select count(*) from berech where lfdnr > ?"), {s.berech});
    q.next();
    return q.value(0).toInt();
}

// Removes what a transfer wrote and clears the flags (outside the timing).
void zuruecksetzen(data::Connection& c, const Stand& s) {
    // One transaction deletes the lines first, then the positions they belong to, then the sheets
    // and rooms.
    c.begin();
    c.exec(QStringLiteral("delete from berech where lfdnr > ?"), {s.berech});
    c.exec(QStringLiteral("delete from aufpos where lfdnr > ?"), {s.aufpos});
    c.exec(QStringLiteral("delete from blatt where lfdnr > ?"), {s.blatt});
    c.exec(QStringLiteral("delete from raum where lfdnr > ?"), {s.raum});
    // Clears the flag on every site row, so the next iteration transfers all 1,000 rows again.
    c.exec(QStringLiteral("update erfass set uebergeben = ?"), {false});
    c.commit();
}

// Only t.Alle() is timed. Counting, resetting and refreshing run while the timer is paused.
void BM_BaustelleAlle1000(benchmark::State& state) {
    auto dm = datenModul(1);
    data::Connection& c = dm->Verbindung();
    erfassAnlegen(c);
    const Stand vorher = stand(c);
    // Refreshed so the site-row data set holds the rows erfassAnlegen may have just written on the
    // same connection.
    dm->TabErfass->refresh();
    TBaustellenUebernahme t(dm.get());
    for (auto _ : state) {
        t.Alle();
        state.PauseTiming();
        const int neu = anzahlNeu(c, vorher);
        zuruecksetzen(c, vorher);
        // Refreshed again after the reset so the next Alle() sees the cleared flags and not the
        // marked rows.
        dm->TabErfass->refresh();
        if (neu != kErfass * kWerte) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 lines written").arg(neu)));
            break;
        }
        state.ResumeTiming();
    }
    // Counts one item per site row, so the reported rate is in site rows.
    state.SetItemsProcessed(state.iterations() * kErfass);
}
BENCHMARK(BM_BaustelleAlle1000)->Unit(benchmark::kMillisecond);

// The same writes with bare prepared statements, one transaction per row.
void BM_BaustelleAlle1000Roh(benchmark::State& state) {
    // Uses its own connection to the same database and bypasses the data module.
    data::Connection c(datenbank().settings);
    c.open();
    erfassAnlegen(c);
    const Stand vorher = stand(c);
    QSqlQuery zeilen = vorbereitet(c, QStringLiteral(
        "select lfdnr, blattnr, blattbez1, blattbez2, datum, monteur, lfdposnr, einheit, matbez, raum01, raumbez01, "
        "raum02, raumbez02, raum03, raumbez03, wert01, wert02, wert03 from erfass where kommnr = ? order by blattnr, lfdnr"));
    // Marks a row only when its flag is null or false, so a row that is already marked stays
    // unchanged.
    QSqlQuery markieren = vorbereitet(c, QStringLiteral(
        "update erfass set uebergeben = ? where lfdnr = ? and (uebergeben is null or uebergeben = ?)"));
    QSqlQuery position = vorbereitet(c, QStringLiteral(
        "select lfdnr, losnr, titelnr, posnr, posbez1, posbez2, mengeges, einheit from position where lfdnr = ? and kommnr = ?"));
    QSqlQuery blatt = vorbereitet(c, QStringLiteral("select lfdnr from blatt where kommnr = ? and blattnr = ?"));
    QSqlQuery blattNeu = vorbereitet(c, QStringLiteral(
        "insert into blatt (kommnr, blattnr, bezeichnung1, bezeichnung2, datum, monteur) values (?, ?, ?, ?, ?, ?)"));
    QSqlQuery raum = vorbereitet(c, QStringLiteral("select lfdnr from raum where kommnr = ? and raumnr = ?"));
    QSqlQuery raumNeu = vorbereitet(c, QStringLiteral("insert into raum (kommnr, raumnr, bezeichnung1) values (?, ?, ?)"));
    QSqlQuery aufpos = vorbereitet(c, QStringLiteral(
        "insert into aufpos (lfdposnr, lfdblattnr, lfdraumnr, kommnr, losnr, titelnr, posnr, bezeichnung1, bezeichnung2, "
        "angmenge, einheit) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery berech = vorbereitet(c, QStringLiteral(
        "insert into berech (aufmassposnr, lfdznr, anzahl, gesamt, text, einheit, vorzeichen, kommnr) values (?, 1, ?, ?, ?, ?, '+', ?)"));
    QSqlQuery summe = vorbereitet(c, QStringLiteral("select sum(gesamt) from berech where aufmassposnr = ?"));
    QSqlQuery menge = vorbereitet(c, QStringLiteral("update aufpos set aufmenge = ? where lfdnr = ?"));
    auto binden = [](QSqlQuery& q, const QVariantList& werte) {
        for (int i = 0; i < werte.size(); ++i) q.bindValue(i, werte.at(i));
        ausfuehren(q);
    };
    // Looks a row up by its key and inserts it only when the lookup finds nothing, then returns
    // the found or new lfdnr; all site rows with the same sheet number therefore share one sheet.
    auto finden = [&](QSqlQuery& suche, const QVariantList& schluessel, QSqlQuery& neu, const QVariantList& werte) {
        binden(suche, schluessel);
        QVariant id = suche.next() ? suche.value(0) : QVariant();
        suche.finish();
        if (id.isNull()) {
            binden(neu, werte);
            id = neu.lastInsertId();
        }
        return id;
    };
    for (auto _ : state) {
        binden(zeilen, {kommnr(1)});
        // The selected rows are copied into memory, and the select is finished before any write
        // starts.
        QList<QVariantList> rows;
        while (zeilen.next()) {
            QVariantList r;
            for (int i = 0; i < 18; ++i) r << zeilen.value(i);
            rows << r;
        }
        zeilen.finish();
        // Each site row is written in its own transaction.
        for (const QVariantList& r : std::as_const(rows)) {
            c.begin();
            binden(markieren, {true, r.at(0), false});
            binden(position, {r.at(6), kommnr(1)});
            QVariantList pos;
            if (position.next())
                for (int i = 0; i < 8; ++i) pos << position.value(i);
            position.finish();
            const QVariant b = finden(blatt, {kommnr(1), r.at(1)}, blattNeu,
                                      {kommnr(1), r.at(1), r.at(2), r.at(3), r.at(4), r.at(5)});
            // For room k the number is at 9 + 2k, the name at 10 + 2k and the value at 15 + k; for
            // k = 1 that means raum02 at 11, raumbez02 at 12 and wert02 at 16.
            for (int k = 0; k < kWerte; ++k) {
                const QVariant ra = finden(raum, {kommnr(1), r.at(9 + 2 * k)}, raumNeu,
                                           {kommnr(1), r.at(9 + 2 * k), r.at(10 + 2 * k)});
                binden(aufpos, {pos.at(0), b, ra, kommnr(1), pos.at(1), pos.at(2), pos.at(3), pos.at(4), pos.at(5),
                                pos.at(6), pos.at(7)});
                const QVariant a = aufpos.lastInsertId();
                const double wert = r.at(15 + k).toDouble();
                // Count is the raw value. The total is that value rounded by NachEinheitRunden
                // using the site row's unit, the text is the material name, and the unit is the
                // site row's unit.
                binden(berech, {a, wert, zeilen::NachEinheitRunden(wert, r.at(7).toString()), r.at(8), r.at(7), kommnr(1)});
                // Sums the totals of all lines of the new position and writes that sum back as its
                // quantity.
                binden(summe, {a});
                const double m = summe.next() ? summe.value(0).toDouble() : 0.0;
                summe.finish();
                binden(menge, {m, a});
            }
            c.commit();
        }
        state.PauseTiming();
        const int neu = anzahlNeu(c, vorher);
        zuruecksetzen(c, vorher);
        if (neu != kErfass * kWerte) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 lines written").arg(neu)));
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kErfass);
}
BENCHMARK(BM_BaustelleAlle1000Roh)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Per site row: at most 3 times the bare statements, 2 ms (2 s for 1,000 rows).
    return hauptprogramm(argc, argv,
                         {{QStringLiteral("BM_BaustelleAlle1000"), QStringLiteral("BM_BaustelleAlle1000Roh"), 3.0, 2,
                           kErfass}});
}
