#pragma once
// The bill-position editor "Projekt Position": the bill positions of the
// current project (TabPosition linked to the project) with numbers, texts,
// quantity, unit, price, long text and the eighteen calculated values. A
// record editor of the direct kind: new positions are appended (after a
// warning unless PosManuell is set), the confirming "&Löschen" deletes at
// once, Esc does nothing. The values are typed only when PosManuell is set;
// otherwise they are shown as texts. The mouse wheel over the grid moves one
// position per step.
#include "measurement/datensatzeditor.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class TDBBGrid;
class TDatenNavigator;

class TProjektPosForm : public TDatensatzEditor {
    Q_OBJECT
public:
    explicit TProjektPosForm(QWidget* parent = nullptr, TDatenModul* datenModul = nullptr);
    ~TProjektPosForm() override;

    // The value fields in matrix order: "Zeit", "Lohn", "Material", "Fremdl.",
    // "Geräte", "Sonstiges" by level 1 to 3.
    static QStringList WerteFelder();

    QWidget* PanelDaten;
    QLineEdit* DBEditLos;
    QLineEdit* DBEditTitel;
    QLineEdit* DBEditPosition;
    QLabel* DBText19;
    QLineEdit* DBEditBezeichnung1;
    QLineEdit* DBEditBezeichnung2;
    QLineEdit* DBEditMenge;
    QLineEdit* DBEditEinheit;
    QLineEdit* DBEditPreis;
    QPlainTextEdit* DBMemo1;
    QStackedWidget* PageControl1;
    QWidget* TabSheetWerte;
    QWidget* TabSheetWerteEdit;
    QList<QLineEdit*> WerteEdits;  // DBEditZeit1 ... DBEditSon3, in WerteFelder() order
    TDBBGrid* DBBGrid1;
    TDatenNavigator* DBNavigator1;

protected:
    bool neuErlaubt() override;
    void vorSpeichern() override;
    void gezeigt() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TProjektPosForm* ProjektPosForm;
