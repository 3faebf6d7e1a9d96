/*
 * Copy buffer window for calculation lines. Kopieren reads the lines marked in a TZeilenGrid from
 * TabBerechnung, sorts them and lists running number, line number and display text in StringGrid1.
 * Anfuegen and Einfuegen pass the running numbers from Referenzen to zeilenkopie, report progress
 * on ProgressBar1 and afterwards report any skipped lines. Einfuegen first asks for a start value
 * and step through a TUmNumForm opened by the replaceable UmNumOeffnen. After a successful copy
 * the bar returns to 0, and with IniDaten.ControlKopieLoeschen the buffer's texts are blanked.
 */
#include "measurement/kopieberechnung.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "frame/ravezuzform.h"
#include "frame/tools.h"
#include "measurement/ausfuehren.h"
#include "measurement/umnumform.h"
#include "measurement/zeilengrid.h"
#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

TKopieBerechnung* KopieBerechnung = nullptr;

// A tool window that stays on top with a title and close button only; CustomizeWindowHint drops
// the other default title-bar buttons. A null datenModul falls back to DatenModul.
TKopieBerechnung::TKopieBerechnung(QWidget* parent, TDatenModul* datenModul)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      dm(datenModul ? datenModul : DatenModul) {
    setObjectName(QStringLiteral("KopieBerechnung"));
    setWindowTitle(QStringLiteral("Aufmaßzeilen kopieren"));
    TRavezuzForm::HilfeKontextSetzen(this, 1240);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    // Starts with one row and three columns; the first cell of row 0 is what Leer() tests.
    StringGrid1 = new QTableWidget(1, 3, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("lfd.Nr."), QStringLiteral("Zeile"), QStringLiteral("Berechnungszeile")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(16);
    StringGrid1->verticalHeader()->setMinimumSectionSize(16);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setColumnWidth(0, 54);
    StringGrid1->setColumnWidth(1, 35);
    StringGrid1->setColumnWidth(2, 248);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    lay->addWidget(StringGrid1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(12);
    lay->addWidget(ProgressBar1);
    auto* bl = new QHBoxLayout;
    auto knopf = [this, bl](const char* name, const QString& text, const QString& hinweis) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hinweis);
        b->setAutoDefault(false);
        bl->addWidget(b);
        return b;
    };
    BitBtnAnfuegen = knopf("BitBtnAnfuegen", QStringLiteral("Anf."),
                           QStringLiteral("Anfügen der kopierten Positionen an das Ende der Berechnung."));
    BitBtnEinfuegen = knopf("BitBtnEinfuegen", QStringLiteral("Einf."),
                            QStringLiteral("Einfügen der kopierten Positionen hinter die markierte Position."));
    BitBtnLoeschen = knopf("BitBtnLoeschen", QStringLiteral("Lösch."), QStringLiteral("Löschen der kopierten Positionen."));
    BitBtnBeenden = knopf("BitBtnBeenden", QStringLiteral("B&eenden"), QStringLiteral("Fenster schließen."));
    lay->addLayout(bl);
    // Appending and inserting run inside messung::Ausfuehren. "Lösch." empties the buffer at once,
    // and "B&eenden" empties it before closing.
    connect(BitBtnAnfuegen, &QPushButton::clicked, this, [this] { messung::Ausfuehren([this] { Anfuegen(); }); });
    connect(BitBtnEinfuegen, &QPushButton::clicked, this, [this] { messung::Ausfuehren([this] { Einfuegen(); }); });
    connect(BitBtnLoeschen, &QPushButton::clicked, this, [this] { Leeren(); });
    connect(BitBtnBeenden, &QPushButton::clicked, this, [this] {
        Leeren();
        close();
    });
    // The default opens the numbering dialog modally and treats only Accepted as the go-ahead. It
    // is public, so it can be replaced.
    UmNumOeffnen = [](TUmNumForm& f) { return f.exec() == QDialog::Accepted; };
    resize(290, 300);
}

bool TKopieBerechnung::Leer() const {
    // No rows, a missing item or empty text in the first cell all count as empty.
    const QTableWidgetItem* i = StringGrid1->rowCount() > 0 ? StringGrid1->item(0, 0) : nullptr;
    return !i || i->text().isEmpty();
}

QList<int> TKopieBerechnung::Referenzen() const {
    QList<int> out;
    if (Leer()) return out;
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        if (const QTableWidgetItem* i = StringGrid1->item(r, 0); i && !i->text().isEmpty()) out << i->text().toInt();
    return out;
}

void TKopieBerechnung::Leeren() {
    // clearContents removes the items but keeps the header labels; the grid is then cut back to
    // one row.
    StringGrid1->clearContents();
    StringGrid1->setRowCount(1);
}

void TKopieBerechnung::Zeigen() {
    show();
    raise();
}

void TKopieBerechnung::showEvent(QShowEvent* event) {
    // Each showing: the left edge 300 pixels left of the screen's right edge.
    // Within the screen's available area, whatever the window's width.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        FensterPlatzieren(this, QPoint(s->geometry().right() + 1 - 300, std::max(s->availableGeometry().top(), y())));
    QWidget::showEvent(event);
}

void TKopieBerechnung::Kopieren(TZeilenGrid& grid, bool zeigen) {
    // Shows the window when asked to, or whenever it is hidden.
    if (zeigen || !isVisible()) Zeigen();
    data::DataSet* t = dm->TabBerechnung;
    t->checkBrowseMode();
    struct Zeile {
        int lfdnr, lfdznr;
        QString text;
    };
    QList<Zeile> zeilen;
    // Reads by the row stored in each bookmark instead of moving the cursor, so TabBerechnung's
    // current row stays where it is.
    auto wert = [t](int r, const char* feld) { return t->valueAt(r, t->fieldByName(QLatin1String(feld)).index()); };
    // Each mark becomes running number, line number and display text built from the line's values.
    for (const data::Bookmark& b : grid.Markierungen()) {
        const int r = b.row;
        zeilen << Zeile{wert(r, "lfdnr").toInt(), wert(r, "lfdznr").toInt(),
                        zeilenkopie::AnzeigeText(wert(r, "anzahl"), wert(r, "laenge"), wert(r, "breite"),
                                                 wert(r, "hoehe"), wert(r, "zeile").toString(), wert(r, "gesamt"),
                                                 wert(r, "text").toString())};
    }
    // Ascending by line number; equal numbers as the grid shows them.
    std::stable_sort(zeilen.begin(), zeilen.end(),
                     [](const Zeile& a, const Zeile& b) { return std::tie(a.lfdznr, a.lfdnr) < std::tie(b.lfdznr, b.lfdnr); });
    // Ties on line number go by running number: the pairs (lfdznr 3, lfdnr 7), (1, 9), (3, 2) end
    // up as (1, 9), (3, 2), (3, 7). The old buffer is emptied before they are written.
    Leeren();
    // Keeps at least one row, so an empty mark list leaves one empty row and Leer() returns true.
    StringGrid1->setRowCount(std::max<int>(1, int(zeilen.size())));
    for (int r = 0; r < zeilen.size(); ++r) {
        StringGrid1->setItem(r, 0, new QTableWidgetItem(QString::number(zeilen.at(r).lfdnr)));
        StringGrid1->setItem(r, 1, new QTableWidgetItem(QString::number(zeilen.at(r).lfdznr)));
        StringGrid1->setItem(r, 2, new QTableWidgetItem(zeilen.at(r).text));
    }
    // The grid's marks are cleared only after the buffer is filled.
    grid.MarkierungenLoeschen();
}

void TKopieBerechnung::nachEinsetzen() {
    ProgressBar1->setValue(0);
    // The bar is always reset. Without ControlKopieLoeschen the buffer stays filled and can be
    // inserted again.
    if (!IniDaten.ControlKopieLoeschen) return;
    // The rows stay; the buffer counts as empty.
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            if (QTableWidgetItem* i = StringGrid1->item(r, c)) i->setText(QString());
}

void TKopieBerechnung::ergebnisMelden(const zeilenkopie::Ergebnis& e) {
    // Reports only skipped lines, in singular or plural wording; when none were skipped nothing is
    // shown.
    if (e.uebersprungen == 1)
        dialogs::information(QStringLiteral("1 kopierte Zeile ist nicht mehr vorhanden und wurde übersprungen."));
    else if (e.uebersprungen > 1)
        dialogs::information(QStringLiteral("%1 kopierte Zeilen sind nicht mehr vorhanden und wurden übersprungen.")
                                 .arg(e.uebersprungen));
}

void TKopieBerechnung::Anfuegen() {
    if (Leer()) return;
    const QList<int> quellen = Referenzen();
    // The bar's maximum is the number of references, and zeilenkopie's callback sets its value.
    ProgressBar1->setMaximum(int(quellen.size()));
    zeilenkopie::Ergebnis e;
    // On any exception the bar goes back to 0 and the exception is rethrown, so clearing and
    // reporting happen only after success.
    try {
        e = zeilenkopie::Anfuegen(*dm, quellen, [this](int i) { ProgressBar1->setValue(i); });
    } catch (...) {
        ProgressBar1->setValue(0);
        throw;
    }
    nachEinsetzen();
    ergebnisMelden(e);
}

void TKopieBerechnung::Einfuegen() {
    TUmNumForm f(this, dm);
    if (Leer()) return;
    dm->TabBerechnung->checkBrowseMode();
    const QList<int> quellen = Referenzen();
    // n is the current line's lfdznr, or 0 on an empty TabBerechnung; it is read after
    // checkBrowseMode.
    const int n = dm->TabBerechnung->isEmpty() ? 0 : dm->TabBerechnung->fieldByName(QStringLiteral("lfdznr")).asInteger();
    // Room for the copies in front of the current line, also with a step above 1.
    const int schritt = IniDaten.ControlZeileNr;
    // Proposed start value: n plus one slot per copy, each slot schritt wide with
    // ControlKopieErhoehen. Example: n 40, three copies and step 10 give 70, or 43 without the
    // setting.
    f.SpinEditStartwert->setValue(n + int(quellen.size()) * (IniDaten.ControlKopieErhoehen ? schritt : 1));
    f.SpinEditSchrittWeite->setValue(schritt);
    f.NurErfragen = true;
    // Cancelling the numbering dialog leaves the buffer, the bar and the data untouched.
    if (!UmNumOeffnen(f)) return;
    ProgressBar1->setMaximum(int(quellen.size()));
    zeilenkopie::Ergebnis e;
    // Same exception handling as Anfuegen; the copies are numbered from the values the dialog
    // returns.
    try {
        e = zeilenkopie::Einfuegen(*dm, quellen, n, f.Werte(), IniDaten.ControlKopieErhoehen, schritt,
                                   [this](int i) { ProgressBar1->setValue(i); });
    } catch (...) {
        ProgressBar1->setValue(0);
        throw;
    }
    nachEinsetzen();
    ergebnisMelden(e);
}
