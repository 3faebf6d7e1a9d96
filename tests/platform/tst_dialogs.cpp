// The message boxes themselves: German buttons, and Enter answers with the
// default button of each kind of question.
#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // Each row names a kind of question, the button text Enter should hit as the default, and what
    // the call must then return; only QuestionDefaultNo expects "&Nein" and false.
    void enterNimmtVorgabe_data() {
        QTest::addColumn<int>("art");
        QTest::addColumn<QString>("vorgabe");
        QTest::addColumn<bool>("antwort");
        QTest::newRow("Frage") << int(dialogs::Kind::Question) << "&Ja" << true;
        QTest::newRow("Frage, Vorgabe Nein") << int(dialogs::Kind::QuestionDefaultNo) << "&Nein" << false;
        QTest::newRow("Warnfrage") << int(dialogs::Kind::WarningQuestion) << "&Ja" << true;
    }
    // The question calls block in the box's own event loop, so a zero-delay timer queued
    // beforehand runs inside it, records the buttons and the default, and presses Return on the
    // box.
    void enterNimmtVorgabe() {
        QFETCH(int, art);
        QFETCH(QString, vorgabe);
        QFETCH(bool, antwort);
        // The real boxes, not the answerer the tests install.
        const dialogs::Answerer vorher = dialogs::setAnswerer({});
        QStringList knoepfe;
        QString gewaehlt;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton* b : box->buttons()) knoepfe << b->text();
            if (box->defaultButton()) gewaehlt = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const QString text = QStringLiteral("Trotzdem übergeben?");
        bool ergebnis = !antwort;
        switch (dialogs::Kind(art)) {
        case dialogs::Kind::QuestionDefaultNo: ergebnis = dialogs::questionDefaultNo(text); break;
        case dialogs::Kind::WarningQuestion: ergebnis = dialogs::warningQuestion(text); break;
        default: ergebnis = dialogs::question(text); break;
        }
        // Restored before the checks, because a failing QCOMPARE returns from the function and
        // would leave the empty answerer in place.
        dialogs::setAnswerer(vorher);
        // Every kind shows the same two buttons in this order; only the default differs.
        QCOMPARE(knoepfe, (QStringList{"&Ja", "&Nein"}));
        QCOMPARE(gewaehlt, vorgabe);
        QCOMPARE(ergebnis, antwort);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
