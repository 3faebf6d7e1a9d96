// Speed of the measurement-line editor and its tools on a position with 1,000
// lines: opening the editor, posting one typed line, renumbering the 1,000
// lines and appending 1,000 lines from the copy buffer, each against bare
// statements doing the same reads and writes in the same run.
#include "common/benchfixture.h"

#include "core/inidaten.h"
#include "measurement/berechnungform.h"
#include "measurement/zeilenkopie.h"

#include <QSqlQuery>

#include <benchmark/benchmark.h>

using namespace benchfix;

namespace {

// Returns the sheet lfdnr of a measurement position, or 0 when the position does not exist.
int blattVon(data::Connection& c, int aufpos) {
    QSqlQuery q = c.exec(QStringLiteral("select lfdblattnr from aufpos where lfdnr = ?"), {aufpos});
    return q.next() ? q.value(0).toInt() : 0;
}

// --- Opening the editor -------------------------------------------------------------

void BM_EditorOeffnen(benchmark::State& state) {
    // The timed part is showing the editor and then locating the sheet and the large position;
    // closing is paused.
    auto dm = datenModul(1);
    const int blatt = blattVon(dm->Verbindung(), aufposGross(1));
    TBerechnungForm f(nullptr, dm.get());
    for (auto _ : state) {
        f.show();
        dm->TabBlatt->locate(QStringLiteral("lfdnr"), {blatt});
        dm->TabRavezuzPos->locate(QStringLiteral("lfdnr"), {aufposGross(1)});
        // The line data set must hold all kZeilenGross lines after the position is located,
        // otherwise the run is reported as failed.
        if (dm->TabBerechnung->recordCount() != kZeilenGross) state.SkipWithError("lines missing");
        state.PauseTiming();
        f.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorOeffnen)->Unit(benchmark::kMillisecond);

// What the editor reads: the lookup lists, the project's sheets, the sheet's
// positions and the position's lines.
void BM_EditorOeffnenRoh(benchmark::State& state) {
    data::Connection c(datenbank().settings);
    c.open();
    const int blatt = blattVon(c, aufposGross(1));
    // All sheets and all rooms are read without a filter, as lookup lists.
    QSqlQuery blaetterAlle = vorbereitet(c, QStringLiteral("select * from blatt"));
    QSqlQuery raeumeAlle = vorbereitet(c, QStringLiteral("select * from raum"));
    QSqlQuery blaetter = vorbereitet(c, selectSql("BLATT", {"kommnr"}, {"kommnr"}));
    QSqlQuery positionen = vorbereitet(c, selectSql("AUFPOS", {"kommnr", "lfdblattnr"},
                                                    {"kommnr", "lfdblattnr", "losnr", "titelnr", "posnr"}));
    RohZeilenBuchung zeilen(c);
    for (auto _ : state) {
        ausfuehren(blaetterAlle);
        alleLesen(blaetterAlle);
        ausfuehren(raeumeAlle);
        alleLesen(raeumeAlle);
        blaetter.bindValue(0, kommnr(1));
        ausfuehren(blaetter);
        alleLesen(blaetter);
        positionen.bindValue(0, kommnr(1));
        positionen.bindValue(1, blatt);
        ausfuehren(positionen);
        alleLesen(positionen);
        zeilen.lesen(aufposGross(1));
    }
}
BENCHMARK(BM_EditorOeffnenRoh)->Unit(benchmark::kMillisecond);

// --- One line posted into a position with 1,000 lines ---------------------------------

void BM_ZeilePosten(benchmark::State& state) {
    auto dm = datenModul(1);
    data::DataSet* zeilen = dm->TabBerechnung;
    if (!dm->TabRavezuzPos->locate(QStringLiteral("lfdnr"), {aufposGross(1)})) {
        state.SkipWithError("measurement position missing");
        return;
    }
    zeilen->last();
    for (auto _ : state) {
        zeilen->append();
        zeilen->fieldByName(QStringLiteral("anzahl")).setText(QStringLiteral("2"));
        zeilen->fieldByName(QStringLiteral("laenge")).setText(QStringLiteral("3,5"));
        zeilen->fieldByName(QStringLiteral("text")).setText(QStringLiteral("Wand"));
        zeilen->post();
        state.PauseTiming();
        // Deletes the posted line while paused, so every iteration posts into a position of
        // exactly kZeilenGross lines.
        zeilen->deleteRecord();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ZeilePosten)->Unit(benchmark::kMillisecond);

void BM_ZeilePostenRoh(benchmark::State& state) {
    data::Connection c(datenbank().settings);
    c.open();
    RohZeilenBuchung roh(c);
    const int pos = aufposGross(1);
    for (auto _ : state) {
        // The typed line as bare values: count 2 and length 3.5 give the total 7.0, and the line
        // number kZeilenGross + 1 puts it after the existing lines.
        const QVariant neu =
            roh.buchen({pos, 2.0, 3.5, QVariant(), QVariant(), QStringLiteral("+"), QStringLiteral("Wand"), QVariant(),
                        QStringLiteral("m"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                        QVariant(), 7.0, kommnr(1), kZeilenGross + 1});
        state.PauseTiming();
        // Removes the inserted line by the id buchen returned.
        c.exec(QStringLiteral("delete from berech where lfdnr = ?"), {neu});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ZeilePostenRoh)->Unit(benchmark::kMillisecond);

// --- Renumbering 1,000 lines ---------------------------------------------------------------

void BM_Umnummerieren1000(benchmark::State& state) {
    auto dm = datenModul(1);
    if (!dm->TabRavezuzPos->locate(QStringLiteral("lfdnr"), {aufposGross(1)})) {
        state.SkipWithError("measurement position missing");
        return;
    }
    int start = 1;
    for (auto _ : state) {
        // The returned count must equal kZeilenGross. Alternating the start between 1 and 2 gives
        // 1 to 1,000 in one run and 2 to 1,001 in the next, so every line's number changes each
        // time.
        const int n = zeilenkopie::Umnummerieren(*dm, aufposGross(1), 0, {start, 1, true});
        if (n != kZeilenGross) state.SkipWithError("lines missing");
        start = start == 1 ? 2 : 1;  // every run writes new numbers
    }
    state.SetItemsProcessed(state.iterations() * kZeilenGross);
}
BENCHMARK(BM_Umnummerieren1000)->Unit(benchmark::kMillisecond);

void BM_Umnummerieren1000Roh(benchmark::State& state) {
    data::Connection c(datenbank().settings);
    c.open();
    // Selects the position's lines with line number 0 or higher, ordered by current line number
    // and then by lfdnr, so lines with the same number keep a fixed order.
    QSqlQuery auswahl = vorbereitet(c, QStringLiteral("select b.lfdnr from berech b, aufpos a where (a.lfdnr = ?) "
                                                      "and (a.lfdnr = b.aufmassposnr) and (b.lfdznr >= ?) "
                                                      "order by b.lfdznr, b.lfdnr"));
    QSqlQuery aendern = vorbereitet(c, QStringLiteral("update berech set lfdznr = ? where lfdnr = ?"));
    RohZeilenBuchung zeilen(c);
    int start = 1;
    for (auto _ : state) {
        // All updates run in one transaction, and afterwards the lines are read again.
        c.begin();
        auswahl.bindValue(0, aufposGross(1));
        auswahl.bindValue(1, 0);
        ausfuehren(auswahl);
        QList<int> nr;
        while (auswahl.next()) nr << auswahl.value(0).toInt();
        // Numbers run from start upward: 1,000 lines get start through start + 999.
        int z = start;
        for (int lfdnr : nr) {
            aendern.bindValue(0, z++);
            aendern.bindValue(1, lfdnr);
            ausfuehren(aendern);
        }
        c.commit();
        zeilen.lesen(aufposGross(1));
        start = start == 1 ? 2 : 1;
    }
    state.SetItemsProcessed(state.iterations() * kZeilenGross);
}
BENCHMARK(BM_Umnummerieren1000Roh)->Unit(benchmark::kMillisecond);

// --- Appending 1,000 lines from the copy buffer ---------------------------------------------

QList<int> quellen(data::Connection& c) {
    QList<int> out;
    QSqlQuery q = c.exec(QStringLiteral("select lfdnr from berech where aufmassposnr = ? order by lfdznr, lfdnr"),
                         {aufposGross(1)});
    while (q.next()) out << q.value(0).toInt();
    return out;
}

// Deletes the target position's lines and sets its quantity to 0, so each iteration appends to an
// empty position.
void leerMachen(data::Connection& c) {
    c.exec(QStringLiteral("delete from berech where aufmassposnr = ?"), {aufposLeer()});
    c.exec(QStringLiteral("update aufpos set aufmenge = 0 where lfdnr = ?"), {aufposLeer()});
}

void BM_Anfuegen1000(benchmark::State& state) {
    auto dm = datenModul(1);
    const QList<int> puffer = quellen(dm->Verbindung());
    if (!dm->TabRavezuzPos->locate(QStringLiteral("lfdnr"), {aufposLeer()})) {
        state.SkipWithError("measurement position missing");
        return;
    }
    for (auto _ : state) {
        const zeilenkopie::Ergebnis e = zeilenkopie::Anfuegen(*dm, puffer);
        if (e.eingefuegt != kZeilenGross) state.SkipWithError("lines missing");
        state.PauseTiming();
        leerMachen(dm->Verbindung());
        // The line data set is refreshed after the direct delete, so it does not keep the removed
        // lines.
        dm->TabBerechnung->refresh();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kZeilenGross);
}
BENCHMARK(BM_Anfuegen1000)->Unit(benchmark::kMillisecond);

// Each source line read by its number and inserted, then the quantity and the
// lines read again, in one transaction.
void BM_Anfuegen1000Roh(benchmark::State& state) {
    data::Connection c(datenbank().settings);
    c.open();
    const QList<int> puffer = quellen(c);
    QSqlQuery lesen = vorbereitet(c, QStringLiteral("select anzahl, laenge, breite, hoehe, vorzeichen, text, zeile, "
                                                    "bemerkung from berech where lfdnr = ?"));
    QSqlQuery einfuegen = vorbereitet(c, QStringLiteral("insert into berech (kommnr, aufmassposnr, lfdznr, anzahl, "
                                                        "laenge, breite, hoehe, vorzeichen, text, zeile, einheit, "
                                                        "bemerkung, gesamt) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    RohZeilenBuchung roh(c);
    const int ziel = aufposLeer();
    for (auto _ : state) {
        c.begin();
        int nr = 0;
        for (int q : puffer) {
            lesen.bindValue(0, q);
            ausfuehren(lesen);
            if (!lesen.next()) continue;
            einfuegen.bindValue(0, kommnr(1));
            einfuegen.bindValue(1, ziel);
            // New line numbers run 1, 2, … in buffer order.
            einfuegen.bindValue(2, ++nr);
            // Read columns 0 to 6 go to placeholders 3 to 9. Column 7 (bemerkung) skips slot 10
            // and goes to 11, because slot 10, the unit, is bound to "m" on the next line.
            for (int i = 0; i < 8; ++i) einfuegen.bindValue(3 + i + (i >= 7 ? 1 : 0), lesen.value(i));
            einfuegen.bindValue(10, QStringLiteral("m"));
            // The total is count × length only; for example, 2 × 3.5 gives 7.
            einfuegen.bindValue(12, lesen.value(0).toDouble() * lesen.value(1).toDouble());
            // Finished before the insert, so the lookup can be bound again for the next source
            // line.
            lesen.finish();
            ausfuehren(einfuegen);
        }
        // roh.mengeNeu runs for the target inside the transaction; the target's lines are read
        // after the commit.
        roh.mengeNeu(ziel);
        c.commit();
        roh.lesen(ziel);
        state.PauseTiming();
        leerMachen(c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kZeilenGross);
}
BENCHMARK(BM_Anfuegen1000Roh)->Unit(benchmark::kMillisecond);

}  // namespace

// Each entry names a timed benchmark and the bare-statement benchmark it is compared with,
// followed by the figures passed to hauptprogramm.
int main(int argc, char** argv) {
    return hauptprogramm(
        argc, argv,
        {{QStringLiteral("BM_EditorOeffnen"), QStringLiteral("BM_EditorOeffnenRoh"), 0, 50, 1},
         {QStringLiteral("BM_ZeilePosten"), QStringLiteral("BM_ZeilePostenRoh"), 0, 3, 1},
         {QStringLiteral("BM_Umnummerieren1000"), QStringLiteral("BM_Umnummerieren1000Roh"), 3.0, 200, 1},
         {QStringLiteral("BM_Anfuegen1000"), QStringLiteral("BM_Anfuegen1000Roh"), 3.0, 200, 1}},
        true);
}
