#pragma once
// "Aufmaßzeilen kopieren": the copy buffer of measurement lines. It holds
// references (running numbers) to lines the user marked in a line grid; they
// are appended to the end of the current measurement position's lines or
// inserted at the current line, in the same or another position, with the
// values the lines have at that moment. Lines deleted meanwhile are skipped
// and counted. A permanent tool window that stays on top.
#include "measurement/zeilenkopie.h"

#include <QWidget>
#include <functional>

class QProgressBar;
class QPushButton;
class QTableWidget;
class TDatenModul;
class TUmNumForm;
class TZeilenGrid;

class TKopieBerechnung : public QWidget {
    Q_OBJECT
public:
    explicit TKopieBerechnung(QWidget* parent = nullptr, TDatenModul* dm = nullptr);

    QTableWidget* StringGrid1;  // "lfd.Nr.", "Zeile", "Berechnungszeile"
    QProgressBar* ProgressBar1;
    QPushButton* BitBtnAnfuegen;   // "Anf."
    QPushButton* BitBtnEinfuegen;  // "Einf."
    QPushButton* BitBtnLoeschen;   // "Lösch."
    QPushButton* BitBtnBeenden;    // "B&eenden"

    // Empty when the first cell of the first row is empty.
    bool Leer() const;
    // The running numbers of the buffered lines, top to bottom.
    QList<int> Referenzen() const;

    // Replaces the buffer with the marked lines of the grid (sorted by line
    // number) and clears the grid's marks; no marks leave it empty.
    // `zeigen`: show the window also when it is already showing.
    void Kopieren(TZeilenGrid& grid, bool zeigen = false);
    void Anfuegen();
    void Einfuegen();
    // "Lösch.": one empty row.
    void Leeren();

    // Shows the window in front (its left edge 300 pixels left of the
    // screen's right edge at every showing).
    void Zeigen();

    // Opens the numbering dialog of an insert; true for "&Starten".
    std::function<bool(TUmNumForm&)> UmNumOeffnen;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ergebnisMelden(const zeilenkopie::Ergebnis& e);
    void nachEinsetzen();
    TDatenModul* dm;
};

// The instance of the program, made at start-up.
extern TKopieBerechnung* KopieBerechnung;
