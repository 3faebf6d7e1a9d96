// The main window's project header typed as a person types it, headless on
// both engines: from "&Neu" and from "&Bearb." every field is reached by Tab
// alone, the focus shows in the field that takes the keys, each value is
// stored in its own field; Tab and Shift+Tab stop only at visible, enabled
// input controls.
#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "datenmodulfixture.h"
#include "frame/ravezuzform.h"
#include "platform/help/help.h"
#include "scripteddialogs.h"
#include "tastatur.h"
#include "testdb.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

using namespace tastatur;

namespace {

bool keineHilfe(const QString&, int) { return true; }

// The header's fields in Tab order after the search word, with their columns
// (DBEdit6 shows the search word's field again and is passed by Tab alone).
struct Feld {
    const char* name;
    const char* spalte;
};
const Feld kFelder[] = {{"DBEdit3", "baustelle"}, {"DBEdit4", "kdnr"},     {"DBEdit5", "anrede"},
                        {"DBEdit6", nullptr},     {"DBEdit7", "branche"},  {"DBEdit8", "postfach"},
                        {"DBEdit14", "strasse"},  {"DBEdit15", "ort"},     {"DBCBPosNr", nullptr},
                        {"DBEdit9", "betr_1"},    {"DBEdit10", "betr_2"},  {"DBEdit11", "betr_3"},
                        {"DBEdit12", "betr_4"},   {"DBEdit13", "betr_5"}};

// A text of `n` characters from `muster`, umlauts and all, or the short form.
QString text(const QString& muster, int n, bool voll) {
    if (!voll) return muster.left(6);
    QString t;
    while (t.size() < n) t += muster;
    return t.left(n);
}

}  // namespace

class TestKopfTab : public QObject {
    Q_OBJECT
private slots:
    void init() {
        help::setOpener(&keineHilfe);
        m_dialoge = std::make_unique<ScriptedDialogs>();
    }
    void cleanup() {
        m_w.reset();
        if (m_dm) m_dm->SitzungenSchliessen();
        m_dm.reset();
        DatenModul = nullptr;
        m_dialoge.reset();
        help::setOpener(nullptr);
    }

    // "&Neu" and "&Bearb.": the header filled by Tab alone, keys 30 ms and
    // 150 ms apart; read back from the database field by field.
    void kopfPerTab_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("weg");
        QTest::addColumn<int>("pause");
        QTest::addColumn<bool>("voll");
        for (const char* e : {"sqlite", "postgres"}) {
            const QString en = QString::fromLatin1(e);
            QTest::newRow(qPrintable(en + " Neu 30 ms")) << en << "neu" << 30 << true;
            QTest::newRow(qPrintable(en + " Neu 150 ms")) << en << "neu" << 150 << false;
            QTest::newRow(qPrintable(en + " Bearb 30 ms")) << en << "bearb" << 30 << true;
            QTest::newRow(qPrintable(en + " Bearb 150 ms")) << en << "bearb" << 150 << false;
        }
    }
    void kopfPerTab() {
        TESTDB_FRESH(s);
        QFETCH(QString, weg);
        QFETCH(int, pause);
        QFETCH(bool, voll);
        starten(s);
        TRavezuzForm& w = *m_w;
        const bool neu = weg == QLatin1String("neu");
        QString kommnr, suchwort;
        if (neu) {
            klicken(knopf("SpeedButtonNeu"));
            QCOMPARE(fokus(), QStringLiteral("DBEditProjektnummer"));
            kommnr = voll ? QStringLiteral("Ä-47110/ß") : QStringLiteral("3000");
            tippen(kommnr, pause);
            taste(Qt::Key_Tab, Qt::NoModifier, pause);
            QCOMPARE(fokus(), QStringLiteral("DBEditSuchbegriff"));
            suchwort = text(QStringLiteral("Schulzentrum Süd Größe "), 30, voll);
            tippen(suchwort, pause);
        } else {
            oeffnen(QStringLiteral("1000"));
            klicken(knopf("SpeedButtonBearbeiten"));
            QCOMPARE(fokus(), QStringLiteral("DBEditSuchbegriff"));
            // A click into the search word, End, and more of it.
            klicken(w.findChild<QLineEdit*>(QStringLiteral("DBEditSuchbegriff")));
            taste(Qt::Key_End, Qt::NoModifier, pause);
            const QString mehr = voll ? QStringLiteral(" – Ölheizung Süd") : QStringLiteral(" Süd");
            tippen(QString(mehr).replace(QChar(0x2013), QLatin1Char('-')), pause);
            kommnr = QStringLiteral("1000");
            suchwort = QStringLiteral("Neubau Schule") + QString(mehr).replace(QChar(0x2013), QLatin1Char('-'));
        }
        taste(Qt::Key_Tab, Qt::NoModifier, pause);
        bildSpeichern(QStringLiteral("kopf_%1_nach_tab.png").arg(weg));

        QHash<QString, QString> soll;
        const int breite[] = {20, 10, 30, 0, 30, 30, 30, 30, 0, 50, 50, 50, 50, 50};
        int i = 0;
        for (const Feld& f : kFelder) {
            QCOMPARE(fokus(), QLatin1String(f.name));
            if (f.spalte) {
                const QString v = text(QStringLiteral("%1 Äöü ß-Straße %2 ").arg(i).arg(f.spalte), breite[i], voll);
                tippen(v, pause);
                soll.insert(QLatin1String(f.spalte), v);
            }
            taste(Qt::Key_Tab, Qt::NoModifier, pause);
            ++i;
        }
        klicken(knopf("SpeedButtonSpeichern"));
        QTRY_COMPARE(w.ansicht(), TRavezuzForm::Ansicht::Offen);
        QVERIFY2(m_dialoge->texts().size() <= 1, qPrintable(m_dialoge->texts().join('|')));  // the help file's note

        QSqlQuery q = m_dm->Verbindung().exec(QStringLiteral("select * from projekt where kommnr = ?"), {kommnr});
        QVERIFY2(q.next(), qPrintable(kommnr));
        QCOMPARE(q.value(QStringLiteral("bezeichn")).toString().trimmed(), suchwort.trimmed());
        for (auto it = soll.cbegin(); it != soll.cend(); ++it)
            QCOMPARE(q.value(it.key()).toString().trimmed() + QLatin1Char('|') + it.key(),
                     it.value().trimmed() + QLatin1Char('|') + it.key());
    }

    // Tab and Shift+Tab through the header in every view that takes input:
    // no stop the user cannot see or type into.
    void tabFolge_data() {
        testdb::addEngineColumn();
        QTest::addColumn<QString>("weg");
        QTest::addColumn<bool>("rueckwaerts");
        for (const char* e : {"sqlite", "postgres"}) {
            const QString en = QString::fromLatin1(e);
            QTest::newRow(qPrintable(en + " Neu Tab")) << en << "neu" << false;
            QTest::newRow(qPrintable(en + " Neu Shift+Tab")) << en << "neu" << true;
            QTest::newRow(qPrintable(en + " Bearb Tab")) << en << "bearb" << false;
            QTest::newRow(qPrintable(en + " Bearb Shift+Tab")) << en << "bearb" << true;
        }
    }
    void tabFolge() {
        TESTDB_FRESH(s);
        QFETCH(QString, weg);
        QFETCH(bool, rueckwaerts);
        starten(s);
        if (weg == QLatin1String("neu")) {
            klicken(knopf("SpeedButtonNeu"));
        } else {
            oeffnen(QStringLiteral("1000"));
            klicken(knopf("SpeedButtonBearbeiten"));
        }
        const Ergebnis e = tabGehen(m_w.get(), rueckwaerts);
        QVERIFY2(e.fehler.isEmpty(), qPrintable(e.fehler.join(QLatin1Char('\n'))));
        // Every header field is among the stops.
        QStringList namen;
        for (QWidget* h : e.halte) namen << h->objectName();
        for (const Feld& f : kFelder) QVERIFY2(namen.contains(QLatin1String(f.name)), f.name);
    }

private:
    void starten(const data::ServerSettings& s) {
        m_dm = dmfixture::erzeugen(s);
        DatenModul = m_dm.get();
        m_dm->Verbindung().exec(
            QStringLiteral("insert into projekt (kommnr, bezeichn, baustelle, kdnr, lock, pos_oz) values (?, ?, ?, ?, 0, ?)"),
            {QStringLiteral("1000"), QStringLiteral("Neubau Schule"), QStringLiteral("Altstadt"), QStringLiteral("K1"), false});
        dmfixture::oeffnen(*m_dm);
        m_w = std::make_unique<TRavezuzForm>(m_dm.get());
        m_w->show();
        QApplication::setActiveWindow(m_w.get());
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    }
    void oeffnen(const QString& nummer) {
        klicken(knopf("SpeedButtonSuchen"));
        m_w->findChild<QLineEdit*>(QStringLiteral("EditProjektnummer"))->setText(nummer);
        klicken(knopf("SpeedButtonProjektOpen"));
        QCOMPARE(m_w->ansicht(), TRavezuzForm::Ansicht::Offen);
    }
    QPushButton* knopf(const char* name) {
        auto* k = m_w->findChild<QPushButton*>(QLatin1String(name));
        if (!k) qFatal("button %s missing", name);
        return k;
    }
    // With AUFMASS_BILDER set: the window as it looks now, into that folder.
    void bildSpeichern(const QString& datei) {
        const QString ordner = qEnvironmentVariable("AUFMASS_BILDER");
        if (!ordner.isEmpty()) m_w->grab().save(QDir(ordner).filePath(datei));
    }

    std::unique_ptr<ScriptedDialogs> m_dialoge;
    std::unique_ptr<TDatenModul> m_dm;
    std::unique_ptr<TRavezuzForm> m_w;
};

QTEST_MAIN(TestKopfTab)
#include "tst_kopftab.moc"
