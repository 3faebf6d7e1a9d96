// From the output dialog to the preview: for the room books, position lists,
// partial-invoice overview, site sheets and blank forms the dialog's preview
// button fills the output's query and the report of the chosen class is laid
// out over it and handed to the registered preview, on both engines.
#include "berichtprojekt.h"
#include "core/inidaten.h"
#include "output/ausgabeform.h"
#include "output/berichte.h"
#include "output/berichtsvorschau.h"
#include "platform/report/preview.h"
#include "scripteddialogs.h"
#include "testdb.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// Looks up a child control by object name and type. A missing control ends the whole run through
// qFatal instead of failing a single row, so a renamed control shows up at once.
template <typename T = QWidget>
T* kind(QWidget& w, const QString& name) {
    T* c = w.findChild<T*>(name);
    if (!c) qFatal("control %s missing", qPrintable(name));
    return c;
}

}  // namespace

class TestAusgabeBerichte : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Resets the settings before each row, so a setting changed in one row never reaches the next.
    void init() { IniVorbelegen(); }

    // The columns and the row table are declared once and multiplied by engine. The twelve rows,
    // run on sqlite and on postgres, give twenty-four data rows named like "postgres: blank
    // table".
    void vorschau_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("ausgabe");
        // schalter is a comma list of object names. An empty text clicks nothing, so the output's
        // presets alone decide the report.
        QTest::addColumn<QString>("schalter");  // buttons clicked after the selection
        QTest::addColumn<QString>("titel");
        QTest::addColumn<bool>("quer");
        QTest::addColumn<QString>("text");  // a text of the first page
        struct R {
            const char* name;
            int ausgabe;
            const char* schalter;
            const char* titel;
            bool quer;
            const char* text;
        };
        // titel is compared to the recorded report's title and quer to its orientation. text only
        // has to appear somewhere among the first page's texts.
        const R rows[] = {
            {"room book", 3, "", "Raumbuch", false, "Summe - Position:"},
            {"room book by position", 3, "RadioSortierung2", "", false, "Summe - Blatt:"},
            {"position list", 4, "", "Positionsliste", false, "Mauerwerk abbrechen"},
            {"position list landscape", 4, "RadioVariantePosliste1", "Positionsliste", true, "Blatt-Nr."},
            {"partial invoices", 5, "", "Teilrechnungsübersicht", false, "Summe TR"},
            {"site sheets", 6, "", "Ravezuzblatt", true, "Zi 1"},
            {"blank list", 7, "", "Blankoliste", false, "Stück"},
            {"blank table", 7, "RadioVariante1", "Blankotabelle", false, "Pos.Nr."},
            {"blank sheet", 7, "RadioVariante2", "Blankoblatt", true, "K1"},
            {"blank list with data", 7, "CheckBoxMitDaten", "Blankoliste", false, "Mauerwerk abbrechen"},
            {"blank table with data", 7, "CheckBoxMitDaten,RadioVariante1", "Blankotabelle", false, "Putz"},
            {"blank sheet with data", 7, "CheckBoxMitDaten,RadioVariante2", "Blankoblatt", true, "Tür"},
        };
        for (const char* engine : {"sqlite", "postgres"})
            for (const R& r : rows)
                QTest::addRow("%s: %s", engine, r.name) << QString::fromLatin1(engine) << r.ausgabe
                                                        << QString::fromLatin1(r.schalter) << QString::fromUtf8(r.titel)
                                                        << r.quer << QString::fromUtf8(r.text);
    }
    // Builds a fresh database with site rows and registers a recording preview. It points the
    // dialog's preview hook at BerichtZeigen, so the real report class is laid out over the filled
    // query instead of being merely named.
    void vorschau() {
        QFETCH(int, ausgabe);
        QFETCH(QString, schalter);
        QFETCH(QString, titel);
        QFETCH(bool, quer);
        QFETCH(QString, text);
        TESTDB_FRESH(s);
        auto dm = berichtprojekt::datenModul(s);
        berichtprojekt::baustellenZeilen(*dm, QStringLiteral("1"), 2);
        auto vorschau = std::make_shared<berichtprojekt::Aufzeichnung>();
        report::registerPreviewInterface(vorschau);
        // The previous hook is kept and put back after the dialog, so tests that follow see it
        // unchanged.
        auto alt = berichtsvorschau::setVorschau(
            [](const QString& k, const AusgabeOptionen& o, TDatenModul* d) { BerichtZeigen(k, o, d); });
        // Catches every message raised while the dialog runs. The checks below expect none, so a
        // failed query shows up as a text instead of a hanging modal box.
        ScriptedDialogs dialoge;
        {
            // The form lives in its own scope, so it is destroyed before the hook and the preview
            // registration are undone.
            TAusgabeForm f(nullptr, dm.get());
            f.show();
            kind<QListWidget>(f, QStringLiteral("ListBox1"))->setCurrentRow(ausgabe);
            // SkipEmptyParts keeps an empty schalter from looking up a control with an empty name.
            // "CheckBoxMitDaten,RadioVariante2" first turns the data on and then picks the sheet
            // variant, the order the blank-with-data rows rely on.
            for (const QString& n : schalter.split(QLatin1Char(','), Qt::SkipEmptyParts))
                kind<QAbstractButton>(f, n)->click();
            kind<QPushButton>(f, QStringLiteral("SpeedButtonVorschau"))->click();
        }
        berichtsvorschau::setVorschau(alt);
        // Unregistering the recorder keeps reports laid out by other tests from reaching this
        // row's object.
        report::registerPreviewInterface(nullptr);
        QCOMPARE(dialoge.texts(), QStringList());
        QVERIFY(vorschau->zuletzt);
        QCOMPARE(vorschau->zuletzt->title, titel);
        QCOMPARE(vorschau->zuletzt->landscape, quer);
        // When the text is missing, the failure message lists every text of the first page joined
        // by '|'.
        QVERIFY2(vorschau->zuletzt->texts(0).contains(text), qPrintable(vorschau->zuletzt->texts(0).join('|')));
    }
};

QTEST_MAIN(TestAusgabeBerichte)
#include "tst_ausgabeberichte.moc"
