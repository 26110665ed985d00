/*
 * Checks what the dispatcher typed for a vehicle and turns it into a Vehicle. check trims the name
 * and registration, then refuses an empty, too long or unstorable name, a name another vehicle
 * already has, or a bad registration. It then reads each unit's capacity with readCapacity,
 * stopping at the first problem with its field and message. readCapacity reads a decimal-comma
 * number exactly in thousandths, and capacityText writes a capacity in a form readCapacity reads
 * back.
 */
#include "selection/VehicleInput.h"

#include "app/Cp1250.h"
#include "selection/VehicleStore.h"
#include "app/Units.h"

#include <QRegularExpression>

#include <cmath>

namespace trasovka::VehicleInputs {

namespace {

// Appended to the refusals of text that is not a usable number; the leading blank separates it
// from the sentence before.
const QString kExpected = QStringLiteral(
    " Zadejte nezáporné číslo s desetinnou čárkou (např. 24, 24,5 nebo 1 000,250), nebo pole nechte prázdné, "
    "pokud vozidlo v této jednotce omezení nemá.");

QString quoted(const QString &text)
{
    return QStringLiteral("„") + text + QStringLiteral("“");
}

// The first character the database's code page has no code for.
std::optional<QChar> unstorable(const QString &text)
{
    for (const QChar c : text) {
        // A character is unstorable when cp1250::codeOf gives a negative value, and a control
        // character is refused even when it has a code.
        if (cp1250::codeOf(c) < 0 || c.category() == QChar::Other_Control)
            return c;
    }
    return std::nullopt;
}

// A text refused for its length or its characters; empty when it is fine.
QString textRefusal(const QString &text, const QString &what, const QString &had, int length)
{
    // Length is checked before characters, so an over-long text reports only its length, counted
    // in UTF-16 code units.
    if (text.size() > length)
        return QStringLiteral("%1 může mít nejvýše %2 znaků, %3 %4.").arg(what).arg(length).arg(had).arg(text.size());
    if (const std::optional<QChar> c = unstorable(text))
        return QStringLiteral("%1 obsahuje znak %2, který databáze neuloží. Napište ho jinak.").arg(what, quoted(*c));
    return QString();
}

} // namespace

std::optional<std::optional<long double>> readCapacity(const QString &typed, const QString &unit, QString *why)
{
    QString text = typed;
    // No-break and narrow no-break spaces become ordinary blanks, so numbers pasted with those
    // separators still match.
    text.replace(QChar(0x00a0), u' ').replace(QChar(0x202f), u' ');
    text = text.trimmed();
    // An empty field returns an engaged outer optional holding an empty inner one, meaning no
    // limit; an outer nullopt means refused.
    if (text.isEmpty())
        return std::optional<long double>();

    const auto refuse = [&](const QString &reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QString what = QStringLiteral("Kapacita v jednotce %1 %2").arg(unit, quoted(typed.trimmed()));
    // Thousands apart by a blank each, or as the program's own pattern writes
    // them (a blank before the last three digits only), or no blanks at all.
    static const QRegularExpression number(QStringLiteral("^([0-9]+(?: [0-9]{3})*)(?:,([0-9]+))?$"));
    static const QRegularExpression withPoint(QStringLiteral("^-?[0-9 ]*\\.[0-9]+$"));
    static const QRegularExpression negative(QStringLiteral("^-\\s*[0-9 ]*(?:,[0-9]*)?$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch()) {
        // The causes are told apart only after the main pattern fails, the point first. A lone "-"
        // matches negative, but its size of 1 makes it "not a number".
        if (withPoint.match(text).hasMatch())
            return refuse(what + QStringLiteral(" má desetinnou tečku, program čte desetinnou čárku.") + kExpected);
        if (negative.match(text).hasMatch() && text.size() > 1)
            return refuse(what + QStringLiteral(" je záporná.") + kExpected);
        return refuse(what + QStringLiteral(" není číslo.") + kExpected);
    }
    // More fraction digits than kCapacityDecimals are refused, not rounded.
    if (m.captured(2).size() > VehicleStore::kCapacityDecimals)
        return refuse(what + QStringLiteral(" má víc než tři desetinná místa. Zadejte ji nejvýše na tři desetinná "
                                            "místa, např. 24,5 nebo 1 000,250."));
    // Counted in thousandths, exactly as the decimal column keeps them.
    QString whole = m.captured(1);
    whole.remove(u' ');
    // Leading zeros are stripped so that the nine-digit limit counts significant digits, and a
    // single "0" stays.
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.size() > 9)
        return refuse(what + QStringLiteral(" je větší, než databáze pojme: nejvýše 999 999 999,999."));
    // The fraction is padded on the right to three digits: "24,5" gives 24*1000 + 500 = 24500,
    // which divided by 1000 is 24.5.
    const qint64 thousandths = whole.toLongLong() * 1000 + m.captured(2).leftJustified(3, u'0').toLongLong();
    const long double value = static_cast<long double>(thousandths) / 1000;
    return std::optional<long double>(value);
}

QString capacityText(const std::optional<long double> &capacity)
{
    if (!capacity)
        return QString();
    // The quantity pattern from exact thousandths: the pattern's own rounding
    // leans up on the largest numbers the column takes, which would not read
    // back.
    const long long thousandths = std::llround(std::fabs(*capacity) * 1000);
    QString whole = QString::number(thousandths / 1000);
    // Only one blank is inserted, before the last three digits: 1234567 becomes "1234 567,000",
    // which the number pattern accepts.
    if (whole.size() > 3)
        whole.insert(whole.size() - 3, u' ');
    return whole + u',' + QString::number(thousandths % 1000).rightJustified(3, u'0');
}

VehicleCheck check(const VehicleInput &input, const QList<Vehicle> &vehicles, qint64 id)
{
    VehicleCheck result;
    Vehicle &vehicle = result.vehicle;
    // The id is carried into the result so that the duplicate-name check can skip the vehicle
    // being edited.
    vehicle.id = id;
    vehicle.name = input.name.trimmed();
    vehicle.registration = input.registration.trimmed();

    // field is set before each group of checks, so a refusal returns with the field it concerns.
    result.field = VehicleCheck::kName;
    if (vehicle.name.isEmpty()) {
        result.message = QStringLiteral("Zadejte název vozidla: podle něj dispečer vybírá vozidlo pro trasu v přehledu.");
        return result;
    }
    result.message = textRefusal(vehicle.name, QStringLiteral("Název vozidla"), QStringLiteral("zadaný má"),
                                 VehicleStore::kNameLength);
    if (!result.ok())
        return result;
    for (const Vehicle &other : vehicles) {
        // The comparison ignores case and uses the other vehicle's trimmed name against the
        // trimmed input.
        if (other.id != id && other.name.trimmed().compare(vehicle.name, Qt::CaseInsensitive) == 0) {
            result.message = QStringLiteral("Vozidlo s názvem %1 už v seznamu je (velká a malá písmena se "
                                            "neliší). Zvolte jiný název, nebo upravte to vozidlo.")
                                 .arg(quoted(other.name));
            return result;
        }
    }

    result.field = VehicleCheck::kRegistration;
    result.message = textRefusal(vehicle.registration, QStringLiteral("SPZ"), QStringLiteral("zadaná má"),
                                 VehicleStore::kRegistrationLength);
    if (!result.ok())
        return result;

    const QList<TotalUnit> &units = Units::totals();
    for (int unit = 0; unit < units.size(); ++unit) {
        QString why;
        // A missing input reads as empty through value(), giving no limit; on a refusal, field is
        // the unit's row.
        const auto capacity = readCapacity(input.capacities.value(unit), units.at(unit).unit, &why);
        if (!capacity) {
            result.field = unit;
            result.message = why;
            return result;
        }
        // Appends one capacity per row of Units::totals(), in that order, as Vehicle expects.
        vehicle.capacities.append(*capacity);
    }
    return result;
}

} // namespace trasovka::VehicleInputs
