/*
 * Holds one process-wide fixed time, invalid until setFixed is called; now() returns it while
 * valid, else the real local clock.
 */
#include "app/Clock.h"

namespace trasovka::Clock {

namespace {
QDateTime &fixedTime()
{
    static QDateTime time;
    return time;
}
} // namespace

QDateTime now()
{
    return fixedTime().isValid() ? fixedTime() : QDateTime::currentDateTime();
}

void setFixed(const QDateTime &time)
{
    fixedTime() = time;
}

} // namespace trasovka::Clock
