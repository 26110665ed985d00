#pragma once
// The program's clock. Everything that stamps a time (printouts, barcodes)
// asks here, so that a test can set the time it needs.

#include <QDateTime>

namespace trasovka::Clock {

// The local date and time now, or the time a test has set.
QDateTime now();

// --- the seam --------------------------------------------------------------
// From now on now() gives this time (an invalid time puts the real clock back).
void setFixed(const QDateTime &time);

} // namespace trasovka::Clock
