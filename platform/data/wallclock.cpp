#include "platform/data/wallclock.h"

#include <utility>

namespace data {
namespace {

std::function<QDateTime()>& clock() {
    static std::function<QDateTime()> c;
    return c;
}

}  // namespace

QDateTime wallClock(const QDate& date, const QTime& time) {
    if (!date.isValid()) return {};
    return QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::UTC);
}

QDateTime wallClock(const QDateTime& dt) {
    // A local time the zone skips is invalid but keeps its date and time.
    if (dt.timeSpec() == Qt::UTC && dt.isValid()) return dt;
    return wallClock(dt.date(), dt.time());
}

QDateTime wallClockNow() {
    const QDateTime jetzt = clock() ? clock()() : QDateTime::currentDateTime();
    return wallClock(jetzt.date(), jetzt.time());
}

QDate today() { return wallClockNow().date(); }

void setClock(std::function<QDateTime()> c) { clock() = std::move(c); }

}  // namespace data
