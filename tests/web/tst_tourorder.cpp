// The visiting order of a tour: the exact order against trying every order,
// the local search against the exact order, and odd distances neither may
// trip over; with places pinned at their positions, the same against trying
// every order that keeps them.

#include "web/TourOrder.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

using namespace trasovka;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(trasovka::TourMatrix)

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TourMatrix matrixOf(const QList<QList<double>> &rows)
{
    TourMatrix m(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        for (int j = 0; j < rows.size(); ++j)
            m.set(i, j, rows[i][j]);
    }
    return m;
}

// Deterministic on every library, unlike the standard distributions.
class Lcg {
public:
    explicit Lcg(std::uint64_t seed) : m_state(seed * 2862933555777941757ULL + 3037000493ULL) {}
    int below(int bound)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((m_state >> 33) % std::uint64_t(bound));
    }

private:
    std::uint64_t m_state;
};

// Whole distances 1..spread, different each way.
TourMatrix randomMatrix(int places, std::uint64_t seed, int spread = 1000)
{
    Lcg random(seed);
    TourMatrix m(places + 1);
    for (int i = 0; i <= places; ++i) {
        for (int j = 0; j <= places; ++j)
            m.set(i, j, i == j ? 0.0 : 1.0 + random.below(spread));
    }
    return m;
}

// Straight-line distances between random points: the same both ways.
TourMatrix planeMatrix(int places, std::uint64_t seed)
{
    Lcg random(seed);
    QList<QPointF> points;
    for (int i = 0; i <= places; ++i)
        points.append(QPointF(random.below(10000), random.below(10000)));
    TourMatrix m(places + 1);
    for (int i = 0; i <= places; ++i) {
        for (int j = 0; j <= places; ++j)
            m.set(i, j, std::round(std::hypot(points[i].x() - points[j].x(), points[i].y() - points[j].y())));
    }
    return m;
}

// A leg nobody could tell makes a tour impossible.
double tourLength(const TourMatrix &m, const QList<int> &order)
{
    double sum = 0.0;
    int at = 0;
    for (int next : order) {
        const double v = m.at(at, next);
        sum += std::isfinite(v) ? v : kInf;
        at = next;
    }
    const double back = order.isEmpty() ? 0.0 : m.at(at, 0);
    return sum + (std::isfinite(back) ? back : kInf);
}

QByteArray describe(const QList<int> &order)
{
    QByteArray text;
    for (int place : order)
        text += QByteArray::number(place) + ' ';
    return text;
}

bool isPermutation(const QList<int> &order, int places)
{
    QList<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    QList<int> expected(places);
    std::iota(expected.begin(), expected.end(), 1);
    return sorted == expected;
}

bool keepsPins(const QList<int> &order, const QList<int> &pins)
{
    for (qsizetype k = 0; k < pins.size(); ++k) {
        if (pins[k] != 0 && order.value(k) != pins[k])
            return false;
    }
    return true;
}

double shortestByTryingAll(const TourMatrix &m, const QList<int> &pins = {})
{
    QList<int> order(m.places());
    std::iota(order.begin(), order.end(), 1);
    double shortest = kInf;
    do {
        if (keepsPins(order, pins))
            shortest = std::min(shortest, tourLength(m, order));
    } while (std::next_permutation(order.begin(), order.end()));
    return shortest;
}

// Points on a circle, numbered in a shuffled order: the shortest tour runs
// round the circle, one way or the other.
struct Circle {
    TourMatrix matrix;
    QList<int> clockwise; // the places in the order they lie from the store on
};

Circle circle(int places, std::uint64_t seed)
{
    Lcg random(seed);
    QList<int> labels(places);
    std::iota(labels.begin(), labels.end(), 1);
    for (int i = places - 1; i > 0; --i)
        labels.swapItemsAt(i, random.below(i + 1));
    QList<QPointF> at(places + 1);
    for (int k = 0; k <= places; ++k) {
        const double angle = 2.0 * M_PI * k / (places + 1);
        at[k == 0 ? 0 : labels[k - 1]] = QPointF(1000.0 * std::cos(angle), 1000.0 * std::sin(angle));
    }
    Circle c{TourMatrix(places + 1), labels};
    for (int i = 0; i <= places; ++i) {
        for (int j = 0; j <= places; ++j)
            c.matrix.set(i, j, std::hypot(at[i].x() - at[j].x(), at[i].y() - at[j].y()));
    }
    return c;
}

QList<int> nearestNeighbourOrder(const TourMatrix &m)
{
    QList<int> order;
    QList<bool> used(m.size(), false);
    int at = 0;
    for (int k = 0; k < m.places(); ++k) {
        int next = -1;
        for (int j = 1; j < m.size(); ++j) {
            if (!used[j] && (next < 0 || m.at(at, j) < m.at(at, next)))
                next = j;
        }
        used[next] = true;
        order.append(next);
        at = next;
    }
    return order;
}

} // namespace

class TestTourOrder : public QObject {
    Q_OBJECT

private slots:
    void exactIsShortest_data();
    void exactIsShortest();
    void heuristicReachesExact_data();
    void heuristicReachesExact();
    void heuristicOnManyPlaces_data();
    void heuristicOnManyPlaces();
    void oddInput_data();
    void oddInput();
    void pinnedPlacesStay_data();
    void pinnedPlacesStay();
    void pinnedSearchOnManyPlaces_data();
    void pinnedSearchOnManyPlaces();
};

void TestTourOrder::exactIsShortest_data()
{
    QTest::addColumn<TourMatrix>("matrix");
    // Given where the shortest tour is the only one; empty where several tie.
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("one place") << matrixOf({{0, 5}, {7, 0}}) << QList<int>{1};
    QTest::newRow("two places, the cheaper way round")
            << matrixOf({{0, 1, 9}, {9, 0, 1}, {1, 9, 0}}) << QList<int>{1, 2};
    QTest::newRow("two places, the other way round")
            << matrixOf({{0, 9, 1}, {1, 0, 9}, {9, 1, 0}}) << QList<int>{2, 1};
    // Read as if the distances were the same both ways (either triangle, or
    // their mean), every tour through the cheap legs looks as short run
    // backwards; only 0 -> 3 -> 2 -> 1 -> 0 is.
    QTest::newRow("one-way cheap ring")
            << matrixOf({{0, 10, 10, 1}, {1, 0, 10, 10}, {10, 1, 0, 10}, {10, 10, 1, 0}}) << QList<int>{3, 2, 1};
    QTest::newRow("one-way cheap ring among five")
            << matrixOf({{0, 50, 50, 50, 50, 2},
                         {3, 0, 50, 50, 50, 50},
                         {50, 2, 0, 50, 50, 50},
                         {50, 50, 4, 0, 50, 50},
                         {50, 50, 50, 1, 0, 50},
                         {50, 50, 50, 50, 5, 0}})
            << QList<int>{5, 4, 3, 2, 1};
    {
        TourMatrix same(7);
        for (int i = 0; i < 7; ++i) {
            for (int j = 0; j < 7; ++j)
                same.set(i, j, i == j ? 0 : 4);
        }
        QTest::newRow("every distance the same") << same << QList<int>{};
    }
    QTest::newRow("many ties: distances 1..2, 7 places") << randomMatrix(7, 11, 2) << QList<int>{};
    QTest::newRow("many ties: distances 1..3, 8 places") << randomMatrix(8, 12, 3) << QList<int>{};
    for (int seed = 1; seed <= 4; ++seed) {
        const int places = 4 + seed;
        QTest::addRow("random, %d places", places) << randomMatrix(places, 100 + seed) << QList<int>{};
    }
    {
        TourMatrix m = randomMatrix(6, 21);
        m.set(0, 3, kInf);
        m.set(3, 5, kNaN);
        m.set(5, 1, -kInf);
        m.set(2, 0, kNaN);
        m.set(4, 6, kInf);
        QTest::newRow("some distances unknown") << m << QList<int>{};
    }
}

void TestTourOrder::exactIsShortest()
{
    QFETCH(TourMatrix, matrix);
    QFETCH(QList<int>, expected);

    const double shortest = shortestByTryingAll(matrix);
    QVERIFY(std::isfinite(shortest));
    for (const QList<int> &order : {TourOrder::exact(matrix), TourOrder::best(matrix)}) {
        QVERIFY2(isPermutation(order, matrix.places()), describe(order).constData());
        QCOMPARE(tourLength(matrix, order), shortest);
        QCOMPARE(TourOrder::length(matrix, order), shortest);
        if (!expected.isEmpty())
            QCOMPARE(order, expected);
    }
}

void TestTourOrder::heuristicReachesExact_data()
{
    QTest::addColumn<TourMatrix>("matrix");
    for (int places = 9; places <= 12; ++places)
        QTest::addRow("random, %d places", places) << randomMatrix(places, 200 + places);
    QTest::newRow("random, 12 places, distances 1..5") << randomMatrix(12, 7, 5);
    QTest::newRow("random, 12 places, another") << randomMatrix(12, 77);
    QTest::newRow("points in a plane, 12 places") << planeMatrix(12, 5);
}

void TestTourOrder::heuristicReachesExact()
{
    QFETCH(TourMatrix, matrix);

    const double shortest = tourLength(matrix, TourOrder::exact(matrix));
    // Ended by the restarts, not the clock: the same tour on any machine.
    const TourOrder::Budget budget{30s, 3, 2000};
    const QList<int> order = TourOrder::heuristic(matrix, budget);
    QVERIFY(isPermutation(order, matrix.places()));
    QCOMPARE(tourLength(matrix, order), shortest);
}

void TestTourOrder::heuristicOnManyPlaces_data()
{
    QTest::addColumn<TourMatrix>("matrix");
    QTest::newRow("random, 60 places") << randomMatrix(60, 60);
    QTest::newRow("points in a plane, 60 places") << planeMatrix(60, 61);
    TourMatrix unknown = randomMatrix(60, 62);
    for (int i = 0; i <= 60; i += 3)
        unknown.set(i, (i * 7 + 1) % 61, i % 2 ? kNaN : kInf);
    QTest::newRow("random, 60 places, some distances unknown") << unknown;
}

void TestTourOrder::heuristicOnManyPlaces()
{
    QFETCH(TourMatrix, matrix);

    const TourOrder::Budget budget{30s, 9, 300};
    const QList<int> order = TourOrder::heuristic(matrix, budget);
    QVERIFY(isPermutation(order, matrix.places()));
    const double nearest = tourLength(matrix, nearestNeighbourOrder(matrix));
    QVERIFY2(tourLength(matrix, order) <= nearest,
             qPrintable(QStringLiteral("%1 > %2").arg(tourLength(matrix, order)).arg(nearest)));
    // A random matrix this size has tours of known distances everywhere.
    QVERIFY(std::isfinite(tourLength(matrix, order)));
    QCOMPARE(TourOrder::heuristic(matrix, budget), order);
    QCOMPARE(TourOrder::best(matrix, budget), order);

    // The clock ends a search without a restart limit.
    QElapsedTimer clock;
    clock.start();
    const QList<int> timed = TourOrder::heuristic(matrix, TourOrder::Budget{100ms, 9, 0});
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(isPermutation(timed, matrix.places()));
    QVERIFY(tourLength(matrix, timed) <= nearest);
}

void TestTourOrder::oddInput_data()
{
    QTest::addColumn<TourMatrix>("matrix");
    QTest::newRow("nothing") << TourMatrix();
    QTest::newRow("store only") << TourMatrix(1);
    QTest::newRow("one place") << TourMatrix(2);
    TourMatrix nan(16);
    TourMatrix inf(6);
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            nan.set(i, j, kNaN);
            if (i < 6 && j < 6)
                inf.set(i, j, (i + j) % 2 ? kInf : -kInf);
        }
    }
    QTest::newRow("every distance unknown, 15 places") << nan;
    QTest::newRow("every distance infinite, 5 places") << inf;
    TourMatrix huge = randomMatrix(14, 3);
    huge.set(1, 2, std::numeric_limits<double>::max());
    huge.set(2, 3, -std::numeric_limits<double>::max());
    QTest::newRow("distances at the limits of doubles, 14 places") << huge;
}

void TestTourOrder::oddInput()
{
    QFETCH(TourMatrix, matrix);

    const TourOrder::Budget budget{30s, 1, 50};
    QList<QList<int>> orders{TourOrder::heuristic(matrix, budget), TourOrder::best(matrix, budget)};
    if (matrix.places() <= TourOrder::ExactLimit)
        orders.append(TourOrder::exact(matrix));
    for (const QList<int> &order : orders)
        QVERIFY2(isPermutation(order, matrix.places()), describe(order).constData());
    if (matrix.places() == 0) {
        QCOMPARE(TourOrder::length(matrix, {}), 0.0);
    } else if (!std::isfinite(matrix.at(0, 1))) {
        // An impossible tour must not look short (NaN compares as neither).
        QCOMPARE(TourOrder::length(matrix, orders.first()), kInf);
    }
}

void TestTourOrder::pinnedPlacesStay_data()
{
    QTest::addColumn<TourMatrix>("matrix");
    QTest::addColumn<QList<int>>("pins");
    // Given where the shortest tour that keeps the pins is the only one.
    QTest::addColumn<QList<int>>("expected");

    const TourMatrix ring = matrixOf({{0, 10, 10, 1}, {1, 0, 10, 10}, {10, 1, 0, 10}, {10, 10, 1, 0}});
    QTest::newRow("ring without pins") << ring << QList<int>{} << QList<int>{3, 2, 1};
    // The cheap ring runs 3, 2, 1; with 1 kept first the best is to lose
    // as few of its legs as possible.
    QTest::newRow("ring, the first place kept first") << ring << QList<int>{1} << QList<int>{1, 3, 2};
    QTest::newRow("ring, a place kept in the middle") << ring << QList<int>{0, 3} << QList<int>{};
    QTest::newRow("ring, every place kept") << ring << QList<int>{1, 2, 3} << QList<int>{1, 2, 3};
    QTest::newRow("ring, a pin where the optimum has it anyway") << ring << QList<int>{0, 2} << QList<int>{3, 2, 1};
    // Not pins: a place that does not exist, a negative one, a position
    // past the last; the ring is free again. A place pinned twice stays
    // where it was pinned first.
    QTest::newRow("pins that cannot be are left out") << ring << QList<int>{7, -1, 0, 3} << QList<int>{3, 2, 1};
    QTest::newRow("a place pinned twice keeps its first") << ring << QList<int>{1, 1} << QList<int>{1, 3, 2};
    for (int places = 5; places <= 9; ++places) {
        QList<int> pins(places, 0);
        pins[1] = places;          // the last place second
        pins[places - 2] = 1;      // the first place last but one
        QTest::addRow("random, %d places, two pins", places) << randomMatrix(places, 300 + places) << pins << QList<int>{};
    }
    {
        QList<int> pins(9, 0);
        pins[0] = 4;
        pins[8] = 5;
        QTest::newRow("random, 9 places, kept first and last") << randomMatrix(9, 55) << pins << QList<int>{};
    }
    {
        QList<int> pins(8, 0);
        for (int k = 0; k < 8; k += 2)
            pins[k] = k + 1;
        QTest::newRow("points in a plane, every other place kept") << planeMatrix(8, 8) << pins << QList<int>{};
    }
    {
        TourMatrix m = randomMatrix(7, 23);
        m.set(0, 3, kInf);
        m.set(3, 5, kNaN);
        m.set(6, 0, kNaN);
        QTest::newRow("some distances unknown, pinned") << m << QList<int>{0, 0, 6} << QList<int>{};
    }
}

void TestTourOrder::pinnedPlacesStay()
{
    QFETCH(TourMatrix, matrix);
    QFETCH(QList<int>, pins);
    QFETCH(QList<int>, expected);

    // Pins that cannot stand are checked by the one order they leave.
    const double shortest = shortestByTryingAll(matrix, expected.isEmpty() || keepsPins(expected, pins) ? pins : expected);
    // Ended by the restarts, not the clock: the same tour on any machine.
    const TourOrder::Budget budget{30s, 5, 500};
    const QList<QList<int>> orders{TourOrder::exact(matrix, pins), TourOrder::best(matrix, budget, pins),
                                   TourOrder::heuristic(matrix, budget, pins)};
    for (const QList<int> &order : orders) {
        QVERIFY2(isPermutation(order, matrix.places()), describe(order).constData());
        QVERIFY2(keepsPins(order, expected.isEmpty() ? pins : expected), describe(order).constData());
        QCOMPARE(tourLength(matrix, order), shortest);
        if (!expected.isEmpty())
            QCOMPARE(order, expected);
    }
}

void TestTourOrder::pinnedSearchOnManyPlaces_data()
{
    QTest::addColumn<int>("places");
    QTest::addColumn<int>("every"); // every such position of the round is pinned
    QTest::addColumn<int>("seed");
    QTest::newRow("13 places, every 4th kept") << 13 << 4 << 1;
    QTest::newRow("30 places, every 7th kept") << 30 << 7 << 2;
    QTest::newRow("60 places, every 5th kept") << 60 << 5 << 3;
    QTest::newRow("60 places, one kept") << 60 << 61 << 4;
    QTest::newRow("25 places, all but two kept") << 25 << 1 << 5;
}

// The round of a circle keeps every pin taken from it, so it stays the
// shortest tour; the search must find it, and the other way round is no
// longer allowed.
void TestTourOrder::pinnedSearchOnManyPlaces()
{
    QFETCH(int, places);
    QFETCH(int, every);
    QFETCH(int, seed);

    const Circle round = circle(places, std::uint64_t(seed));
    QList<int> pins(places, 0);
    for (int k = every - 1; k < places; k += every)
        pins[k] = round.clockwise[k];
    if (every == 1) {
        pins[3] = 0;
        pins[places - 2] = 0;
    }
    const TourOrder::Budget budget{30s, 7, 200};
    const QList<int> order = TourOrder::heuristic(round.matrix, budget, pins);
    QVERIFY(isPermutation(order, places));
    QVERIFY2(keepsPins(order, pins), describe(order).constData());
    QCOMPARE(tourLength(round.matrix, order), tourLength(round.matrix, round.clockwise));
    QCOMPARE(TourOrder::best(round.matrix, budget, pins), places <= TourOrder::ExactLimit ? TourOrder::exact(round.matrix, pins) : order);
    QCOMPARE(TourOrder::heuristic(round.matrix, budget, pins), order);

    // The clock ends a search without a restart limit, the pins kept.
    QElapsedTimer clock;
    clock.start();
    const QList<int> timed = TourOrder::heuristic(round.matrix, TourOrder::Budget{100ms, 7, 0}, pins);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(keepsPins(timed, pins));
}

QTEST_APPLESS_MAIN(TestTourOrder)
#include "tst_tourorder.moc"
