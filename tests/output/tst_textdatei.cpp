// The output's text file writer: the bytes it leaves (Windows code page,
// CR LF), and that a refused character, a cancelled or a failed write leave
// an existing file as it was and say why.
#include "output/textdatei.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray inhalt(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void schreiben(const QString& pfad, const QByteArray& bytes) {
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The folder holds only the target: no temporary file is left behind.
void nurZiel(const QTemporaryDir& dir, const QString& name) {
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

// A device that gives its bytes in pieces and then fails (or ends), as a
// file on a failing disk or a pipe.
class Quelle : public QIODevice {
public:
    Quelle(QByteArray bytes, bool scheitert) : m_bytes(std::move(bytes)), m_scheitert(scheitert) { open(ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override {
        if (m_bytes.isEmpty()) {
            if (!m_scheitert) return 0;
            setErrorString(QStringLiteral("Eingabe-/Ausgabefehler"));
            return -1;
        }
        const qint64 n = qMin<qint64>(qMin<qint64>(max, 7), m_bytes.size());
        memcpy(data, m_bytes.constData(), size_t(n));
        m_bytes.remove(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    bool m_scheitert;
};

// A target "liste.txt" that holds `alt` already.
struct Vorhanden {
    QTemporaryDir dir;
    QString pfad = dir.filePath(QStringLiteral("liste.txt"));
    QByteArray alt = "bisher\r\n";
    Vorhanden() { schreiben(pfad, alt); }
};

}  // namespace

class TstTextDatei : public QObject {
    Q_OBJECT
private slots:
    void schreibtCodeseiteUndZeilenenden();
    void verweigertZeichenOhneCodeseite();
    void abbruchLaesstDateiStehen();
    void meldetSchreibfehler();
    void lesenBrichtAb_data();
    void lesenBrichtAb();
    void kodierung_data();
    void kodierung();
};

// A file that begins with the UTF-8 byte order mark is read as UTF-8, any
// other in the Windows code page.
void TstTextDatei::kodierung_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("zeilen");
    const QString kueche = QStringLiteral("select 'Küche €' as \"Größe\"");
    QTest::newRow("utf8 mit bom") << QByteArray("\xEF\xBB\xBF") + kueche.toUtf8() + "\r\nfrom raum" << QStringList{kueche, "from raum"};
    QTest::newRow("utf8 mit bom, lf") << QByteArray("\xEF\xBB\xBF") + kueche.toUtf8() + "\n" << QStringList{kueche};
    QTest::newRow("nur bom") << QByteArray("\xEF\xBB\xBF") << QStringList();
    QTest::newRow("cp1252") << QByteArray("select 'K\xfc\x63he \x80'\r\n") << QStringList{QStringLiteral("select 'Küche €'")};
    // (Without the mark, UTF-8 bytes stay what they are in the code page.)
    QTest::newRow("utf8 ohne bom") << QByteArray("\xc3\xbc") << QStringList{QStringLiteral("Ã¼")};
}

void TstTextDatei::kodierung() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, zeilen);
    QTemporaryDir dir;
    const QString pfad = dir.filePath(QStringLiteral("abfrage.TXT"));
    schreiben(pfad, bytes);
    QString fehler;
    QCOMPARE(textDateiLesen(pfad, &fehler), std::optional<QStringList>(zeilen));
    QVERIFY(fehler.isEmpty());
}

void TstTextDatei::schreibtCodeseiteUndZeilenenden() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pfad = dir.filePath(QStringLiteral("liste.txt"));
    schreiben(pfad, "alter Inhalt, l\xe4nger als der neue\r\n");

    TextDateiSchreiber d(pfad);
    QVERIFY(d.oeffnen());
    QVERIFY(d.zeile(QStringLiteral("Maß;Fläche m²")));
    QVERIFY(d.zeile(QString()));
    QVERIFY(d.zeile(QStringLiteral("12,50 € – „Öl“")));
    // Nothing reaches the target before the end.
    QCOMPARE(inhalt(pfad), QByteArray("alter Inhalt, l\xe4nger als der neue\r\n"));
    QVERIFY(d.abschliessen());
    QVERIFY(d.fehler().isEmpty());

    QCOMPARE(inhalt(pfad), QByteArray("Ma\xdf;Fl\xe4\x63he m\xb2\r\n\r\n12,50 \x80 \x96 \x84\xd6l\x93\r\n"));
    nurZiel(dir, QStringLiteral("liste.txt"));
    QString fehler;
    QCOMPARE(textDateiLesen(pfad, &fehler),
             std::optional<QStringList>({QStringLiteral("Maß;Fläche m²"), QString(), QStringLiteral("12,50 € – „Öl“")}));
}

void TstTextDatei::verweigertZeichenOhneCodeseite() {
    Vorhanden v;
    auto& [dir, pfad, alt] = v;
    QVERIFY(dir.isValid());

    TextDateiSchreiber d(pfad);
    QVERIFY(d.oeffnen());
    QVERIFY(d.zeile(QStringLiteral("erste Zeile")));
    QVERIFY(!d.zeile(QStringLiteral("Winkel α = 30°")));
    QVERIFY2(d.fehler().contains(QStringLiteral("„α“ (U+03B1)")), qPrintable(d.fehler()));
    QVERIFY2(d.fehler().contains(QDir::toNativeSeparators(pfad)), qPrintable(d.fehler()));
    // After the first failure nothing more is written and nothing replaced.
    const QString ersterFehler = d.fehler();
    QVERIFY(!d.zeile(QStringLiteral("noch eine")));
    QVERIFY(!d.abschliessen());
    QCOMPARE(d.fehler(), ersterFehler);
    QCOMPARE(inhalt(pfad), alt);
    nurZiel(v.dir, QStringLiteral("liste.txt"));

    // The one-call form passes the same message on.
    QString fehler;
    QVERIFY(!textDateiSchreiben(pfad, {QStringLiteral("a"), QStringLiteral("ω")}, &fehler));
    QVERIFY2(fehler.contains(QStringLiteral("„ω“ (U+03C9)")), qPrintable(fehler));
    QCOMPARE(inhalt(pfad), alt);
}

void TstTextDatei::abbruchLaesstDateiStehen() {
    Vorhanden v;
    auto& [dir, pfad, alt] = v;
    QVERIFY(dir.isValid());
    {
        TextDateiSchreiber d(pfad);
        QVERIFY(d.oeffnen());
        QVERIFY(d.zeile(QStringLiteral("halb geschrieben")));
    }  // gone without abschliessen()
    QCOMPARE(inhalt(pfad), alt);
    nurZiel(v.dir, QStringLiteral("liste.txt"));
}

void TstTextDatei::meldetSchreibfehler() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // The folder does not exist: the file cannot be created.
    const QString fehlt = dir.filePath(QStringLiteral("fehlt/liste.txt"));
    TextDateiSchreiber d(fehlt);
    QVERIFY(!d.oeffnen());
    QVERIFY2(d.fehler().startsWith(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden.\n")
                                       .arg(QDir::toNativeSeparators(fehlt))),
             qPrintable(d.fehler()));
    QVERIFY(!d.zeile(QStringLiteral("x")));
    QVERIFY(!d.abschliessen());
    QVERIFY(!QFile::exists(fehlt));

    // The folder goes away while the file is written: replacing the target
    // fails and is reported, not taken for success.
    const QString ordner = dir.filePath(QStringLiteral("weg"));
    QVERIFY(QDir().mkpath(ordner));
    const QString pfad = ordner + QStringLiteral("/liste.txt");
    TextDateiSchreiber w(pfad);
    QVERIFY(w.oeffnen());
    QVERIFY(w.zeile(QStringLiteral("Zeile")));
    QVERIFY(QDir(ordner).removeRecursively());
    QVERIFY(!w.abschliessen());
    QVERIFY2(w.fehler().startsWith(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden.\n")
                                       .arg(QDir::toNativeSeparators(pfad))),
             qPrintable(w.fehler()));
    QVERIFY(!QFile::exists(pfad));
}

// Reading that fails midway keeps the whole lines read so far; a device that
// tells no size is still held to the limit, and then nothing is given.
void TstTextDatei::lesenBrichtAb_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("scheitert");
    QTest::addColumn<qint64>("hoechstens");
    QTest::addColumn<QStringList>("zeilen");  // {"-"}: nothing
    QTest::addColumn<QString>("fehler");
    const QByteArray text("select k\xfc" "che,\r\n  1\r\nfrom proj");
    QTest::newRow("bricht ab") << text << true << qint64(-1) << QStringList{"select küche,", "  1"}
                               << "Die Datei „x.TXT“ konnte nicht vollständig gelesen werden.\nEingabe-/Ausgabefehler";
    QTest::newRow("ganz") << text << false << qint64(-1) << QStringList{"select küche,", "  1", "from proj"} << QString();
    QTest::newRow("zu gross") << text << false << qint64(20) << QStringList{"-"}
                              << "Die Datei „x.TXT“ ist größer als 0 KB und wird nicht geladen.";
}

void TstTextDatei::lesenBrichtAb() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, scheitert);
    QFETCH(qint64, hoechstens);
    QFETCH(QStringList, zeilen);
    QFETCH(QString, fehler);
    Quelle q(bytes, scheitert);
    QString gemeldet;
    const std::optional<QStringList> gelesen = textDateiLesen(q, QStringLiteral("x.TXT"), &gemeldet, hoechstens);
    QCOMPARE(gelesen.value_or(QStringList{"-"}), zeilen);
    QCOMPARE(gemeldet, fehler);
}

QTEST_MAIN(TstTextDatei)
#include "tst_textdatei.moc"
