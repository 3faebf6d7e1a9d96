/*
 * Fills a three-page picker of the current project's bill positions and writes the chosen one back
 * into the owning capture window's state. The constructor builds one tree per page: Lose with
 * their titles and positions, titles with their positions, and a flat position list. FormShow
 * reads the los, titel and position rows for the window's AktKommnr, sorts them in memory and
 * rebuilds all three trees whenever the program shows the dialog. Only position nodes carry a
 * lfdnr under PositionRolle and a unit under EinheitRolle, so done() accepts only while such a
 * node is current. It then copies that node into Zustand_, refreshes the window's header and hands
 * the position on to PositionEintragen.
 */
#include "measurement/positionformbaustelle.h"

#include "core/datenmodul.h"
#include "frame/tools.h"
#include "measurement/ausfuehren.h"
#include "measurement/baustellehilfen.h"
#include "measurement/erfassungformbaustelle.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Data role for the position's unit, stored beside PositionRolle so done() can read the unit from
// the node without another query.
constexpr int EinheitRolle = Qt::UserRole + 11;

// Builds one read-only three-column tree; every page uses the same columns, so Los, title and
// position nodes show their number and two texts in the same places.
QTreeWidget* baum(QWidget* parent, const QString& name) {
    auto* t = new QTreeWidget(parent);
    t->setObjectName(name);
    t->setHeaderLabels({QStringLiteral("Position"), QStringLiteral("Bezeichnung1"), QStringLiteral("Bezeichnung2")});
    t->setColumnWidth(0, 160);
    t->setColumnWidth(1, 260);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ZeilenhoeheAnpassen(t);
    return t;
}

// One row of the position table held in memory, so all three trees can be built from a single
// read.
struct Pos {
    int lfdnr;
    QString losnr, titelnr, posnr, posbez1, posbez2, einheit;
};

// Each call makes a new node, because one position appears under its title on the Los and title
// pages and again on the flat page, and a QTreeWidgetItem can have only one parent.
QTreeWidgetItem* positionsKnoten(const Pos& p) {
    auto* item = new QTreeWidgetItem({p.posnr, p.posbez1, p.posbez2});
    item->setData(0, TPositionFormBaustelle::PositionRolle, p.lfdnr);
    item->setData(0, EinheitRolle, p.einheit);
    return item;
}

}  // namespace

TPositionFormBaustelle::TPositionFormBaustelle(TErfassungFormBaustelle& fenster)
    : QDialog(&fenster), m_fenster(fenster), dm(fenster.datenModul()) {
    setObjectName(QStringLiteral("PositionFormBaustelle"));
    setWindowTitle(QStringLiteral("Position auswählen"));
    resize(720, 480);
    auto* v = new QVBoxLayout(this);
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Adds one page holding one tree and stores that tree in the member pointer passed by
    // reference.
    auto seite = [this](const QString& name, QTreeWidget*& t, const QString& baumName) {
        auto* s = new QWidget(PageControl1);
        s->setObjectName(name);
        auto* l = new QVBoxLayout(s);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(t = baum(s, baumName));
        PageControl1->addWidget(s);
    };
    seite(QStringLiteral("TabSheetLos"), DCInfoGridlos, QStringLiteral("DCInfoGridlos"));
    seite(QStringLiteral("TabSheetTitel"), DCInfoGridTitel, QStringLiteral("DCInfoGridTitel"));
    seite(QStringLiteral("TabSheetPosition"), DCInfoGridPosition, QStringLiteral("DCInfoGridPosition"));
    v->addWidget(PageControl1, 1);
    auto* h = new QHBoxLayout;
    baustelle::OkAbbrechen(this, h);
    v->addLayout(h);
}

// Each page holds exactly one tree, so findChild on the visible page finds it.
QTreeWidget* TPositionFormBaustelle::aktuellerBaum() const {
    return PageControl1->currentWidget()->findChild<QTreeWidget*>();
}

// Los and title nodes carry no PositionRolle data, so toInt() yields 0 for them, as it does when
// no node is current.
int TPositionFormBaustelle::gewaehltePosition() const {
    const QTreeWidgetItem* i = aktuellerBaum()->currentItem();
    return i ? i->data(0, PositionRolle).toInt() : 0;
}

void TPositionFormBaustelle::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs only for a show the program asked for, not for a spontaneous one from the window
    // system, so the trees are not rebuilt and the selection is not lost then.
    if (!event->spontaneous()) messung::Ausfuehren([this] { FormShow(); });
}

void TPositionFormBaustelle::FormShow() {
    // Clears all three trees first, so showing the dialog again does not add the rows a second
    // time.
    for (QTreeWidget* t : {DCInfoGridlos, DCInfoGridTitel, DCInfoGridPosition}) t->clear();
    const QString kommnr = m_fenster.Zustand_.AktKommnr;
    data::Connection& c = dm->Verbindung();
    // Numbers sort bytewise on both engines.
    auto sortiert = [](QList<QStringList>& zeilen) {
        // Compares the first two columns only, as text: losnr then losbez1 for lose, losnr then
        // titelnr for titles. For example "10" sorts before "2". Stable sorting keeps the read
        // order for equal keys.
        std::stable_sort(zeilen.begin(), zeilen.end(), [](const QStringList& a, const QStringList& b) {
            for (int i = 0; i < 2 && i < a.size(); ++i)
                if (a.at(i) != b.at(i)) return a.at(i) < b.at(i);
            return false;
        });
    };
    // Each statement read whole before the next one runs.
    auto lesen = [&c, &kommnr](const QString& sql, int spalten) {
        QList<QVariantList> zeilen;
        // The same kommnr is bound to each of the three statements.
        QSqlQuery q = c.exec(sql, {kommnr});
        while (q.next()) {
            QVariantList z;
            for (int i = 0; i < spalten; ++i) z << q.value(i);
            zeilen << z;
        }
        // Releases the result before the next statement runs, as the comment above requires.
        q.finish();
        return zeilen;
    };
    auto texte = [](const QList<QVariantList>& zeilen) {
        QList<QStringList> out;
        for (const QVariantList& z : zeilen) {
            QStringList t;
            for (const QVariant& v : z) t << v.toString();
            out << t;
        }
        return out;
    };
    QList<QStringList> lose = texte(lesen(QStringLiteral("select losnr, losbez1, losbez2 from los where kommnr = ?"), 3));
    QList<QStringList> titel =
        texte(lesen(QStringLiteral("select losnr, titelnr, titelbez1, titelbez2 from titel where kommnr = ?"), 4));
    QList<Pos> positionen;
    for (const QVariantList& z :
         lesen(QStringLiteral("select lfdnr, losnr, titelnr, posnr, posbez1, posbez2, einheit from position where kommnr = ?"), 7))
        positionen << Pos{z.at(0).toInt(),    z.at(1).toString(), z.at(2).toString(), z.at(3).toString(),
                          z.at(4).toString(), z.at(5).toString(), z.at(6).toString()};
    sortiert(lose);
    sortiert(titel);
    // Positions are ordered by posnr alone, compared as text; equal posnr values under different
    // titles keep their read order.
    std::stable_sort(positionen.begin(), positionen.end(), [](const Pos& a, const Pos& b) { return a.posnr < b.posnr; });

    // A title belongs to its Los, a position to its Los and title.
    auto titelKnoten = [&positionen](const QStringList& t) {
        // Children are the positions whose losnr and titelnr both match, so a position whose
        // titelnr matches but whose Los differs does not appear under this title.
        auto* item = new QTreeWidgetItem({t.at(1), t.at(2), t.at(3)});
        for (const Pos& p : std::as_const(positionen))
            if (p.losnr == t.at(0) && p.titelnr == t.at(1)) item->addChild(positionsKnoten(p));
        return item;
    };
    for (const QStringList& l : std::as_const(lose)) {
        // A title whose losnr matches no Los appears only on the title page, and a position
        // without a matching title appears only on the flat page.
        auto* los = new QTreeWidgetItem(DCInfoGridlos, {l.at(0), l.at(1), l.at(2)});
        for (const QStringList& t : std::as_const(titel))
            if (t.at(0) == l.at(0)) los->addChild(titelKnoten(t));
    }
    DCInfoGridlos->expandAll();
    for (const QStringList& t : std::as_const(titel)) DCInfoGridTitel->addTopLevelItem(titelKnoten(t));
    for (const Pos& p : std::as_const(positionen)) DCInfoGridPosition->addTopLevelItem(positionsKnoten(p));

    // Picks the first page with content: the Los tree if any Los exists, else the title tree if
    // any title exists, else the flat list, even when that list is empty.
    QTreeWidget* seite = !lose.isEmpty() ? DCInfoGridlos : !titel.isEmpty() ? DCInfoGridTitel : DCInfoGridPosition;
    PageControl1->setCurrentWidget(seite->parentWidget());
    // On the Los or title page the first node is not a position, so OK has no effect until the
    // user picks a position.
    if (seite->topLevelItemCount()) seite->setCurrentItem(seite->topLevelItem(0));
    seite->setFocus();
}

void TPositionFormBaustelle::done(int result) {
    if (result == QDialog::Accepted) {
        const QTreeWidgetItem* i = aktuellerBaum()->currentItem();
        const int lfdnr = gewaehltePosition();
        if (lfdnr <= 0) return;  // a Los or title: nothing chosen yet, the dialog stays
        TErfassZustand& z = m_fenster.Zustand_;
        // Copies the position into the capture window's state; Kuerzen runs only after all five
        // values are set, and KopfAnzeigen follows it.
        z.AktLfdposnr = lfdnr;
        z.AktPosnr = i->text(0);
        z.AktPosbez1 = i->text(1);
        z.AktPosbez2 = i->text(2);
        z.AktEinheit = i->data(0, EinheitRolle).toString();
        z.Kuerzen();
        m_fenster.KopfAnzeigen();
        // When Ausfuehren returns false, the dialog stays open with the state already changed;
        // only success, or Cancel, reaches QDialog::done.
        if (!messung::Ausfuehren([this] { m_fenster.PositionEintragen(); })) return;
    }
    QDialog::done(result);
}
