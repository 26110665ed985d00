#pragma once
// The number patterns of the overview and of the route: a decimal comma and a
// blank before the last three digits of the integer part (or in front of a
// shorter integer part), whatever the machine's locale is.

#include <QString>

#include <optional>

namespace trasovka::NumberFormats {

// "### ##0.000": 5 gives " 5,000", 1500 gives "1 500,000", 1234567.891 gives
// "1234 567,891".
QString quantity(long double value);
// " # ##0.00": 12.3 gives "  12,30", 1234.5 gives " 1 234,50".
QString distance(double km);
// "# ##0": 123.4 gives " 123", 1234.56 gives "1 235".
QString wholeKm(double km);

// The number a quantity text shows, read back: the decimal comma (or point)
// and the blanks of the pattern left out. Nothing when it is no number.
std::optional<long double> parseQuantity(const QString &text);

} // namespace trasovka::NumberFormats
