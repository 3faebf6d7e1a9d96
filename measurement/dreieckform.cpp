/*
 * Solves a right triangle from given sides a, b, c and the angle α, and shows the result in a
 * stay-on-top calculator dialog. Berechnen treats 0 as not given, rejects a leg longer than the
 * hypotenuse and derives the missing values in a fixed order of branches. When no angle is given
 * it finds α by bisection, and it adds perimeter and area; Anzeige turns each number into text
 * with three decimals and a decimal comma. BerechnenClick parses the four input fields, calls
 * Berechnen and writes the fields back. Each field's » button passes its text to the callback that
 * setZiel registered for the current ZielFeld, and every close clears the fields.
 */
#include "measurement/dreieckform.h"

#include "platform/data/dberror.h"
#include "platform/dialogs/dialogs.h"
#include "platform/text/numberformat.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

namespace dreieck {
namespace {

constexpr double kGrad = std::numbers::pi / 180.0;
constexpr int kSuchschritte = 200;  // the bisection halves 90° far below 1e-7 long before

// Fills each ratio only where its divisor is positive, leaving the others unset; for a = 3, b = 4,
// c = 5 this gives sin 0.6, cos 0.8, tan 0.75, cot 1.333.
void verhaeltnisse(double a, double b, double c, Ergebnis& r) {
    if (c > 0) {
        r.sin = a / c;
        r.cos = b / c;
    }
    if (b > 0) r.tan = a / b;
    if (a > 0) r.cot = b / a;
}

}  // namespace

std::optional<Ergebnis> Berechnen(const Eingabe& e, QString* meldung) {
    // A value of exactly 0 counts as not given.
    const bool hatA = e.a != 0, hatB = e.b != 0, hatC = e.c != 0, hatW = e.winkel != 0;
    // A leg as long as the hypotenuse is sound (the other leg is 0); a longer
    // one describes no right triangle.
    if (hatC && ((hatA && (e.a > e.c || std::abs(e.a) > std::abs(e.c))) ||
                 (hatB && (e.b > e.c || std::abs(e.b) > std::abs(e.c))))) {
        // Reached for example with a = 6, c = 5, or with a = −6, c = 5 through the absolute
        // values; a = 5, c = 5 passes and later gives b = 0. meldung may be null.
        if (meldung)
            *meldung = QStringLiteral("Eine Kathete (a oder b) muss kürzer als die Hypotenuse (c) sein oder gleich lang.");
        return std::nullopt;
    }
    // Starts from the inputs, so values that no branch touches are returned as given.
    Ergebnis r;
    r.a = e.a;
    r.b = e.b;
    r.c = e.c;
    r.winkel = e.winkel;
    // Each branch takes its two inputs again as given and computes the third
    // side from them; a later branch overrides the earlier ones, so the
    // working values always form one right triangle.
    if (hatA && hatB) {
        r.a = e.a;
        r.b = e.b;
        // With a = 3, b = 3, c = 5 all given, this gives c ≈ 4.243, the next branch b = 4, the one
        // after that b = 3 and a = 4; the result is a = 4, b = 3, c = 5 with the ratios of the
        // last call.
        r.c = std::sqrt(e.a * e.a + e.b * e.b);
        verhaeltnisse(r.a, r.b, r.c, r);
    }
    if (hatA && hatC) {
        r.a = e.a;
        r.c = e.c;
        r.b = std::sqrt(e.c * e.c - e.a * e.a);
        verhaeltnisse(r.a, r.b, r.c, r);
    }
    if (hatB && hatC) {
        r.b = e.b;
        r.c = e.c;
        r.a = std::sqrt(e.c * e.c - e.b * e.b);
        verhaeltnisse(r.a, r.b, r.c, r);
    }
    // The three angle branches run after the side branches and override them, the a-and-angle
    // branch last.
    const double rad = e.winkel * kGrad;
    if (hatB && hatW) {
        r.b = e.b;
        // For b = 10 and α = 30° this gives c ≈ 11.547 and a ≈ 5.774.
        r.c = e.b / std::cos(rad);
        r.a = std::sin(rad) * r.c;
    }
    if (hatC && hatW) {
        r.c = e.c;
        r.a = std::sin(rad) * e.c;
        r.b = std::cos(rad) * e.c;
    }
    if (hatA && hatW) {
        r.a = e.a;
        r.c = e.a / std::sin(rad);
        r.b = std::cos(rad) * r.c;
    }
    // A given angle sets all four ratios from α itself, replacing those from the sides.
    if (hatW) {
        r.sin = std::sin(rad);
        r.cos = std::cos(rad);
        r.tan = std::tan(rad);
        r.cot = 1.0 / std::tan(rad);
    } else if (r.a > 0 && r.c > 0) {
        // The angle whose sine is a/c, by bisection between 0° and 90°.
        const double t = r.a / r.c;
        // For a = 3, c = 5, t = 0.6: the first midpoint 45° has sine 0.707 > t, so the upper bound
        // drops to 45°, and the search closes in on about 36.87°. Where the sine equals t exactly,
        // neither bound moves, but the difference check ends the loop.
        double unten = 0, oben = 90, mitte = 0;
        for (int i = 0; i < kSuchschritte; ++i) {
            mitte = unten + (oben - unten) / 2;
            const double s = std::sin(mitte * kGrad);
            if (s < t) unten = mitte;
            if (s > t) oben = mitte;
            if (std::abs(t - s) < 1e-7) break;
        }
        // The last midpoint is the result; when a or c is not positive the search is skipped and
        // winkel keeps its input 0.
        r.winkel = mitte;
    }
    // For 3, 4, 5 the perimeter is 12 and the area 6.
    r.umfang = r.a + r.b + r.c;
    r.flaeche = r.a * r.b / 2;
    return r;
}

QString Anzeige(double wert) {
    // Infinite and NaN values, for example after a division by zero, show as 0,000.
    if (!std::isfinite(wert)) return QStringLiteral("0,000");
    QString s = QString::number(wert, 'f', 3);
    // A tiny negative value such as −0.0001 rounds to -0.000 and is shown without the sign.
    if (s == QLatin1String("-0.000")) s = QStringLiteral("0.000");
    // QString::number uses a point and no grouping, so 1234.5 becomes 1234,500.
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace dreieck

namespace {

// The picture that names the parts of the triangle.
class Skizze : public QWidget {
public:
    // The fixed size fits the drawing coordinates in paintEvent.
    explicit Skizze(QWidget* parent) : QWidget(parent) { setFixedSize(340, 221); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), palette().base());
        p.setPen(QPen(Qt::black, 1));
        // The right angle is at the lower right corner: b runs along the bottom, a up the right
        // side, and c is the slope.
        const QPointF links(20, 200), rechts(320, 200), oben(320, 30);
        p.drawPolygon(QPolygonF{links, rechts, oben});
        // α between b and c, opposite a.
        const double alpha = std::atan2(170.0, 300.0) * 180.0 / std::numbers::pi;
        // Qt arc angles are in sixteenths of a degree; α = atan(170/300) ≈ 29.5°, the slope of c.
        p.drawArc(QRectF(links.x() - 120, links.y() - 120, 240, 240), 0, int(alpha * 16));
        // The right angle.
        p.drawArc(QRectF(rechts.x() - 40, rechts.y() - 40, 80, 80), 90 * 16, 90 * 16);
        p.setBrush(Qt::black);
        // A dot inside the right-angle arc.
        p.drawEllipse(QPointF(rechts.x() - 14, rechts.y() - 14), 2, 2);
        QFont f = font();
        f.setPointSize(12);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QPointF(172, 99 + 14), QStringLiteral(" c "));
        p.drawText(QPointF(190, 190 + 4), QStringLiteral(" b "));
        p.drawText(QPointF(300, 110 + 14), QStringLiteral(" a "));
        p.drawText(QPointF(122, 162 + 14), QStringLiteral(" α "));
    }
};

}  // namespace

TDreieckForm::TDreieckForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DreieckForm"));
    setWindowTitle(QStringLiteral("rechtwinkliges Dreieck"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(541, 292);

    auto* haupt = new QVBoxLayout(this);
    haupt->setContentsMargins(6, 6, 6, 6);
    auto* oben = new QHBoxLayout;
    auto* rahmen = new QFrame(this);
    rahmen->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* rl = new QVBoxLayout(rahmen);
    rl->setContentsMargins(1, 1, 1, 1);
    PaintBox1 = new Skizze(rahmen);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    rl->addWidget(PaintBox1);
    oben->addWidget(rahmen, 0, Qt::AlignTop);

    auto* raster = new QGridLayout;
    raster->setVerticalSpacing(2);
    raster->setHorizontalSpacing(4);
    int zeile = 0;
    // Builds one row of label, line edit and a » button that hands this edit's text to
    // WertUebernehmen; zeile is captured by reference and advances per row, so the ten rows take
    // grid rows 0 to 9 in call order.
    auto feld = [&](const char* name, const QString& titel, const char* knopfName, QToolButton** knopf) {
        raster->addWidget(new QLabel(titel, this), zeile, 0);
        auto* paar = new QHBoxLayout;
        paar->setSpacing(2);
        auto* e = new QLineEdit(QStringLiteral("0,00"), this);
        e->setObjectName(QLatin1String(name));
        e->setAlignment(Qt::AlignRight);
        e->setMinimumWidth(84);
        paar->addWidget(e, 1);
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(knopfName));
        b->setText(QStringLiteral("»"));
        b->setToolTip(QStringLiteral("Wert übernehmen."));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(22, 22);
        paar->addWidget(b);
        raster->addLayout(paar, zeile, 1);
        connect(b, &QToolButton::clicked, this, [this, e] { WertUebernehmen(e); });
        *knopf = b;
        ++zeile;
        return e;
    };
    Edit_a = feld("Edit_a", QStringLiteral("a"), "SpeedButtonA", &SpeedButtonA);
    Edit_b = feld("Edit_b", QStringLiteral("b"), "SpeedButtonB", &SpeedButtonB);
    Edit_c = feld("Edit_c", QStringLiteral("c"), "SpeedButtonC", &SpeedButtonC);
    Edit_Winkel = feld("Edit_Winkel", QStringLiteral("α"), "SpeedButtonWinkel", &SpeedButtonWinkel);
    Edit_sin = feld("Edit_sin", QStringLiteral("sin(α)"), "SpeedButtonSIN", &SpeedButtonSIN);
    Edit_cos = feld("Edit_cos", QStringLiteral("cos(α)"), "SpeedButtonCOS", &SpeedButtonCOS);
    Edit_tan = feld("Edit_tan", QStringLiteral("tan(α)"), "SpeedButtonTAN", &SpeedButtonTAN);
    Edit_cot = feld("Edit_cot", QStringLiteral("cot(α)"), "SpeedButtonCOT", &SpeedButtonCOT);
    Edit_flaeche = feld("Edit_flaeche", QStringLiteral("Fläche"), "SpeedButtonFlaeche", &SpeedButtonFlaeche);
    Edit_umfang = feld("Edit_umfang", QStringLiteral("Umfang"), "SpeedButtonUmfang", &SpeedButtonUmfang);
    oben->addLayout(raster);
    haupt->addLayout(oben);

    auto* leiste = new QHBoxLayout;
    auto knopf = [&](const char* name, const QString& text, const QString& hinweis) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hinweis);
        b->setAutoDefault(false);
        leiste->addWidget(b);
        return b;
    };
    ButtonBerechnen = knopf("ButtonBerechnen", QStringLiteral("Be&rechnen"), QStringLiteral("Werte berechnen."));
    ButtonLoeschen = knopf("ButtonLoeschen", QStringLiteral("&Löschen"), QStringLiteral("Eingabewerte zurücksetzen."));
    leiste->addStretch(1);
    ButtonBeenden = knopf("ButtonBeenden", QStringLiteral("B&eenden"), QStringLiteral("Formelberechnung schließen."));
    haupt->addLayout(leiste);

    connect(ButtonBerechnen, &QPushButton::clicked, this, &TDreieckForm::BerechnenClick);
    connect(ButtonLoeschen, &QPushButton::clicked, this, &TDreieckForm::LoeschenClick);
    connect(ButtonBeenden, &QPushButton::clicked, this, &QDialog::close);
}

void TDreieckForm::setZiel(int zielFeld, std::function<void(const QString&)> einfuegen) {
    // An empty function removes the target, so » for that key does nothing afterwards.
    if (einfuegen) m_ziele.insert(zielFeld, std::move(einfuegen));
    else m_ziele.remove(zielFeld);
}

void TDreieckForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    for (QToolButton* b : {SpeedButtonA, SpeedButtonB, SpeedButtonC, SpeedButtonWinkel, SpeedButtonSIN, SpeedButtonCOS,
                           SpeedButtonTAN, SpeedButtonCOT, SpeedButtonFlaeche, SpeedButtonUmfang})
        b->setVisible(Tag != 1);
    // Recomputes the layout at once after the visibility changes.
    layout()->activate();
}

void TDreieckForm::done(int r) {
    // Every way of closing ends here (close box, "B&eenden", Esc): shown
    // again, the calculator starts empty.
    LoeschenClick();
    QDialog::done(r);
}

void TDreieckForm::LoeschenClick() {
    for (QLineEdit* e : {Edit_a, Edit_b, Edit_c, Edit_Winkel, Edit_sin, Edit_cos, Edit_tan, Edit_cot, Edit_flaeche,
                         Edit_umfang}) {
        e->setText(QStringLiteral("0,000"));
        e->setEnabled(true);
    }
}

void TDreieckForm::BerechnenClick() {
    dreieck::Eingabe e;
    for (const auto& [feld, wert] : {std::pair{Edit_a, &e.a}, {Edit_b, &e.b}, {Edit_c, &e.c}, {Edit_Winkel, &e.winkel}}) {
        const QString t = feld->text().trimmed();
        // A blank field leaves its member of e untouched.
        if (t.isEmpty()) continue;
        const std::optional<double> v = text::parseFloat(t);
        // The first unparsable or infinite value shows an error with the field's untrimmed text
        // and stops before any field is written.
        if (!v || !std::isfinite(*v)) {
            dialogs::error(data::notAFloatMessage(feld->text()));
            return;
        }
        *wert = *v;
    }
    QString meldung;
    const std::optional<dreieck::Ergebnis> r = dreieck::Berechnen(e, &meldung);
    if (!r) {
        // A rejected input leaves every field as it was.
        dialogs::error(meldung);
        return;
    }
    // Ratios that Berechnen left unset keep their old text: with only a = 5, c = 5, b becomes 0,
    // so tan is not set and Edit_tan is unchanged, while cot becomes 0.
    auto zeigen = [](QLineEdit* f, const std::optional<double>& v) {
        if (v) f->setText(dreieck::Anzeige(*v));
    };
    zeigen(Edit_sin, r->sin);
    zeigen(Edit_cos, r->cos);
    zeigen(Edit_tan, r->tan);
    zeigen(Edit_cot, r->cot);
    // Sides, angle, perimeter and area are always written, even where they equal the input.
    Edit_a->setText(dreieck::Anzeige(r->a));
    Edit_b->setText(dreieck::Anzeige(r->b));
    Edit_c->setText(dreieck::Anzeige(r->c));
    Edit_Winkel->setText(dreieck::Anzeige(r->winkel));
    Edit_umfang->setText(dreieck::Anzeige(r->umfang));
    Edit_flaeche->setText(dreieck::Anzeige(r->flaeche));
}

void TDreieckForm::WertUebernehmen(QLineEdit* feld) {
    // The value goes straight into the target; the clipboard stays as it was.
    const auto ziel = m_ziele.constFind(ZielFeld);
    // ZielFeld picks the target; with no callback registered for it, or an empty one, nothing
    // happens.
    if (ziel != m_ziele.constEnd() && *ziel) (*ziel)(feld->text());
}
