/*
 * Pins RoundUp, which rounds a long double away from zero to a qint64: 500.5 gives 501 and -2.1
 * gives -3, while whole numbers stay as they are. Results that do not fit, infinities and NaN must
 * raise EOverflow. The rows sit closely around whole numbers and both ends of the qint64 range.
 */
#include "support/RoundUp.h"

#include "platform/sys/Exception.h"

#include <QTest>
#include <cmath>
#include <limits>

class RoundUpTest : public QObject {
    Q_OBJECT

private slots:
    // Skipping here skips all tests of the class. The rows at the limits need 64 bits:
    // 9223372036854775807.5 takes 63 for the whole part and one for the half, and a 53-bit double
    // would round it to 2^63.
    void initTestCase() {
        if (std::numeric_limits<long double>::digits < 64) {
            QSKIP("long double has no 64-bit mantissa on this compiler");
        }
    }

    void roundUp_data() {
        QTest::addColumn<long double>("x");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("500.5") << 500.5L << qint64(501);
        QTest::newRow("-2.1") << -2.1L << qint64(-3);
        QTest::newRow("3.0") << 3.0L << qint64(3);
        QTest::newRow("0.0001") << 0.0001L << qint64(1);
        QTest::newRow("-0.5") << -0.5L << qint64(-1);
        QTest::newRow("0") << 0.0L << qint64(0);
        QTest::newRow("-0") << -0.0L << qint64(0);
        QTest::newRow("-7") << -7.0L << qint64(-7);
        QTest::newRow("2.9999") << 2.9999L << qint64(3);
        // The smallest possible step above 5 already gives 6, so no tolerance may be applied
        // before rounding.
        QTest::newRow("just above 5")
            << std::nextafter(5.0L, std::numeric_limits<long double>::infinity()) << qint64(6);
        QTest::newRow("just below -5")
            << std::nextafter(-5.0L, -std::numeric_limits<long double>::infinity()) << qint64(-6);
        QTest::newRow("just below 5") << std::nextafter(5.0L, 0.0L) << qint64(5);
        QTest::newRow("smallest positive") << std::numeric_limits<long double>::denorm_min() << qint64(1);
        QTest::newRow("largest qint64") << 9223372036854775807.0L << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest qint64") << -9223372036854775808.0L << std::numeric_limits<qint64>::min();
        // This is -9223372036854775807.5; rounding away from zero lands exactly on the smallest
        // qint64, which still fits.
        QTest::newRow("half above smallest qint64")
            << (-9223372036854775808.0L + 0.5L) << std::numeric_limits<qint64>::min();
        QTest::newRow("half below largest qint64")
            << (9223372036854775807.0L - 0.5L) << std::numeric_limits<qint64>::max();
    }

    void roundUp() {
        QFETCH(long double, x);
        QFETCH(qint64, expected);
        QCOMPARE(RoundUp(x), expected);
    }

    void overflow_data() {
        QTest::addColumn<long double>("x");
        QTest::newRow("2^63") << 9223372036854775808.0L;
        // The input is below 2^63, but its rounded value is not, so the limit applies to the
        // result.
        QTest::newRow("half above largest qint64") << (9223372036854775807.0L + 0.5L);
        QTest::newRow("one below smallest qint64") << (-9223372036854775808.0L - 1.0L);
        QTest::newRow("1e30") << 1e30L;
        QTest::newRow("-1e30") << -1e30L;
        QTest::newRow("infinity") << std::numeric_limits<long double>::infinity();
        QTest::newRow("-infinity") << -std::numeric_limits<long double>::infinity();
        // Every ordered comparison with NaN is false, so a plain check for too large or too small
        // would let it through.
        QTest::newRow("NaN") << std::numeric_limits<long double>::quiet_NaN();
    }

    void overflow() {
        QFETCH(long double, x);
        QVERIFY_THROWS_EXCEPTION(EOverflow, RoundUp(x));
    }
};

QTEST_APPLESS_MAIN(RoundUpTest)

#include "RoundUpTest.moc"
