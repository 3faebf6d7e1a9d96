#pragma once
// The right-triangle calculator: from two known values of a right triangle
// (legs a and b, hypotenuse c, angle α at the corner between b and c) it
// computes the others, the angle's ratios, perimeter and area, and hands any
// value to the formula of a measurement line.
#include <QDialog>
#include <QHash>
#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;
class QPushButton;
class QWidget;

namespace dreieck {

// Values as the user gives them; 0 means "not given".
struct Eingabe {
    double a = 0, b = 0, c = 0, winkel = 0;  // the angle in degrees
};

struct Ergebnis {
    double a = 0, b = 0, c = 0, winkel = 0;
    double umfang = 0, flaeche = 0;
    // The ratios are written only where their divisor is above 0.
    std::optional<double> sin, cos, tan, cot;
};

// Nothing and *meldung when the values describe no right triangle (a leg
// longer than the given hypotenuse).
std::optional<Ergebnis> Berechnen(const Eingabe& e, QString* meldung);

// Fixed point with three decimals and a decimal comma, never in exponent form.
QString Anzeige(double wert);

}  // namespace dreieck

class TDreieckForm : public QDialog {
    Q_OBJECT
public:
    explicit TDreieckForm(QWidget* parent = nullptr);

    QLineEdit* Edit_a;
    QLineEdit* Edit_b;
    QLineEdit* Edit_c;
    QLineEdit* Edit_Winkel;
    QLineEdit* Edit_sin;
    QLineEdit* Edit_cos;
    QLineEdit* Edit_tan;
    QLineEdit* Edit_cot;
    QLineEdit* Edit_flaeche;
    QLineEdit* Edit_umfang;
    QToolButton* SpeedButtonA;
    QToolButton* SpeedButtonB;
    QToolButton* SpeedButtonC;
    QToolButton* SpeedButtonWinkel;
    QToolButton* SpeedButtonSIN;
    QToolButton* SpeedButtonCOS;
    QToolButton* SpeedButtonTAN;
    QToolButton* SpeedButtonCOT;
    QToolButton* SpeedButtonFlaeche;
    QToolButton* SpeedButtonUmfang;
    QPushButton* ButtonBerechnen;
    QPushButton* ButtonLoeschen;
    QPushButton* ButtonBeenden;
    QWidget* PaintBox1;

    // 1: the stand-alone calculator, which only computes (no value buttons).
    int Tag = 0;
    // Where the value buttons put their value: 0 the line editor's formula
    // cell, 1 the zoom window's formula cell, 2 the zoom window's formula field.
    int ZielFeld = 0;
    // The windows register how a value goes into each target: at the caret of
    // the open editor, else appended to the current line's formula.
    void setZiel(int zielFeld, std::function<void(const QString& wert)> einfuegen);

    void BerechnenClick();
    void LoeschenClick();
    void WertUebernehmen(QLineEdit* feld);

    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QHash<int, std::function<void(const QString&)>> m_ziele;
};
