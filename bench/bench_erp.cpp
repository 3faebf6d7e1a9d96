// Import of a generated ERP project of 5,000 positions and transfer of its
// quantities back, each beside the same rows written with bare statements in
// one transaction (SQLite).
#include "common/benchfixture.h"
#include "common/konsole.h"
#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "erp/erpfiles.h"
#include "erp/erprueckgabe.h"
#include "erp/erpuebernahme.h"
#include "platform/data/storedproc.h"
#include "platform/dialogs/dialogs.h"
#include "platform/records/recordfile.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include "platform/data/engine.h"

namespace {

// Every benchmark compares its result against this count. It also fixes the title count: i / 100
// over 0..4999 yields titles 0 to 49, so the LTP file holds 1 + 50 + 5000 = 5051 records.
constexpr int kPositionen = 5000;
// The same padded number is written into the FKT record and every LTP record, and bound in the
// bare SQL, so lookups by project number only match when all of them use exactly this string.
const QString kKommnr = QStringLiteral("5000      ");

// One instance is shared by all benchmarks; the temporary folder holds the database and the ERP
// files and disappears with the instance.
struct Umgebung {
    QTemporaryDir dir;
    std::unique_ptr<TDatenModul> dm;
    QString ltp;

    // Logs in and builds the data module inside the temporary folder, then points the master
    // settings at that folder before any benchmark builds its ERP settings from the ini data. It
    // installs the stored procedures, opens the project and position tables, and writes an FKT
    // file with one project record for kKommnr.
    Umgebung() {
        dm = benchfix::anmeldenUndDatenModul(QStringLiteral("BENCH"), dir.path());
        IniDaten.MasterVerzeichnis = dir.path();
        IniDaten.MasterDatei = QStringLiteral("Quorbex");
        for (const data::ProcedureDef& def : TDatenModul::Prozeduren()) data::installProcedure(dm->Verbindung(), def);
        for (data::DataSet* ds : {static_cast<data::DataSet*>(dm->TabProjekt), static_cast<data::DataSet*>(dm->TabPosition)})
            ds->open();

        erp::TFktRecord p;
        p.setText(erp::TFktRecord::Kommnr, kKommnr.toLatin1());
        p.setText(erp::TFktRecord::Bezeichn, "Bench");
        records::createFile(dir.filePath("QX_FKT_1.DAT"), erp::TFktRecord::layout(), {p.daten()});
        ltp = dir.filePath("QX_LTP_1.DAT");
        // Every dialog is answered with true, so no question during import or transfer waits for a
        // user.
        dialogs::setAnswerer([](dialogs::Kind, const QString&, const QString&) { return true; });
    }

    // Rebuilds the LTP file from scratch: one 'L' record for Los 1, then a 'T' record before every
    // hundredth position, then the 'P' record. For example, i = 0 writes title 0 and position
    // 000000, and i = 100 writes title 1 and position 000100.
    void erpSchreiben() {
        QList<QByteArray> saetze;
        erp::TLtpRecord l;
        l.setByte(erp::TLtpRecord::Art, 'L');
        l.setText(erp::TLtpRecord::Kommnr, kKommnr.toLatin1());
        l.setText(erp::TLtpRecord::Losnr, "1");
        saetze << l.daten();
        for (int i = 0; i < kPositionen; ++i) {
            if (i % 100 == 0) {
                erp::TLtpRecord t;
                t.setByte(erp::TLtpRecord::Art, 'T');
                t.setText(erp::TLtpRecord::Kommnr, kKommnr.toLatin1());
                t.setText(erp::TLtpRecord::Titelnr, QByteArray::number(i / 100));
                saetze << t.daten();
            }
            erp::TLtpRecord r;
            r.setByte(erp::TLtpRecord::Art, 'P');
            r.setText(erp::TLtpRecord::Kommnr, kKommnr.toLatin1());
            r.setText(erp::TLtpRecord::Titelnr, QByteArray::number(i / 100));
            r.setText(erp::TLtpRecord::Posnr, QByteArray::number(i).rightJustified(6, '0'));
            r.setText(erp::TLtpRecord::PosText1, "Wand streichen");
            r.setText(erp::TLtpRecord::Einheit, "m\xfd");
            // Quantity slot 0 gets 10 + i, the same value the bare import binds as mengeges and as
            // the 'ANG' quantity; the transfer benchmarks write slot 1.
            r.setMenge(0, 10.0 + i);
            r.setReal6(erp::TLtpRecord::Preis, 12.5);
            saetze << r.daten();
        }
        records::createFile(ltp, erp::TLtpRecord::layout(), saetze);
    }

    // Deletes child tables before projekt and resets sqlite_sequence, so the next import's running
    // numbers start at 1 again. It then leaves one project row with an empty kommnr and lock 1 as
    // the current record of TabProjekt.
    void leeren() {
        for (const char* t : {"position", "posmenge", "los", "titel", "projekt"})
            dm->Verbindung().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        // Running numbers start again: the ERP link holds 16 bits only.
        dm->Verbindung().exec("DELETE FROM sqlite_sequence");
        dm->Verbindung().exec("INSERT INTO projekt (kommnr, lock, pos_oz) VALUES ('', 1, 0)");
        dm->TabProjekt->refresh();
        dm->TabProjekt->locate("kommnr", {QString("")});
    }
};

// Function-local static: built on first use, which is inside a benchmark and therefore after main
// has created the QApplication.
Umgebung& umgebung() {
    static Umgebung u;
    return u;
}

// Only the import itself is timed, including building ErpDateien and opening the FKT file;
// emptying the database and rewriting the LTP file happen while timing is paused.
void BM_Import(benchmark::State& state) {
    Umgebung& u = umgebung();
    for (auto _ : state) {
        state.PauseTiming();
        u.leeren();
        u.erpSchreiben();
        state.ResumeTiming();
        erp::ErpDateien erp(erp::ErpEinstellungenAusIni());
        erp.FktOeffnen();
        erp::TQuorbexImport import(*u.dm, erp);
        if (import.Importieren(kKommnr) != erp::TQuorbexImport::Ausgang::Importiert || import.Positionen != kPositionen)
            state.SkipWithError("import failed");
    }
    // Items are positions, so the reported rate is positions per second.
    state.SetItemsProcessed(state.iterations() * kPositionen);
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(3);


// The same rows (Los, titles, positions, offer quantities) in one transaction
// (argument 0), and committed per position like the import (argument 1).
void BM_ImportNackt(benchmark::State& state) {
    Umgebung& u = umgebung();
    for (auto _ : state) {
        state.PauseTiming();
        u.leeren();
        state.ResumeTiming();
        data::Connection& c = u.dm->Verbindung();
        // Argument 0 keeps one transaction for all rows; argument 1 commits after each position
        // and opens a new transaction.
        const bool einzeln = state.range(0) != 0;
        // Held in an optional so a fresh transaction can be emplaced after each commit; emplace
        // destroys the committed one first.
        std::optional<data::Transaction> t;
        t.emplace(c);
        QSqlQuery los(c.database());
        los.prepare("INSERT INTO los (kommnr, losnr, losbez1, losbez2, bearbeitet) VALUES (?, ?, ?, ?, ?)");
        QSqlQuery titel(c.database());
        titel.prepare("INSERT INTO titel (kommnr, lfdlosnr, losnr, titelnr, titelbez1, titelbez2, bearbeitet) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?)");
        QSqlQuery pos(c.database());
        pos.prepare("INSERT INTO position (kommnr, lfdtitelnr, losnr, titelnr, posnr, posnr_oz, kennung, posbez1, "
                    "posbez2, einheit, preis, mengeges, zeit1, zeit2, zeit3, lohnnetto1, lohnnetto2, lohnnetto3, "
                    "matnetto1, matnetto2, matnetto3, fremdnetto1, fremdnetto2, fremdnetto3, gernetto1, gernetto2, "
                    "gernetto3, sonstnetto1, sonstnetto2, sonstnetto3, bearbeitet) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        QSqlQuery menge(c.database());
        menge.prepare("INSERT INTO posmenge (kommnr, lfdposnr, kennzeichen, mengenr, menge, bearbeitet) "
                      "VALUES (?, ?, ?, ?, ?, ?)");
        // One timestamp, converted once to a driver value, is bound for bearbeitet in every row.
        const QVariant jetzt = data::driverValue(data::wallClockNow());
        for (const QVariant& v : QVariantList{kKommnr, "1", "", "", jetzt}) los.addBindValue(v);
        los.exec();
        for (int i = 0; i < kPositionen; ++i) {
            if (i % 100 == 0) {
                for (const QVariant& v : QVariantList{kKommnr, 0, "", QString::number(i / 100), "", "", jetzt})
                    titel.addBindValue(v);
                titel.exec();
            }
            // Twelve leading values, then 18 zeros for zeit1 through sonstnetto3, then bearbeitet:
            // 31 values for the 31 placeholders of the position statement.
            QVariantList w{kKommnr, 0, "", QString::number(i / 100), QString::number(i).rightJustified(6, '0'), "", "",
                           "Wand streichen", "", "m²", 12.5, 10.0 + i};
            for (int k = 0; k < 18; ++k) w << 0.0;
            w << jetzt;
            for (const QVariant& v : w) pos.addBindValue(v);
            pos.exec();
            // The new position's running number becomes lfdposnr of its quantity row, so the
            // quantity insert has to follow pos.exec.
            const QVariant nr = pos.lastInsertId();
            for (const QVariant& v : QVariantList{kKommnr, nr, "ANG", 0, 10.0 + i, jetzt}) menge.addBindValue(v);
            menge.exec();
            if (einzeln) {
                t->commit();
                t.emplace(c);
            }
        }
        // In per-position mode this commits the empty transaction opened after the last position.
        t->commit();
    }
    state.SetItemsProcessed(state.iterations() * kPositionen);
}
BENCHMARK(BM_ImportNackt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Partial invoice 1 of every position back into the ERP file.
void transferVorbereiten(Umgebung& u) {
    u.leeren();
    u.erpSchreiben();
    erp::ErpDateien erp(erp::ErpEinstellungenAusIni());
    erp.FktOeffnen();
    erp::TQuorbexImport import(*u.dm, erp);
    import.Importieren(kKommnr);
    u.dm->Verbindung().exec("INSERT INTO posmenge (kommnr, lfdposnr, kennzeichen, mengenr, menge) "
                            "SELECT kommnr, lfdnr, 'TR', 1, mengeges / 2 FROM position");
}

// Each iteration builds new ERP files and a new transfer object; it counts as failed unless the
// outcome is Fertig and exactly kPositionen records were written.
void BM_Uebergabe(benchmark::State& state) {
    Umgebung& u = umgebung();
    transferVorbereiten(u);
    const QString protokoll = u.dir.filePath("protokoll.txt");
    for (auto _ : state) {
        erp::ErpDateien erp(erp::ErpEinstellungenAusIni());
        erp::TRueckUebergabe ueb(*u.dm, erp);
        ueb.Ueberschreiben = true;
        if (ueb.Uebertragen(erp::RueckAuswahl{false, "1", "", true}, protokoll) != erp::TRueckUebergabe::Ausgang::Fertig ||
            ueb.Geschrieben != kPositionen)
            state.SkipWithError("transfer failed");
    }
    state.SetItemsProcessed(state.iterations() * kPositionen);
}
BENCHMARK(BM_Uebergabe)->Unit(benchmark::kMillisecond)->Iterations(3);

// The transfer's own statements bare: one position statement per record
// through a prepared query, the protocol line written, the record updated.
void BM_UebergabeNacktEinzeln(benchmark::State& state) {
    Umgebung& u = umgebung();
    transferVorbereiten(u);
    const QString pfad = u.dir.filePath("protokoll-nackt.txt");
    for (auto _ : state) {
        QFile protokoll(pfad);
        protokoll.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QSqlQuery q(u.dm->Verbindung().database());
        q.prepare("SELECT m.lfdposnr, m.kennzeichen, m.mengenr, m.menge FROM posmenge m "
                  "WHERE (m.kommnr = ?) and (m.kennzeichen = 'TR' ) and (m.mengenr = 1) and (m.lfdposnr = ?)");
        erp::ErpDateien erp(erp::ErpEinstellungenAusIni());
        erp.LtpOeffnen();
        int n = 0;
        for (int st = erp.LtpAbSuchen(kKommnr); st == 0; st = erp.LtpNaechster()) {
            if (erp.LtpRecord.art() != 'P') continue;
            q.addBindValue(kKommnr);
            q.addBindValue(int(erp.LtpRecord.lfdnr()));
            q.exec();
            // A position without a 'TR' row gets 0.0 written.
            const double m = q.next() ? q.value(3).toDouble() : 0.0;
            protokoll.write("OK! Komm.Nr: " + kKommnr.toLatin1() + "  Menge: " + QByteArray::number(m) + "\r\n");
            erp.LtpRecord.setMenge(1, m);
            // Only records whose update returns status 0 count toward the kPositionen check.
            if (erp.LtpAendern() == 0) ++n;
        }
        if (n != kPositionen) state.SkipWithError("records not written");
    }
    state.SetItemsProcessed(state.iterations() * kPositionen);
}
BENCHMARK(BM_UebergabeNacktEinzeln)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same quantities read with one statement and written into the records.
void BM_UebergabeNackt(benchmark::State& state) {
    Umgebung& u = umgebung();
    transferVorbereiten(u);
    for (auto _ : state) {
        QHash<int, double> mengen;
        QSqlQuery q = u.dm->Verbindung().exec(
            "SELECT lfdposnr, menge FROM posmenge WHERE kommnr = ? AND kennzeichen = 'TR' AND mengenr = 1", {kKommnr});
        while (q.next()) mengen.insert(q.value(0).toInt(), q.value(1).toDouble());
        erp::ErpDateien erp(erp::ErpEinstellungenAusIni());
        erp.LtpOeffnen();
        int n = 0;
        for (int st = erp.LtpAbSuchen(kKommnr); st == 0; st = erp.LtpNaechster()) {
            if (erp.LtpRecord.art() != 'P') continue;
            erp.LtpRecord.setMenge(1, mengen.value(erp.LtpRecord.lfdnr()));
            if (erp.LtpAendern() == 0) ++n;
        }
        if (n != kPositionen) state.SkipWithError("records not written");
    }
    state.SetItemsProcessed(state.iterations() * kPositionen);
}
BENCHMARK(BM_UebergabeNackt)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Prints the runs as usual and, at the end, the ratios the targets name.
class Verhaeltnisse : public benchmark::ConsoleReporter {
public:
    // Keeps the adjusted real time of each successful iteration run under its full name, skipping
    // errored runs and aggregates; a later run of the same name overwrites an earlier one.
    explicit Verhaeltnisse(OutputOptions optionen) : ConsoleReporter(optionen) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                m_ms[r.benchmark_name()] = r.GetAdjustedRealTime();  // in the run's unit (ms)
        ConsoleReporter::ReportRuns(runs);
    }
    // zeit returns the first stored name that starts with the given prefix, in map order, or 0.0
    // if none does. The trailing slash keeps "BM_Import/" from matching "BM_ImportNackt/…", while
    // "BM_ImportNackt/0/" matches the name "BM_ImportNackt/0/iterations:3".
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto zeit = [this](const char* name) {
            for (const auto& [k, v] : m_ms)
                if (k.rfind(name, 0) == 0) return v;
            return 0.0;
        };
        const double import = zeit("BM_Import/"), nackt = zeit("BM_ImportNackt/0/"), einzeln = zeit("BM_ImportNackt/1/");
        const double ueb = zeit("BM_Uebergabe/"), uebTeil = zeit("BM_UebergabeNacktEinzeln/"), uebEins = zeit("BM_UebergabeNackt/");
        // A ratio line is printed only when both of its main figures exist; a missing per-position
        // or one-statement figure shows as 0.
        if (import > 0 && nackt > 0)
            std::printf("Import %.0f ms: %.2f x bare in one transaction (target <= 3, < 1000 ms), %.2f x bare per position\n",
                        import, import / nackt, einzeln > 0 ? import / einzeln : 0.0);
        if (ueb > 0 && uebTeil > 0)
            std::printf("Transfer %.0f ms: %.2f x bare with one position statement per record (target <= 3), "
                        "%.2f x bare with one statement\n",
                        ueb, ueb / uebTeil, uebEins > 0 ? ueb / uebEins : 0.0);
    }

private:
    // Benchmark name to its time in the run's unit, milliseconds here.
    std::map<std::string, double> m_ms;
};

// The QApplication exists before any benchmark builds the environment. Console options are taken
// from argv before benchmark::Initialize removes the flags it recognises.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto optionen = konsolenOptionen(argc, argv);
    benchmark::Initialize(&argc, argv);
    Verhaeltnisse reporter(optionen);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
