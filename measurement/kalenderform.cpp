/*
 * Calendar dialog for the sheet date. On each show the program requests, FormShow places the
 * window at Ursprung and selects the date from TabBlatt's datum, or data::today() when the table
 * is inactive or the value is invalid. Activating a day writes it through data::wallClock into
 * datum and accepts. The global KalenderForm points at the last instance constructed, and the
 * destructor clears it only if it still points there.
 */
#include "measurement/kalenderform.h"

#include "core/datenmodul.h"
#include "frame/tools.h"
#include "measurement/ausfuehren.h"

#include <QCalendarWidget>
#include <QShowEvent>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include "platform/data/wallclock.h"

TKalenderForm* KalenderForm = nullptr;

TKalenderForm::TKalenderForm(QWidget* parent, TDatenModul* datenModul)
    : QDialog(parent, Qt::Tool), dm(datenModul ? datenModul : DatenModul) {
    setObjectName(QStringLiteral("KalenderForm"));
    setWindowTitle(QStringLiteral("Kalender"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setLocale(QLocale(QLocale::German, QLocale::Germany));
    MonthCalendar1->setFirstDayOfWeek(Qt::Monday);
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    MonthCalendar1->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    MonthCalendar1->setGridVisible(false);
    l->addWidget(MonthCalendar1);
    // Room for the month and the week numbers; the calendar needs a little
    // more than the classic 192 x 155 to show every day readable.
    resize(qMax(192, MonthCalendar1->sizeHint().width()), qMax(155, MonthCalendar1->sizeHint().height()));
    // Activation is a double click or Enter on a day; the write runs inside messung::Ausfuehren.
    connect(MonthCalendar1, &QCalendarWidget::activated, this,
            [this] { messung::Ausfuehren([this] { MonthCalendar1DblClick(); }); });
    KalenderForm = this;
}

TKalenderForm::~TKalenderForm() {
    // Clears the global only when it still refers to this instance, so a newer form stays
    // registered.
    if (KalenderForm == this) KalenderForm = nullptr;
}

void TKalenderForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) messung::Ausfuehren([this] { FormShow(); });
}

void TKalenderForm::FormShow() {
    FensterPlatzieren(this, Ursprung);  // beside the button, within the screen
    QDate datum = data::today();
    if (dm->TabBlatt->isActive()) {
        const QDateTime v = dm->TabBlatt->fieldByName(QStringLiteral("datum")).asDateTime();
        if (v.isValid()) datum = v.date();
    }
    MonthCalendar1->setSelectedDate(datum);
    // Turns the calendar to the month of the date, whatever page was shown before.
    MonthCalendar1->setCurrentPage(datum.year(), datum.month());
}

void TKalenderForm::MonthCalendar1DblClick() {
    dm->TabBlatt->fieldByName(QStringLiteral("datum")).setValue(data::wallClock(MonthCalendar1->selectedDate()));
    accept();
}
