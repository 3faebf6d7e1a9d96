#pragma once
// The position picker "Position auswählen": the project's bill positions under
// their Lose and titles (or under titles, or flat when the project has
// neither). OK on a position writes it into the current site row.
#include <QDialog>

class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDatenModul;
class TErfassungFormBaustelle;

class TPositionFormBaustelle : public QDialog {
    Q_OBJECT
public:
    explicit TPositionFormBaustelle(TErfassungFormBaustelle& fenster);

    // Data role of a position node: the position's lfdnr.
    static constexpr int PositionRolle = Qt::UserRole + 10;

    QTreeWidget* aktuellerBaum() const;
    // The position of the selected node, 0 on a Los or title node.
    int gewaehltePosition() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();

    TErfassungFormBaustelle& m_fenster;
    TDatenModul* dm;
    QStackedWidget* PageControl1;
    QTreeWidget* DCInfoGridlos;
    QTreeWidget* DCInfoGridTitel;
    QTreeWidget* DCInfoGridPosition;
};
