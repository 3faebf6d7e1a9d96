#pragma once
// The sheet overview "Ravezuzblatt-Übersicht": the project's site sheets as a
// tree with their rows. Moving to a sheet switches the capture window to it;
// Del on a sheet deletes the whole sheet of this project after a question.
#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDatenModul;
class TErfassungFormBaustelle;

class TTreeFormBaustelle : public QDialog {
    Q_OBJECT
public:
    explicit TTreeFormBaustelle(TErfassungFormBaustelle& fenster);

    QTreeWidget* baum() const { return DCInfoGrid1; }
    // Rebuilds the tree from the database.
    void Laden();
    // Del on the selected node: a sheet is deleted after "Datensatz löschen ?".
    void DCInfoGrid1ConfirmDelete();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void blattWaehlen(QTreeWidgetItem* item);

    TErfassungFormBaustelle& m_fenster;
    TDatenModul* dm;
    QTreeWidget* DCInfoGrid1;
    QPushButton* BtnOK;
    bool m_laden = false;
};
