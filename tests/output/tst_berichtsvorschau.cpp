// Which report window the output dialog's options choose, and the preview
// hook that stands in until a report exists.
#include "output/berichtsvorschau.h"

#include "tests/common/scripteddialogs.h"

#include <QtTest>

// Runs as a table-driven check of berichtsvorschau::berichtKlasse, plus a test that the preview
// hook can be replaced and then restored.
class TstBerichtsvorschau : public QObject {
    Q_OBJECT
private slots:
    void klasse_data();
    void klasse();
    void hookErsetzbar();
};

void TstBerichtsvorschau::klasse_data()
{
    // The option enums travel through the table as plain ints, and klasse() casts each one back to
    // its enum type.
    QTest::addColumn<int>("ausgabe");
    QTest::addColumn<int>("sort");
    QTest::addColumn<int>("variante");
    QTest::addColumn<int>("posliste");
    QTest::addColumn<bool>("mitDaten");
    QTest::addColumn<QString>("klasse");
    using O = AusgabeOptionen;
    // A variante of -1 marks rows where the variant plays no part; only the Aufmasszettel rows set
    // a real one, and only the Positionsliste rows set posliste.
    QTest::newRow("liste Position") << int(O::Aufmassliste) << int(O::SortPosition) << -1 << 0 << false << "TPrintRavezuzlisteForm";
    QTest::newRow("blatt Aufmaßblatt") << int(O::Aufmassblatt) << int(O::SortAufmassblatt) << -1 << 0 << false << "TPrintRavezuzBlattForm";
    // For Aufmassblatt, sorting by Aufmaßblatt or by room picks the same window; only sorting by
    // position picks the "1" window.
    QTest::newRow("blatt Raum") << int(O::Aufmassblatt) << int(O::SortRaum) << -1 << 0 << false << "TPrintRavezuzBlattForm";
    QTest::newRow("blatt Position") << int(O::Aufmassblatt) << int(O::SortPosition) << -1 << 0 << false << "TPrintRavezuzblatt1Form";
    QTest::newRow("blatt_A Raum") << int(O::AufmassblattBemerkungLinks) << int(O::SortRaum) << -1 << 0 << false << "TPrintRavezuzBlatt_AForm";
    QTest::newRow("blatt_A Position") << int(O::AufmassblattBemerkungLinks) << int(O::SortPosition) << -1 << 0 << false << "TPrintRavezuzblatt1_AForm";
    QTest::newRow("raumbuch Raum") << int(O::Raumbuch) << int(O::SortRaum) << -1 << 0 << false << "TPrintRaumbuchForm";
    QTest::newRow("raumbuch Position") << int(O::Raumbuch) << int(O::SortPosition) << -1 << 0 << false << "TPrintRaumBuch1Form";
    QTest::newRow("posliste hoch") << int(O::Positionsliste) << int(O::SortPosition) << -1 << int(O::Hochformat) << false << "TPrintPosListeHochForm";
    QTest::newRow("posliste quer") << int(O::Positionsliste) << int(O::SortAufmassblatt) << -1 << int(O::Querformat) << false << "TPrintPosListeForm";
    QTest::newRow("teilrechnung") << int(O::Teilrechnungsuebersicht) << 0 << -1 << 0 << false << "TPrintMassenzusForm";
    QTest::newRow("baustelle") << int(O::Baustellenaufmass) << 0 << -1 << 0 << true << "TPrintBaustelleForm";
    // For Aufmasszettel, the variant picks the layout and mitDaten picks between the blank and the
    // "Daten" window; the six rows cover each pair.
    QTest::newRow("zettel LBH") << int(O::Aufmasszettel) << 0 << int(O::HochLBH) << 0 << false << "TPrintBlankoListeForm";
    QTest::newRow("zettel LBH Daten") << int(O::Aufmasszettel) << 0 << int(O::HochLBH) << 0 << true << "TPrintBlankoListeDatenForm";
    QTest::newRow("zettel Tabelle") << int(O::Aufmasszettel) << 0 << int(O::HochTabelle) << 0 << false << "TPrintBlankoTabelleForm";
    QTest::newRow("zettel Tabelle Daten") << int(O::Aufmasszettel) << 0 << int(O::HochTabelle) << 0 << true << "TPrintBlankoTabelleDatenForm";
    QTest::newRow("zettel Quer") << int(O::Aufmasszettel) << 0 << int(O::QuerMitRaum) << 0 << false << "TPrintBlankoBlattForm";
    QTest::newRow("zettel Quer Daten") << int(O::Aufmasszettel) << 0 << int(O::QuerMitRaum) << 0 << true << "TPrintBlankoBlattDatenForm";
    // The SQL query output has no report window, so berichtKlasse gives an empty class name.
    QTest::newRow("sql") << int(O::SqlAbfrage) << 0 << -1 << 0 << false << "";
}

void TstBerichtsvorschau::klasse()
{
    QFETCH(int, ausgabe);
    QFETCH(int, sort);
    QFETCH(int, variante);
    QFETCH(int, posliste);
    QFETCH(bool, mitDaten);
    QFETCH(QString, klasse);
    AusgabeOptionen o;
    // A -1 read from the table goes into variante unchanged as an enum value.
    o.ausgabe = AusgabeOptionen::Ausgabe(ausgabe);
    o.sortierung = AusgabeOptionen::Sortierung(sort);
    o.variante = AusgabeOptionen::Variante(variante);
    o.variantePosliste = AusgabeOptionen::VariantePosliste(posliste);
    o.CheckBoxMitDaten = mitDaten;
    QCOMPARE(berichtsvorschau::berichtKlasse(o), klasse);
}

void TstBerichtsvorschau::hookErsetzbar()
{
    ScriptedDialogs dlg;
    AusgabeOptionen o;
    // Before any setVorschau call, zeigen shows only this one message for any class name.
    berichtsvorschau::zeigen("TPrintRavezuzlisteForm", o, nullptr);
    QCOMPARE(dlg.texts(), QStringList{"Dieser Bericht ist noch nicht vorhanden."});

    QString gesehen;
    // The replacement hook receives the class name. The message count stays at 1, so the hook
    // takes the place of the message instead of adding to it.
    berichtsvorschau::setVorschau([&](const QString& k, const AusgabeOptionen&, TDatenModul*) { gesehen = k; });
    berichtsvorschau::zeigen("TPrintMassenzusForm", o, nullptr);
    QCOMPARE(gesehen, QString("TPrintMassenzusForm"));
    QCOMPARE(dlg.texts().size(), 1);

    // An empty function brings the message back, so one more text appears.
    berichtsvorschau::setVorschau({});
    berichtsvorschau::zeigen("X", o, nullptr);
    QCOMPARE(dlg.texts().size(), 2);
}

QTEST_MAIN(TstBerichtsvorschau)
#include "tst_berichtsvorschau.moc"
