/*
 * Builds the fixed-size "Info" dialog by hand and keeps its credits block hidden unless the user
 * asks for it. The constructor lays out the version heading, the file version and date rows, the
 * publisher lines, the credits grid and the button row, then hides the credits. Every way the
 * dialog opens or ends (show, close, done) hides the credits again, so each opening starts with
 * them out of view. The flat SpeedButton3 and a double click on Label7 are the two ways to reveal
 * them, and SpeedButton1 opens the same address it shows as its caption.
 */
#include "frame/aboutbox.h"

#include "core/inidaten.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Creates a label owned by parent so Qt deletes it with the dialog; an empty style leaves the
// widget's default look untouched.
QLabel* label(QWidget* parent, const QString& name, const QString& text, const QString& style = QString()) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

}  // namespace

// SpeedButton1 both shows and opens this one address, so its caption and its target always agree.
QString TAboutBox::webAdresse() { return QStringLiteral("https://www.example.org/aufmass"); }

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Info"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The size is fixed rather than laid out, so the layouts below must fit all texts into this
    // client area.
    setFixedSize(428, 314);

    auto* layout = new QVBoxLayout(this);
    StaticText1 = label(this, QStringLiteral("StaticText1"), QStringLiteral("Version "),
                        QStringLiteral("font-size: 20pt; font-weight: bold;"));
    StaticText1->setAlignment(Qt::AlignCenter);
    layout->addWidget(StaticText1);

    auto* grid = new QGridLayout;
    grid->addWidget(label(this, QStringLiteral("Label1"), QStringLiteral("Dateiversion"),
                          QStringLiteral("font-weight: bold;")), 0, 0);
    // Left empty here; FormShow fills Label9 and Label8 from IniDaten each time the dialog is
    // shown.
    Label9 = label(this, QStringLiteral("Label9"), QString());
    grid->addWidget(Label9, 0, 1);
    grid->addWidget(label(this, QStringLiteral("Label2"), QStringLiteral("Erstellungsdatum"),
                          QStringLiteral("font-weight: bold;")), 1, 0);
    Label8 = label(this, QStringLiteral("Label8"), QString());
    grid->addWidget(Label8, 1, 1);
    layout->addLayout(grid);

    // Publisher at the left (the first line grey, the others dark red), the
    // credits beside it: both fit the fixed client area unclipped.
    auto* mitte = new QHBoxLayout;
    auto* herausgeber = new QVBoxLayout;
    herausgeber->addWidget(label(this, QStringLiteral("Label10"), QStringLiteral("Herausgeber:"),
                                 QStringLiteral("color: grey;")));
    const QStringList adresse = {QStringLiteral("Musterfirma Software GmbH"), QStringLiteral("Musterstraße 1"),
                                 QStringLiteral("12345 Musterstadt"), QStringLiteral("Tel. 01234 / 56789-0")};
    // Each address line becomes a label named Label11, Label12 and so on (11 + i), in the order of
    // the list.
    for (int i = 0; i < adresse.size(); ++i)
        herausgeber->addWidget(label(this, QStringLiteral("Label%1").arg(11 + i), adresse.at(i),
                                     QStringLiteral("color: #800000;")));
    herausgeber->addStretch();
    mitte->addLayout(herausgeber, 1);

    // Credits, hidden while the window opens; the flat button lies over the heading.
    auto* credits = new QGridLayout;
    credits->setVerticalSpacing(2);
    Label7 = label(this, QStringLiteral("Label7"), QStringLiteral("Programmierung"), QStringLiteral("font-weight: bold;"));
    // The dialog watches Label7 so that a double click on it can reveal the credits; see
    // eventFilter.
    Label7->installEventFilter(this);
    credits->addWidget(Label7, 0, 0);
    SpeedButton3 = new QPushButton(this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setFlat(true);
    SpeedButton3->setFixedHeight(18);
    // Added to the same cell (0, 0) as Label7, so the flat button lies over the heading as a click
    // target.
    credits->addWidget(SpeedButton3, 0, 0);
    // Label7 itself belongs to m_credits, so it is hidden and shown together with the lines below
    // it.
    m_credits << Label7;
    const QStringList namen = {QStringLiteral("Label3"), QStringLiteral("Label4"), QStringLiteral("Label5"),
                               QStringLiteral("Label6"), QStringLiteral("Label15")};
    const QStringList zeilen = {QStringLiteral("Entwicklung: Projektteam Aufmaß"), QStringLiteral("Datenbank und Schnittstellen"),
                                QStringLiteral("Berichte und Druckvorschau"), QStringLiteral("Baustellenerfassung"),
                                QStringLiteral("Replikation")};
    for (int i = 0; i < namen.size(); ++i) {
        QLabel* l = label(this, namen.at(i), zeilen.at(i));
        credits->addWidget(l, i + 1, 0);
        m_credits << l;
    }
    // The stretch row after the last credit line keeps the lines packed at the top of their
    // column.
    credits->setRowStretch(namen.size() + 1, 1);
    mitte->addLayout(credits, 1);
    layout->addLayout(mitte);
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    SpeedButton1 = new QPushButton(webAdresse(), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFlat(true);
    SpeedButton2 = new QPushButton(QStringLiteral("&Schließen"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    buttons->addWidget(SpeedButton1);
    buttons->addStretch();
    buttons->addWidget(SpeedButton2);
    layout->addLayout(buttons);

    connect(SpeedButton1, &QPushButton::clicked, this, &TAboutBox::SpeedButton1Click);
    // Closing goes through accept and so through done, which hides the credits.
    connect(SpeedButton2, &QPushButton::clicked, this, &QDialog::accept);
    connect(SpeedButton3, &QPushButton::clicked, this, &TAboutBox::SpeedButton3Click);
    // The credits start hidden; FormShow hides them again at every show.
    creditsZeigen(false);
}

void TAboutBox::paintEvent(QPaintEvent* event) {
    // imgA: the picture behind the texts, filling the client area.
    QPainter p(this);
    // A vertical gradient from the top edge to the current height, painted before the child
    // widgets.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0xF4, 0xF8, 0xFF));
    g.setColorAt(1, QColor(0xD8, 0xE4, 0xF4));
    p.fillRect(rect(), g);
    // The base class paints afterwards, so anything it draws lies over the gradient.
    QDialog::paintEvent(event);
}

void TAboutBox::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TAboutBox::FormShow() {
    // Read at every show, so a changed IniDaten version appears the next time the dialog opens.
    Label9->setText(IniDaten.Version);
    Label8->setText(IniDaten.VersionDatum);
    creditsZeigen(false);
    // The window is made anew for every opening, so the digit is added once.
    StaticText1->setText(QStringLiteral("Version ") + QStringLiteral("2"));
}

void TAboutBox::closeEvent(QCloseEvent* event) {
    // Hidden on close as well as in done, so a dialog that is shown again starts without credits.
    creditsZeigen(false);
    QDialog::closeEvent(event);
}

void TAboutBox::done(int result) {
    creditsZeigen(false);
    QDialog::done(result);
}

void TAboutBox::SpeedButton1Click() { QDesktopServices::openUrl(QUrl(webAdresse())); }

// Toggles: the credits' state is read from Label7, which always shares their visibility.
void TAboutBox::SpeedButton3Click() { creditsZeigen(Label7->isHidden()); }

void TAboutBox::creditsZeigen(bool sichtbar) {
    for (QLabel* l : m_credits) l->setVisible(sichtbar);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    // The event still goes on to the base class, so the double click is observed and not consumed.
    if (watched == Label7 && event->type() == QEvent::MouseButtonDblClick) creditsZeigen(true);
    return QDialog::eventFilter(watched, event);
}
