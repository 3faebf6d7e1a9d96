// Widget helpers: tree paths.
#include "frame/tools.h"

#include <QTreeWidget>

#include <QtTest>

// Checks BaumPfadEinfuegen and KnotenSuchen on a plain QTreeWidget.
class TestFensterTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void baumPfadEinfuegen() {
        QTreeWidget baum;
        // A three-name path creates the whole chain. Only the last node gets the data value 11.
        // ZustandsIndexRolle holds each node's depth: 1 for the top node, 2 for the middle node
        // and 3 for the leaf.
        QTreeWidgetItem* erster = BaumPfadEinfuegen(&baum, {"Los 1", "Titel 1", "Pos 1"}, 11);
        QVERIFY(erster);
        QCOMPARE(erster->text(0), QStringLiteral("Pos 1"));
        QCOMPARE(erster->data(0, KnotenDatenRolle).toInt(), 11);
        QCOMPARE(erster->data(0, ZustandsIndexRolle).toInt(), 3);
        QCOMPARE(erster->parent()->data(0, ZustandsIndexRolle).toInt(), 2);
        QVERIFY(!erster->parent()->data(0, KnotenDatenRolle).isValid());
        QCOMPARE(baum.topLevelItem(0)->data(0, ZustandsIndexRolle).toInt(), 1);

        // The same path again: nothing added, same node, data kept.
        QTreeWidgetItem* zweiter = BaumPfadEinfuegen(&baum, {"Los 1", "Titel 1", "Pos 1"}, 22);
        QCOMPARE(zweiter, erster);
        QCOMPARE(zweiter->data(0, KnotenDatenRolle).toInt(), 11);
        QCOMPARE(baum.topLevelItemCount(), 1);
        QCOMPARE(baum.topLevelItem(0)->childCount(), 1);

        // A sibling goes below the existing parent as its last child.
        QTreeWidgetItem* dritter = BaumPfadEinfuegen(&baum, {"Los 1", "Titel 1", "Pos 2"}, 33);
        QCOMPARE(dritter->parent(), erster->parent());
        // The new sibling is appended after the existing child, so its index is 1.
        QCOMPARE(erster->parent()->indexOfChild(dritter), 1);
        BaumPfadEinfuegen(&baum, {"Los 2"}, 44);
        QCOMPARE(baum.topLevelItemCount(), 2);
        QCOMPARE(baum.topLevelItem(1)->data(0, KnotenDatenRolle).toInt(), 44);

        // Passing nullptr as the parent searches the top level, and names must match exactly.
        QCOMPARE(KnotenSuchen(&baum, nullptr, "los 1"), nullptr);  // case-sensitive
        QCOMPARE(KnotenSuchen(&baum, nullptr, "Los 2"), baum.topLevelItem(1));
        // An empty path creates nothing and returns nullptr.
        QCOMPARE(BaumPfadEinfuegen(&baum, {}, 1), nullptr);
    }
};

QTEST_MAIN(TestFensterTools)
#include "tst_fenstertools.moc"
