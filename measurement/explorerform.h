#pragma once
// The position explorer: the measurement positions the line editor lists
// (those of the current sheet, or of the current room), as a tree grouped by
// bill position; choosing a leaf makes its measurement position current.
#include <QDialog>
#include <QStringList>

class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDatenModul;

class TExplorerForm : public QDialog {
    Q_OBJECT
public:
    // ansicht: 0 the editor lists a sheet's positions, 1 a room's.
    explicit TExplorerForm(QWidget* parent = nullptr, TDatenModul* dm = nullptr, int ansicht = 0);

    QTreeWidget* TreeView1;
    QToolButton* SpeedButtonAuf;
    QToolButton* SpeedButtonZu;
    QToolButton* SpeedButtonEnde;

    // The four texts of the current measurement position: project, sheet (or
    // room), bill position, and the leaf with room (or sheet) and quantity.
    QStringList GetFieldList() const;
    // Builds the tree by walking the measurement positions; afterwards the
    // last of them is current.
    void BaumAufbauen();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void gewaehlt(QTreeWidgetItem* knoten);
    void springen(QTreeWidgetItem* knoten);

    TDatenModul* m_dm;
    int m_ansicht;
};
