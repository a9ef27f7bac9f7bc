// Grid titles narrowed to their columns: each window's grid gets the largest title font its caption fits
// in, whatever other grids were fitted before it, at other widths or with other fonts.
#include "platform/ui/Column.h"
#include "platform/ui/DBGrid.h"
#include "ui/Hoofd.h"

#include <QApplication>
#include <QFontMetrics>
#include <QtTest>
#include <memory>

namespace {

constexpr int kTitleMargins = 4;

QFont pixelFont(int pixels) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

QFont pointFont(int points) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(points);
    font.setBold(true);
    return font;
}

int sizeOf(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSize();
}

QFont withSize(QFont font, int size) {
    if (font.pixelSize() > 0) {
        font.setPixelSize(size);
    } else {
        font.setPointSize(size);
    }
    return font;
}

int advance(const QFont& font, const QString& caption) {
    return QFontMetrics(font).horizontalAdvance(caption);
}

} // namespace

class GridTitlesTest : public QObject {
    Q_OBJECT

private slots:
    void titlesTakeTheLargestFontThatFits_data() {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QList<int>>("widths"); // one grid after another, each at its width
        const QString wide = QStringLiteral("OMSCHRIJVING");
        QTest::newRow("narrow, then wide") << pixelFont(30) << wide << QList<int>{60, 400};
        QTest::newRow("wide, then narrow") << pixelFont(30) << wide << QList<int>{400, 60};
        QTest::newRow("narrow, narrower, narrow again") << pixelFont(30) << wide << QList<int>{120, 70, 120};
        QTest::newRow("the same width twice")
            << pixelFont(24) << QStringLiteral("BEDRAG") << QList<int>{50, 50};
        QTest::newRow("points, narrow then wide") << pointFont(22) << wide << QList<int>{80, 500};
        QTest::newRow("a short caption, roomy")
            << pixelFont(15) << QStringLiteral("CAT") << QList<int>{200, 30};
    }

    void titlesTakeTheLargestFontThatFits() {
        QFETCH(QFont, font);
        QFETCH(QString, caption);
        QFETCH(QList<int>, widths);
        for (const int width : widths) {
            // A fresh grid per width, as each window makes its own.
            QWidget window;
            auto* grid = new TDBGrid(&window);
            TColumn& column = grid->AddColumn(caption);
            column.SetTitleFont(font);
            column.SetWidth(width);
            TFrm_Hoofd::FitGridTitles(*grid);

            const QFont fitted = column.TitleFont();
            const int room = width - kTitleMargins;
            QCOMPARE(fitted.family(), font.family());
            QCOMPARE(fitted.bold(), font.bold());
            QVERIFY(sizeOf(fitted) <= sizeOf(font));
            if (advance(font, caption) <= room) {
                // Fits as it is: the font stays.
                QCOMPARE(sizeOf(fitted), sizeOf(font));
                continue;
            }
            QVERIFY2(sizeOf(fitted) == 1 || advance(fitted, caption) <= room,
                     qPrintable(QStringLiteral("%1 at %2").arg(sizeOf(fitted)).arg(width)));
            // One size larger would not fit.
            QVERIFY2(advance(withSize(font, sizeOf(fitted) + 1), caption) > room,
                     qPrintable(QStringLiteral("%1 at %2").arg(sizeOf(fitted)).arg(width)));
        }
    }
};

QTEST_MAIN(GridTitlesTest)
#include "GridTitlesTest.moc"
