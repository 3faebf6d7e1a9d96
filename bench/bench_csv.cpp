// Speed of the data view's CSV export: the 200,000 measurement lines of the
// benchmark database, loaded once into a query data set, written through the
// export against bare code writing the same values from the same rows
// (plain number texts, Latin-1 bytes, a buffered file).
#include "common/benchfixture.h"

#include "output/csvexport.h"
#include "platform/data/querydataset.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace benchfix;

namespace {

data::QueryDataSet& zeilen()
{
    static data::Connection c(datenbank().settings);
    static data::QueryDataSet q;
    if (!q.isActive()) {
        c.open();
        q.setConnection(&c);
        q.setSql(QStringLiteral("select * from berech order by lfdnr"));
        q.open();
    }
    return q;
}

QString ziel()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("export.CSV"));
}

void BM_CsvExport(benchmark::State& state)
{
    data::QueryDataSet& q = zeilen();
    for (auto _ : state) {
        QString fehler;
        if (!csvexport::exportieren(q, ziel(), &fehler)) state.SkipWithError(qPrintable(fehler));
    }
    state.counters["Zeilen"] = q.recordCount();
}
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond);

// The same rows written by hand: every value as its plain text, ";" after
// each, CR LF after each row.
void BM_CsvRoh(benchmark::State& state)
{
    data::QueryDataSet& q = zeilen();
    const int n = q.recordCount();
    const int spalten = q.fieldCount();
    for (auto _ : state) {
        QFile f(ziel());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QString zeile;
        for (const data::Field* fd : q.fields()) zeile += fd->fieldName() + QLatin1Char(';');
        f.write(zeile.toLatin1() + "\r\n");
        for (int r = 0; r < n; ++r) {
            zeile.clear();
            for (int i = 0; i < spalten; ++i) {
                const QVariant v = q.valueAt(r, i);
                if (!v.isNull()) {
                    if (v.typeId() == QMetaType::Double) zeile += QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
                    else zeile += v.toString();
                }
                zeile += QLatin1Char(';');
            }
            f.write(zeile.toLatin1() + "\r\n");
        }
        f.close();
    }
    state.counters["Zeilen"] = n;
}
BENCHMARK(BM_CsvRoh)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return hauptprogramm(argc, argv, {{QStringLiteral("BM_CsvExport"), QStringLiteral("BM_CsvRoh"), 2.0, 2000, 1}});
}
