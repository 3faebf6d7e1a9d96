// A measurement list of about 1,000 pages: laid out, written as PDF, and the
// same text items drawn by bare QPainter code into a QPdfWriter in the same
// run; turning a page in the preview; the layout's peak memory.
#include "common/benchfixture.h"
#include "output/printravezuz.h"
#include "platform/report/pageview.h"
#include "platform/report/paint.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>

namespace {

// 52,000 lines in positions of 26 lines, 4 rooms per sheet: about 1,000 pages.
const report::MemoryRows& zeilen() {
    // Built once on the first call and kept for the whole process, so later calls return the same
    // rows without rebuilding them, including the call BM_Layout1000Seiten makes before it reads
    // its memory baseline.
    static const report::MemoryRows rows = [] {
        report::MemoryRows r(QStringList{"kommnr", "lfdposnr", "lfdblattnr", "lfdraumnr", "posbez1", "einheit", "losnr",
                                         "titelnr", "posnr", "blattnr", "blattbez", "raumnr", "raumbez", "aufmassposnr",
                                         "lfdznr", "anzahl", "laenge", "breite", "hoehe", "vorzeichen", "text", "zeile",
                                         "gesamt"});
        for (int i = 0; i < 52000; ++i) {
            // Each position has 26 lines, each sheet 40 positions and each room 10 positions, so
            // there are 4 rooms per sheet. For example, i = 1,040 gives pos 40, blatt 1 and raum
            // 4. The whole list has 2,000 positions on 50 sheets in 200 rooms.
            const int pos = i / 26, blatt = pos / 40, raum = pos / 10;
            // posnr is padded to four digits, so pos 6 becomes "0007". lfdznr runs from 1 to 26 in
            // each position. breite is null on every third line and hoehe on all lines. text is
            // set only on every fifth line. gesamt steps from 9.75 up to 15.75.
            r.add({"K1", pos + 1, blatt + 1, raum + 1, QStringLiteral("Innenwand verputzen %1").arg(pos), "m2", "1", "01",
                   QStringLiteral("%1").arg(pos + 1, 4, 10, QLatin1Char('0')), QString::number(blatt + 1),
                   QStringLiteral("Erdgeschoss"), QStringLiteral("R%1").arg(raum), QStringLiteral("Raum %1").arg(raum),
                   pos + 1, i % 26 + 1, 2.0, 3.25 + i % 7, i % 3 ? QVariant(1.5) : QVariant(), QVariant(), "+",
                   i % 5 ? QString() : QStringLiteral("Fensterleibung abgezogen"),
                   QStringLiteral("2*3,25*1,5+0,75*%1").arg(i % 9), 9.75 + i % 9 * 0.75});
        }
        return r;
    }();
    return rows;
}

AusgabeOptionen optionen() {
    AusgabeOptionen o;
    o.CheckBoxBlatt = o.CheckBoxRaum = true;
    return o;
}

// Each call builds a new form and a new document from the cached rows, so each timed iteration
// pays for the form and the layout, but not for making the rows.
report::Document liste() {
    TPrintRavezuzlisteForm bericht(optionen(), nullptr);
    return bericht.Vorbereiten(zeilen(), QDate(2024, 5, 17));
}

// Laid out once and shared by the PDF, painter and page-turn benchmarks, so none of them times the
// layout.
const report::Document& fertig() {
    static const report::Document d = liste();
    return d;
}

void BM_Layout1000Seiten(benchmark::State& state) {
    // The rows are built before the baseline is read, so their memory is not counted in
    // LayoutPeak_MB.
    zeilen();
    const double vorher = benchfix::speicherMb();
    int seiten = 0;
    for (auto _ : state) {
        report::Document d = liste();
        seiten = d.pageCount();
        benchmark::DoNotOptimize(d);
    }
    // ru_maxrss is the peak resident size of the whole process. It is divided by 1024 and taken as
    // MB, so anything that ran earlier in the process would raise it as well.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["Seiten"] = seiten;
    // The rows are in memory before; the growth up to the peak is the layout's.
    state.counters["LayoutPeak_MB"] = double(u.ru_maxrss) / 1024.0 - vorher;
}
// First in the program, so that the peak memory is the layout's.
BENCHMARK(BM_Layout1000Seiten)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Pdf1000Seiten(benchmark::State& state) {
    const report::Document& d = fertig();
    QTemporaryDir dir;
    for (auto _ : state) {
        // If a write fails, the run is marked as an error, but the loop goes on. Every iteration
        // overwrites the same file in the temporary directory.
        if (!report::writePdf(d, dir.filePath(QStringLiteral("a.pdf")))) state.SkipWithError("pdf");
    }
    state.counters["Seiten"] = d.pageCount();
}
BENCHMARK(BM_Pdf1000Seiten)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same text items drawn straight into a QPdfWriter, without the engine.
void BM_BlossesQPainterPdf(benchmark::State& state) {
    const report::Document& d = fertig();
    QTemporaryDir dir;
    for (auto _ : state) {
        // The writer and the painter are made inside the loop, so every iteration opens, fills and
        // closes a whole file. p is declared after w, so it is destroyed first and painting ends
        // before the writer goes away.
        QPdfWriter w(dir.filePath(QStringLiteral("b.pdf")));
        w.setResolution(1200);
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&w);
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPointSizeF(8);
        p.setFont(f);
        // Scale from op units, taken as millimetres, to 1200-dpi device dots: about 47.24 per
        // unit, so x = 20 maps to about 945 dots. drawText treats the point as the baseline, which
        // is why y is shifted by 3 units.
        const double s = 1200 / 25.4;
        for (int i = 0; i < d.pageCount(); ++i) {
            // The writer already starts on a page, so a new page is added only before the second
            // page and every page after it.
            if (i) w.newPage();
            // Only non-empty text ops are drawn and every other kind of op is skipped, so this run
            // does less work than writePdf.
            for (const report::Op& o : d.pages[i].ops)
                if (o.kind == report::Op::Text && !o.text.isEmpty())
                    p.drawText(QPointF(o.x * s, (o.y + 3) * s), o.text);
        }
    }
}
BENCHMARK(BM_BlossesQPainterPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SeiteUmblaettern(benchmark::State& state) {
    // setDocument takes a shared pointer, so the cached document is copied once into one that the
    // view can share.
    auto d = std::make_shared<const report::Document>(fertig());
    report::PageView view;
    view.resize(800, 560);
    view.setDocument(d);
    // The image has the size of the viewport, so render draws the full visible page.
    QImage bild(view.viewport()->size(), QImage::Format_RGB32);
    int seite = 1;
    for (auto _ : state) {
        // Walks the pages in a ring. Starting from 1, the first iteration shows page 2, and with
        // 1,000 pages, 1000 % 1000 + 1 wraps back to 1.
        seite = seite % d->pageCount() + 1;
        view.setPageNumber(seite);
        view.viewport()->render(&bild);
    }
}
BENCHMARK(BM_SeiteUmblaettern)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // This must be set before QApplication is built, because the platform plugin is picked during
    // construction; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Called after QApplication, which removes its own arguments from argv first, so the benchmark
    // library parses only the flags that are left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
