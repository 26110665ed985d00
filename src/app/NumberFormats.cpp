#include "app/NumberFormats.h"

#include <QLocale>

#include <cmath>

namespace trasovka::NumberFormats {

namespace {

// The integer part with its one blank, then the decimals: decimals is the
// number of digits after the comma.
QString pattern(long double value, int decimals)
{
    long double scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // Numbers come from decimal texts (the database, the service): 0.045 is
    // meant as written, not as the binary fraction just below it, so halves
    // round away from zero as they do on paper.
    const long double exact = value * scale;
    const long double nudge = std::fabs(exact) * 1e-12L + 1e-12L;
    const long long scaled = std::llround(exact + (exact < 0 ? -nudge : nudge));
    const bool negative = scaled < 0;
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(scaled)
                                                  : static_cast<unsigned long long>(scaled);
    const unsigned long long unit = static_cast<unsigned long long>(scale);
    const QString whole = QString::number(magnitude / unit);
    QString fraction = QString::number(magnitude % unit).rightJustified(decimals, QLatin1Char('0'));

    const QString sign = negative ? QStringLiteral("-") : QString();
    QString text = whole.size() <= 3 ? QLatin1Char(' ') + sign + whole
                                     : sign + whole.left(whole.size() - 3) + QLatin1Char(' ') + whole.right(3);
    if (decimals > 0)
        text += QLatin1Char(',') + fraction;
    return text;
}

} // namespace

QString quantity(long double value)
{
    return pattern(value, 3);
}

QString distance(double km)
{
    return QLatin1Char(' ') + pattern(km, 2);
}

QString wholeKm(double km)
{
    return pattern(km, 0);
}

std::optional<long double> parseQuantity(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char(' '));
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    if (plain.isEmpty())
        return std::nullopt;
    // The C locale reads a point whatever the process's locale says.
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace trasovka::NumberFormats
