/*
 * Asks for a start value, a step and a direction for renumbering lines. Werte packs these as
 * zeilenkopie::Umnummerierung in the order start, step, upwards. "&Starten" runs Umnummerieren
 * inside messung::Ausfuehren and accepts only on success. With NurErfragen it accepts without
 * touching any data, so the caller can read Werte afterwards.
 */
#include "measurement/umnumform.h"

#include "core/datenmodul.h"
#include "measurement/ausfuehren.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

TUmNumForm::TUmNumForm(QWidget* parent, TDatenModul* datenModul)
    : QDialog(parent), dm(datenModul ? datenModul : DatenModul) {
    setObjectName(QStringLiteral("UmNumForm"));
    setWindowTitle(QStringLiteral("Umnummerieren"));
    auto* lay = new QVBoxLayout(this);
    RadioGroup1 = new QGroupBox(this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* rl = new QHBoxLayout(RadioGroup1);
    RadioAufwaerts = new QRadioButton(QStringLiteral("aufwärts "), RadioGroup1);
    RadioAbwaerts = new QRadioButton(QStringLiteral("abwärts "), RadioGroup1);
    RadioAufwaerts->setChecked(true);
    rl->addWidget(RadioAufwaerts);
    rl->addWidget(RadioAbwaerts);
    lay->addWidget(RadioGroup1);

    auto* gl = new QGridLayout;
    auto spin = [this](const char* name) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        // The whole int range is allowed, so zero or negative steps and start values pass
        // unchecked.
        s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        return s;
    };
    SpinEditSchrittWeite = spin("SpinEditSchrittWeite");
    SpinEditStartwert = spin("SpinEditStartwert");
    gl->addWidget(new QLabel(QStringLiteral("Schrittweite"), this), 0, 0);
    gl->addWidget(SpinEditSchrittWeite, 0, 1);
    gl->addWidget(new QLabel(QStringLiteral("Startwert"), this), 1, 0);
    gl->addWidget(SpinEditStartwert, 1, 1);
    lay->addLayout(gl);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(12);
    lay->addWidget(ProgressBar1);

    auto* bl = new QHBoxLayout;
    BitBtnStart = new QPushButton(QStringLiteral("&Starten"), this);
    BitBtnStart->setObjectName(QStringLiteral("BitBtnStart"));
    BitBtnStart->setDefault(true);
    BitBtnEnde = new QPushButton(QStringLiteral("Be&enden"), this);
    BitBtnEnde->setObjectName(QStringLiteral("BitBtnEnde"));
    BitBtnEnde->setAutoDefault(false);
    bl->addWidget(BitBtnStart);
    bl->addWidget(BitBtnEnde);
    lay->addLayout(bl);
    connect(BitBtnStart, &QPushButton::clicked, this, [this] { BitBtnStartClick(); });
    connect(BitBtnEnde, &QPushButton::clicked, this, &QDialog::reject);
    resize(190, 160);
    // The minimum size is the layout's hint, but never smaller than 190×160.
    setMinimumSize(sizeHint().expandedTo(QSize(190, 160)));
}

int TUmNumForm::ItemIndex() const { return RadioAbwaerts->isChecked() ? 1 : 0; }

zeilenkopie::Umnummerierung TUmNumForm::Werte() const {
    // The third field is true for "aufwärts" (ItemIndex 0) and false for "abwärts".
    return {SpinEditStartwert->value(), SpinEditSchrittWeite->value(), ItemIndex() == 0};
}

void TUmNumForm::showEvent(QShowEvent* event) {
    ProgressBar1->setValue(0);
    // Each show clears the progress bar and enables the start value again.
    SpinEditStartwert->setEnabled(true);
    QDialog::showEvent(event);
}

void TUmNumForm::Umnummerieren() {
    data::DataSet* zeilen = dm->TabBerechnung;
    zeilen->checkBrowseMode();
    // Without a current position or any lines, nothing is renumbered and the progress bar is left
    // alone.
    if (dm->TabRavezuzPos->isEmpty() || zeilen->isEmpty()) return;
    // n is the current line's lfdznr and p the position's lfdnr, both read after checkBrowseMode.
    const int n = zeilen->fieldByName(QStringLiteral("lfdznr")).asInteger();
    const int p = dm->TabRavezuzPos->fieldByName(QStringLiteral("lfdnr")).asInteger();
    // The bar's maximum is the number of lines; zeilenkopie reports progress through the callback.
    ProgressBar1->setMaximum(zeilen->recordCount());
    zeilenkopie::Umnummerieren(*dm, p, n, Werte(), [this](int i) { ProgressBar1->setValue(i); });
}

void TUmNumForm::BitBtnStartClick() {
    // With NurErfragen the || stops evaluation early and Umnummerieren never runs; otherwise the
    // dialog closes only if Ausfuehren reports success.
    if (NurErfragen || messung::Ausfuehren([this] { Umnummerieren(); })) accept();
}
