// Sends killed at any moment: a child process sends a few hundred
// site-capture rows, many of equal content, in two sends and is killed at a
// step of a send or at a random moment; then a normal send runs. Every row of
// the notebook must then stand on the network exactly once and be marked.
// On every engine pair.
#include "replfixture.h"
#include "replication/abgleich.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

using namespace replfixture;

namespace {

constexpr int kZeilen = 150;  // per send
const QString kKommnr = QStringLiteral("4711");

QString alsText(const data::ServerSettings& s) {
    return QStringList{s.serverName, s.user, s.password, s.databaseName, s.dataDir}.join(QChar(0x1f));
}

data::ServerSettings ausText(const QString& text) {
    const QStringList t = text.split(QChar(0x1f));
    data::ServerSettings s;
    s.serverName = t.value(0);
    s.user = t.value(1);
    s.password = t.value(2);
    s.databaseName = t.value(3);
    s.dataDir = t.value(4);
    return s;
}

// Captures rows on the notebook: positions and supplements in turn, with few
// distinct values, so that many rows are equal.
void erfassen(data::Connection& pc, const QList<int>& pos) {
    static const char* posnr[] = {"0010", "0020", "0030"};
    for (int i = 0; i < kZeilen; ++i) {
        if (i % 4 == 3)
            volleZeile(pc, kKommnr, 0, QStringLiteral("Nachtrag"), 0.5);
        else
            volleZeile(pc, kKommnr, pos.at(i % 3), QLatin1String(posnr[i % 3]), (i % 5) * 0.75);
    }
}

void melden(const char* text) {
    fprintf(stdout, "%s\n", text);
    fflush(stdout);
}

// The child: sends the rows captured by the parent, captures as many again
// and sends those. It stops for good at the step named in REPL_HALT
// ("step:count") and says so.
int kindSenden() {
    try {
        data::Connection netz(ausText(qEnvironmentVariable("REPL_NETZ")));
        data::Connection pc(ausText(qEnvironmentVariable("REPL_PC")));
        netz.open();
        pc.open();
        QList<int> pos;
        for (const QString& nr : qEnvironmentVariable("REPL_POS").split(QLatin1Char(','))) pos << nr.toInt();
        repl::Abgleich a(netz, pc);
        const QString halt = qEnvironmentVariable("REPL_HALT");
        QHash<QString, int> gezaehlt;
        a.Schritt = [&](const QString& s) {
            if (QStringLiteral("%1:%2").arg(s).arg(++gezaehlt[s]) != halt) return;
            melden("halt");
            for (;;) QThread::sleep(1);  // until killed
        };
        melden("los");
        a.NotebookNachNetz(kKommnr);
        erfassen(pc, pos);
        a.NotebookNachNetz(kKommnr);
        melden("fertig");
        return 0;
    } catch (const data::DbError& e) {
        fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}

}  // namespace

class TestSendeabbruch : public QObject {
    Q_OBJECT
private slots:
    void killedSend_data() { addEnginePairs(); }
    void killedSend() {
        QFETCH(QString, netz);
        QFETCH(QString, notebook);
        struct Punkt {
            QString halt;  // killed while stopped at this step, else
            int ms;        // killed this long after the start (-1: not killed)
        };
        // Every step of both sends; then random moments within the time an
        // undisturbed run takes.
        QList<Punkt> punkte{{QString(), -1}};
        for (const char* s : {"vorgemerkt:1", "gelesen:1", "netzZeile:1", "netzZeile:75", "vorNetzCommit:1",
                              "nachNetzCommit:1", "markieren:1", "vorNotebookCommit:1", "vorgemerkt:2",
                              "netzZeile:225", "vorNetzCommit:2", "nachNetzCommit:2", "vorNotebookCommit:2"})
            punkte << Punkt{QLatin1String(s), -1};
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator zufall(seed);
        qInfo("random moments from seed %u", seed);
        qint64 dauer = 0;
        constexpr int kZufaellig = 12;

        for (int n = 0; n < punkte.size() + kZufaellig; ++n) {
            Punkt punkt = n < punkte.size() ? punkte.at(n) : Punkt{QString(), int(zufall.bounded(dauer + 1))};
            QString why;
            bool skip = false;
            auto p = replfixture::erzeugen(netz, notebook, &why, &skip);
            if (!p && skip) QSKIP(qPrintable(why));
            QVERIFY2(p, qPrintable(why));
            const QList<int> pos = netzProjekt(*p->netz, kKommnr);
            repl::Abgleich(*p->netz, *p->pc).NetzNachNotebook(kKommnr);
            erfassen(*p->pc, pos);

            QProcess kind;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("REPL_KIND"), QStringLiteral("1"));
            env.insert(QStringLiteral("REPL_NETZ"), alsText(p->netzEinstellungen));
            env.insert(QStringLiteral("REPL_PC"), alsText(p->pcEinstellungen));
            QStringList nr;
            for (int x : pos) nr << QString::number(x);
            env.insert(QStringLiteral("REPL_POS"), nr.join(QLatin1Char(',')));
            env.insert(QStringLiteral("REPL_HALT"), punkt.halt);
            kind.setProcessEnvironment(env);
            kind.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(kind.waitForStarted());
            QByteArray gelesen;
            auto warten = [&kind, &gelesen](const QByteArray& marke) {
                while (!gelesen.contains(marke + '\n') && kind.waitForReadyRead(60000))
                    gelesen += kind.readAllStandardOutput();
                return gelesen.contains(marke + '\n');
            };
            QVERIFY2(warten("los"), qPrintable(QString::fromLocal8Bit(kind.readAllStandardError())));
            QElapsedTimer uhr;
            uhr.start();
            if (!punkt.halt.isEmpty()) {
                QVERIFY2(warten("halt"), qPrintable(punkt.halt + QLatin1Char(' ') +
                                                    QString::fromLocal8Bit(kind.readAllStandardError())));
                kind.kill();
            } else if (punkt.ms >= 0) {
                QThread::msleep(punkt.ms);
                kind.kill();
            }
            QVERIFY(kind.waitForFinished(120000));
            if (punkt.halt.isEmpty() && punkt.ms < 0) {
                QVERIFY2(kind.exitStatus() == QProcess::NormalExit && kind.exitCode() == 0,
                         qPrintable(QString::fromLocal8Bit(kind.readAllStandardError())));
                dauer = uhr.elapsed();
                qInfo("an undisturbed run takes %lld ms", dauer);
            }
            const int imNetz = anzahl(*p->netz, "select count(*) from erfass");
            const int markiert = anzahl(*p->pc, "select count(*) from erfass where uebergeben = ?", {true});
            const int erfasst = anzahl(*p->pc, "select count(*) from erfass");

            // The repeat the user makes.
            repl::Abgleich(*p->netz, *p->pc).NotebookNachNetz(kKommnr);
            const QString d = abweichung(*p->netz, {p->pc.get()}, kKommnr);
            const QString wo = !punkt.halt.isEmpty() ? punkt.halt
                               : punkt.ms >= 0       ? QStringLiteral("%1 ms").arg(punkt.ms)
                                                     : QStringLiteral("no kill");
            QVERIFY2(d.isEmpty(), qPrintable(wo + QStringLiteral(": ") + d));
            qInfo("%s: %d of %d rows on the network, %d marked; after the repeat all %d",
                  qPrintable(wo), imNetz, erfasst, markiert, anzahl(*p->netz, "select count(*) from erfass"));
        }
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("REPL_KIND")) return kindSenden();
    TestSendeabbruch t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_sendeabbruch.moc"
