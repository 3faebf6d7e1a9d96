#pragma once
// The site-capture window "Rovidoz-Erfassung": one site sheet at a time, its
// rows in a grid with ten room value columns, the sheet header and the bill
// position of the current row above it, and the commands for the sheet
// dialog, the sheet overview, the position picker, the room slots and the
// supplement marking.
//
// A permanent window: created once at start-up (no database access while
// being created), shown modally by the main window, hidden on close. It holds
// the window state that the data module's site-capture row rules read.
#include "core/erfassregeln.h"
#include "measurement/baustellehilfen.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class TDBBGrid;
class TDatenModul;
class TBlattFormBaustelle;
class TPositionFormBaustelle;
class TRaumFormBaustelle;
class TTreeFormBaustelle;
extern TDatenModul* DatenModul;

class TErfassungFormBaustelle : public QDialog, public ErfassungsFenster {
    Q_OBJECT
public:
    explicit TErfassungFormBaustelle(TDatenModul* datenModul = DatenModul, QWidget* parent = nullptr);
    ~TErfassungFormBaustelle() override;

    // The window state (kept from one showing to the next).
    TErfassZustand Zustand_;

    // --- For the row rules ----------------------------------------------------
    bool Aktiv() const override { return m_aktiv; }
    bool BlattDialogSichtbar() const override;
    TErfassZustand& Zustand() override { return Zustand_; }
    void BlattkopfLaden() override;
    void KopfAnzeigen() override;
    void BtnPosNeuClick() override;

    // --- Operations of the dialogs ----------------------------------------------
    void RaumspaltenBeschriften();
    void PositionMerken();
    void PositionEintragen();
    // The rows of the sheet under the present filter get the state's header,
    // in the caller's transaction (the sheet dialog's).
    void BlattkopfSchreiben(const QString& bisherigeNr);

    // --- Commands ------------------------------------------------------------------
    void BtnTreeClick();
    void BtnBlattBearbClick();
    void BtnBlattNeuClick();
    void BtnRaumNeuClick();
    void BtnNachtragNeuClick();
    void BtnBeendenClick();

    // Shows the sub-dialogs (default: modal); tests replace it.
    baustelle::DialogZeigen DialogZeigen = baustelle::Modal;

    TDatenModul* datenModul() const { return dm; }
    TBlattFormBaustelle* BlattFormBaustelle() const;
    TTreeFormBaustelle* TreeFormBaustelle() const;
    TRaumFormBaustelle* RaumFormBaustelle() const;
    TPositionFormBaustelle* PositionFormBaustelle() const;
    TDBBGrid* grid() const { return DBBGrid1; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void aufbauen();
    void FormShow();
    // False when the row being typed could not be stored: the window stays open.
    bool FormClose();
    // Stores the row being typed before a dialog that reloads the sheet's rows;
    // one that cannot be stored stops the command with its message.
    void ZeileSpeichern();
    // The row being written when the window is left is posted; when the post
    // is refused, its message comes with the choice to drop the row. False
    // while the row stays (and with it the window).
    bool ZeileAbschliessen();
    void DBBGrid1ColEnter();
    void zeigen(QDialog& d);

    TDatenModul* dm;
    bool m_aktiv = false;
    QPointer<TPositionFormBaustelle> m_position;
    QPointer<TTreeFormBaustelle> m_tree;
    QPointer<TBlattFormBaustelle> m_blatt;
    QPointer<TRaumFormBaustelle> m_raum;

    QLabel* LblKommnr;
    QLabel* LblBetr1;
    QLabel* LblBetr2;
    QLabel* LblBlattNr;
    QLabel* LblBlattBez1;
    QLabel* LblBlattBez2;
    QLabel* LblBlattDatum;
    QLabel* LblBlattMonteur;
    QLabel* LblPosnr;
    QLabel* LblEinheit;
    QLabel* LblPosBez1;
    QLabel* LblPosbez2;
    QLabel* DBText6;
    QLabel* DBText7;
    TDBBGrid* DBBGrid1;
    TDBBGrid* DBGrid1;
};
