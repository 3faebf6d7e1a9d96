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
};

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
    QVERIFY(v.dir.isValid());
    const QString& pfad = v.pfad;
    const QByteArray& alt = v.alt;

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
    QVERIFY(v.dir.isValid());
    const QString& pfad = v.pfad;
    const QByteArray& alt = v.alt;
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

QTEST_MAIN(TstTextDatei)
#include "tst_textdatei.moc"
