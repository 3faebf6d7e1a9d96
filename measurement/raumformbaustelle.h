#pragma once
// The room-slot dialog "Räume erfassen": the room number and name above each
// of the ten value columns of the current site sheet. OK writes them into the
// window state and into every row of the sheet (one transaction).
#include "measurement/baustellehilfen.h"

#include <QDialog>

class QPushButton;
class QTableWidget;
class TDatenModul;
class TErfassungFormBaustelle;

class TRaumFormBaustelle : public QDialog {
    Q_OBJECT
public:
    explicit TRaumFormBaustelle(TErfassungFormBaustelle& fenster);

    QTableWidget* StringGrid1;
    // The room picker (default: modal); tests replace it.
    baustelle::DialogZeigen DialogZeigen = baustelle::Modal;

    void Raumauswhlen1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    void Speichern();

    TErfassungFormBaustelle& m_fenster;
    TDatenModul* dm;
};
