// The order of a tour of many places, found by the local search within the
// time a tour is given, must be at most 1 % longer than the proven shortest
// tour of two public instances (TSPLIB berlin52: 7542, kroA100: 21282; the
// store is the first city, distances rounded to whole units as TSPLIB's
// EUC_2D does). The exact order for 12 places must agree with trying every
// order, and take a few milliseconds; so must the exact order with some
// places locked at their positions, against trying every order that keeps
// them there.
//
//   tour-optimisation [time budget in ms=200] [seed=1]
//
// Prints the figures and, last, ratio=<the worse of length/optimum>.

#include "Smoke.h"
#include "web/TourOrder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

using namespace trasovka;

namespace {

struct Instance {
    const char *name;
    double optimum;
};

// The cities of a TSPLIB file of EUC_2D coordinates as a tour matrix; an
// empty matrix when the file is not one.
TourMatrix readTsp(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    int dimension = -1;
    bool coordinates = false;
    std::vector<double> x, y;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        if (line == QLatin1String("EOF"))
            break;
        if (line.startsWith(QLatin1String("DIMENSION")))
            dimension = line.section(QLatin1Char(':'), 1).trimmed().toInt();
        else if (line == QLatin1String("NODE_COORD_SECTION"))
            coordinates = true;
        else if (coordinates) {
            const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (fields.size() != 3)
                return {};
            x.push_back(fields[1].toDouble());
            y.push_back(fields[2].toDouble());
        }
    }
    if (dimension < 2 || int(x.size()) != dimension)
        return {};
    TourMatrix m(dimension);
    for (int i = 0; i < dimension; ++i) {
        for (int j = 0; j < dimension; ++j)
            m.set(i, j, std::floor(std::hypot(x[i] - x[j], y[i] - y[j]) + 0.5));
    }
    return m;
}

// Different distances each way, whole numbers 1..1000.
TourMatrix randomMatrix(int places, std::uint64_t seed)
{
    std::uint64_t state = seed * 2862933555777941757ULL + 3037000493ULL;
    TourMatrix m(places + 1);
    for (int i = 0; i <= places; ++i) {
        for (int j = 0; j <= places; ++j) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            m.set(i, j, i == j ? 0.0 : 1.0 + double((state >> 33) % 1000));
        }
    }
    return m;
}

// Every order in turn, the legs summed as the orders branch; a branch
// already longer than the shortest tour so far cannot end shorter (the
// distances are not negative), so it is left early. With pins, a pinned
// position takes its place only and the others no pinned place.
class Exhaustive {
public:
    explicit Exhaustive(const TourMatrix &m, const TourOrder::Pins &pins = {})
        : m_m(m), m_used(std::size_t(m.size()), false), m_pins(std::size_t(m.size()), 0)
    {
        for (int k = 0; k < pins.size() && k < m.places(); ++k) {
            m_pins[std::size_t(k)] = pins[k];
            if (pins[k] > 0)
                m_used[std::size_t(pins[k])] = true;
        }
    }
    double shortest()
    {
        m_best = std::numeric_limits<double>::infinity();
        visit(0, 0, 0.0);
        return m_best;
    }

private:
    void visit(int at, int depth, double sofar)
    {
        if (sofar >= m_best)
            return;
        if (depth == m_m.places()) {
            m_best = std::min(m_best, sofar + m_m.at(at, 0));
            return;
        }
        if (const int pinned = m_pins[std::size_t(depth)]; pinned > 0) {
            visit(pinned, depth + 1, sofar + m_m.at(at, pinned));
            return;
        }
        for (int next = 1; next < m_m.size(); ++next) {
            if (!m_used[next]) {
                m_used[next] = true;
                visit(next, depth + 1, sofar + m_m.at(at, next));
                m_used[next] = false;
            }
        }
    }

    const TourMatrix &m_m;
    std::vector<bool> m_used;
    std::vector<int> m_pins;
    double m_best = 0.0;
};

} // namespace

int main(int argc, char **argv)
{
    const bool smoke = trasovka::bench::takeSmokeFlag(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int budgetMs = args.size() > 1 ? args[1].toInt() : trasovka::bench::sized(smoke, 200, 50);
    const std::uint64_t seed = args.size() > 2 ? args[2].toULongLong() : 1;
    if (budgetMs <= 0) {
        std::fprintf(stderr, "usage: tour-optimisation [time budget in ms] [seed]\n");
        return 2;
    }

    // The exact order: its time on many 12-place matrices, its length
    // against every order on some of them and on smaller ones.
    const int kTimed = trasovka::bench::sized(smoke, 20, 3);
    const int kChecked = trasovka::bench::sized(smoke, 4, 1);
    bool equal = true;
    std::vector<double> times;
    for (int k = 0; k < kTimed; ++k) {
        const TourMatrix m = randomMatrix(12, 1000 + k);
        QElapsedTimer clock;
        clock.start();
        const QList<int> order = TourOrder::exact(m);
        times.push_back(clock.nsecsElapsed() / 1e6);
        if (k < kChecked && TourOrder::length(m, order) != Exhaustive(m).shortest())
            equal = false;
    }
    for (int places = 2; places <= 9; ++places) {
        const TourMatrix m = randomMatrix(places, 2000 + places);
        if (TourOrder::length(m, TourOrder::exact(m)) != Exhaustive(m).shortest())
            equal = false;
    }
    std::sort(times.begin(), times.end());
    std::printf("exact12: brute-force equal=%s time=%.2f ms (worst of %d random matrices, median %.2f ms)\n",
                equal ? "yes" : "no", times.back(), kTimed, times[times.size() / 2]);

    // The same with three places locked where the dispatcher put them (the
    // first, one in the middle, the last), and with a different three each time.
    bool lockedEqual = true;
    std::vector<double> lockedTimes;
    for (int k = 0; k < kTimed; ++k) {
        const TourMatrix m = randomMatrix(12, 3000 + k);
        TourOrder::Pins pins(12, 0);
        for (int position : {k % 12, (k * 5 + 3) % 12, (k * 7 + 11) % 12})
            pins[position] = position + 1;
        QElapsedTimer clock;
        clock.start();
        const QList<int> order = TourOrder::exact(m, pins);
        lockedTimes.push_back(clock.nsecsElapsed() / 1e6);
        for (int position = 0; position < 12; ++position) {
            if (pins[position] != 0 && order.value(position) != pins[position])
                lockedEqual = false;
        }
        if (k < kChecked && TourOrder::length(m, order) != Exhaustive(m, pins).shortest())
            lockedEqual = false;
    }
    std::sort(lockedTimes.begin(), lockedTimes.end());
    std::printf("exact12-locked: brute-force equal=%s time=%.2f ms (worst of %d random matrices, three places locked)\n",
                lockedEqual ? "yes" : "no", lockedTimes.back(), kTimed);
    equal = equal && lockedEqual;

    const Instance instances[] = {{"berlin52", 7542}, {"kroA100", 21282}};
    double worstRatio = 0.0;
    for (const Instance &instance : instances) {
        const QString fileName = QStringLiteral(TRASOVKA_SOURCE_DIR "/bench/%1.tsp").arg(QLatin1String(instance.name));
        const TourMatrix m = readTsp(fileName);
        if (m.size() == 0) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(fileName));
            return 1;
        }
        TourOrder::Budget budget;
        budget.time = std::chrono::milliseconds(budgetMs);
        budget.seed = seed;
        QElapsedTimer clock;
        clock.start();
        const QList<int> order = TourOrder::best(m, budget);
        const double ms = clock.nsecsElapsed() / 1e6;
        const double length = TourOrder::length(m, order);
        const double ratio = length / instance.optimum;
        worstRatio = std::max(worstRatio, ratio);
        std::printf("%s: length=%.0f optimum=%.0f time=%.0f ms ratio=%.4f\n", instance.name, length, instance.optimum, ms,
                    ratio);
        if (length < instance.optimum)
            std::fprintf(stderr, "%s: shorter than the proven optimum: the data or the lengths are wrong\n",
                         instance.name);
    }
    if (!equal)
        std::fprintf(stderr, "the exact order differs from trying every order\n");
    std::printf("ratio=%.4f\n", worstRatio);
    return equal ? 0 : 1;
}
