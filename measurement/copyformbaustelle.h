#pragma once
// The transfer window "Baustellenblatt übernehmen": the project's site rows,
// the fields of the row last clicked, and the three transfer commands.
#include "measurement/baustellehilfen.h"
#include "measurement/baustellenuebernahme.h"

#include <QDialog>

class QTableWidget;
class TDBBGrid;
class TDatenModul;

class TCopyFormBaustelle : public QDialog {
    Q_OBJECT
public:
    explicit TCopyFormBaustelle(QWidget* parent = nullptr, TDatenModul* datenModul = DatenModul);

    // Shows the supplement dialog (default: modal); tests replace it.
    baustelle::DialogZeigen DialogZeigen = baustelle::Modal;
    TBaustellenUebernahme Uebernahme;

    void DBBGrid1CellClick();
    void ButtonEinzelnClick();
    void ButtonEinzelKzClick();
    void ButtonAlleClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    void FormClose();

    TDatenModul* dm;
    TDBBGrid* DBBGrid1;
    QTableWidget* StringGrid1;
    bool m_gezeigt = false;
};
