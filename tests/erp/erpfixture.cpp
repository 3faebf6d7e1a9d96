/*
 * Helpers shared by the ERP exchange tests. datenModul builds a data module on the given server,
 * points IniDaten at the ERP folder, installs every procedure the module lists, opens six tables
 * and publishes the module through the global DatenModul. projektAnlegen then inserts a project
 * row and makes it current. The writers turn JSON records into ERP files through
 * erp::ErpDateiSchreiben, while saetze, zeilen and wert read file records and query rows back.
 * datenModul has to run first, because the other database helpers use its connection and tables.
 */
#include "erpfixture.h"

#include "datenmodulfixture.h"

#include "core/inidaten.h"
#include "erp/erpjson.h"
#include "platform/data/storedproc.h"
#include "platform/records/recordfile.h"

#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace erpfix {

std::unique_ptr<TDatenModul> datenModul(const data::ServerSettings& s, const QString& erpOrdner) {
    auto dm = dmfixture::erzeugen(s);
    IniDaten.MasterVerzeichnis = erpOrdner;
    IniDaten.MasterDatei = QStringLiteral("Quorbex");
    for (const data::ProcedureDef& def : TDatenModul::Prozeduren()) data::installProcedure(dm->Verbindung(), def);
    for (data::DataSet* ds : {static_cast<data::DataSet*>(dm->TabProjekt), static_cast<data::DataSet*>(dm->TabPosition),
                              static_cast<data::DataSet*>(dm->TabTitel), static_cast<data::DataSet*>(dm->TabLos),
                              static_cast<data::DataSet*>(dm->TabPosMenge), static_cast<data::DataSet*>(dm->TabBlatt)})
        ds->open();
    // The global only borrows the module; the returned unique_ptr owns it, so DatenModul must not
    // be used after the caller's pointer is destroyed.
    DatenModul = dm.get();
    return dm;
}

void projektAnlegen(TDatenModul& dm, const QString& nummer) {
    const QString kommnr = nummer.isNull() ? QStringLiteral("") : nummer;  // a blank project: empty, not NULL
    dm.Verbindung().exec(QStringLiteral("INSERT INTO projekt (kommnr, bezeichn, lock, pos_oz) VALUES (?, ?, 1, ?)"),
                         {kommnr, QString(), false});
    dm.TabProjekt->refresh();
    // QVERIFY returns only from this void helper when it fails. The test is still marked as
    // failed, but the calling slot carries on after the call.
    QVERIFY(dm.TabProjekt->locate(QStringLiteral("kommnr"), {kommnr}));
}

namespace {
void schreiben(const QString& pfad, const QString& art, const QJsonArray& saetze) {
    QJsonObject o;
    o.insert(QStringLiteral("datei"), art);
    o.insert(QStringLiteral("saetze"), saetze);
    QString fehler;
    // Like every QVERIFY in a helper, a failed write ends only this function; the error text from
    // ErpDateiSchreiben becomes the failure message.
    QVERIFY2(erp::ErpDateiSchreiben(o, pfad, &fehler), qPrintable(fehler));
}
}  // namespace

void projekteSchreiben(const QString& erpOrdner, const QJsonArray& s) {
    schreiben(erpOrdner + QStringLiteral("/QX_FKT_1.DAT"), QStringLiteral("projekte"), s);
}

void positionenSchreiben(const QString& erpOrdner, const QJsonArray& s) {
    schreiben(ltpPfad(erpOrdner), QStringLiteral("positionen"), s);
}

QString ltpPfad(const QString& erpOrdner) { return erpOrdner + QStringLiteral("/QX_LTP_1.DAT"); }

QList<QByteArray> saetze(const QString& pfad) {
    records::FileLayout layout;
    QList<QByteArray> out;
    // The layout is filled by readFile but not returned; only the raw records leave this function.
    records::readFile(pfad, &layout, &out);
    return out;
}

QList<QVariantList> zeilen(TDatenModul& dm, const QString& sql, const QVariantList& werte) {
    QSqlQuery q = dm.Verbindung().exec(sql, werte);
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList z;
        // Values are read by position, so each inner list follows the column order of the SELECT.
        for (int i = 0; i < q.record().count(); ++i) z << q.value(i);
        out << z;
    }
    return out;
}

QVariant wert(TDatenModul& dm, const QString& sql, const QVariantList& werte) {
    const auto z = zeilen(dm, sql, werte);
    // Without a row the result is an invalid QVariant, and toInt() on it gives 0, which the count
    // checks rely on.
    return z.isEmpty() ? QVariant() : z.first().value(0);
}

}  // namespace erpfix
