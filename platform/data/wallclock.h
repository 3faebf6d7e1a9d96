#pragma once
// A date-time is a label of a date and a time of day, with no time zone and
// no instant behind it: as the ERP's files, the reports and both engines hold
// it. It is carried as a QDateTime in UTC, which no zone rule can move or
// make invalid (a local QDateTime is invalid where the zone skips the hour,
// and at midnight in zones that skip midnight); nothing converts it to or
// from another zone.
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <functional>

namespace data {

// The label of a date and a time (midnight when none is given).
QDateTime wallClock(const QDate& date, const QTime& time = QTime(0, 0));
// The label of a date-time as it reads (its date and its time), whatever
// zone it was made in; invalid without a date.
QDateTime wallClock(const QDateTime& dt);

// The workstation's wall clock, taken once as date and time: "now" and
// "today" of every rule and window.
QDateTime wallClockNow();
QDate today();
// Today at 00:00, always a value that can be stored.
inline QDateTime todayMidnight() { return wallClock(today()); }

// Replaces the workstation's clock (tests fix "today"); an empty function
// restores the real clock. The function gives a local date-time of the
// workstation.
void setClock(std::function<QDateTime()> clock);

}  // namespace data
