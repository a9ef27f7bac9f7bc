// Values a host stored that the module cannot take as they are, in the shown window: the window still
// paints every line and says once, after painting, what it could not show.
#include "WindowFixture.h"
#include "data/DataModule.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBGrid.h"
#include "ui/Hoofd.h"

#include <QApplication>
#include <QtTest>

namespace {

// Counts the paint events being delivered right now, in any widget, so a test can tell whether
// something happened inside a paint.
class PaintDepth : public QObject {
public:
    PaintDepth() { qApp->installEventFilter(this); }
    ~PaintDepth() override { qApp->removeEventFilter(this); }
    int Depth() const { return m_depth; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_passing) {
            return false;
        }
        // Delivered again, past this filter, so the depth covers the whole delivery.
        m_passing = true;
        ++m_depth;
        QCoreApplication::sendEvent(watched, event);
        --m_depth;
        m_passing = false;
        return true;
    }

private:
    int m_depth = 0;
    bool m_passing = false;
};

// Whether anything but the background was drawn inside the cell (its grid lines left out).
bool cellHoldsText(TDBGrid& grid, int row, int column) {
    const QRect cell = grid.visualRect(grid.model()->index(row, column)).adjusted(1, 1, -2, -2);
    const QImage image = grid.viewport()->grab(cell).toImage();
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                return true;
            }
        }
    }
    return false;
}

constexpr int kAmountColumn = 2;

} // namespace

class StoredValuesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetScreenSizeOverride(QSize(1024, 768)); }
    void amountOutsideTheMoneyRange();
    void descriptionInAnotherCharacterSet();
};

void StoredValuesTest::amountOutsideTheMoneyRange() {
    WindowFixture fixture;
    // Sorted after the demo taxpayer's five lines. A server's money column cannot hold the amount as made.
    if (fixture.Env().OnServer()) {
        fixture.Env().Exec(QStringLiteral("ALTER TABLE Pga_Alimentatie ALTER COLUMN BEDRAG TYPE numeric"));
    }
    fixture.Env().Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, CAT, OMSCHRIJVING, BEDRAG, AANGEVER) "
                                      "VALUES (1, '5', 'Te groot', 4e18, '1')"));
    MessageBoxRecorder& boxes = fixture.Env().MessageBoxes();
    PaintDepth paints;
    QList<int> depthAtBox;
    TDBGrid* grid = nullptr;
    boxes.OnShow = [&](const RecordedBox&) {
        depthAtBox << paints.Depth();
        // A real box runs an event loop that paints the window behind it.
        if (grid != nullptr) {
            grid->repaint();
        }
    };

    TFrm_Hoofd& w = fixture.Show(1);
    grid = w.DBGrid_Alimentatie;
    TTable& lines = *DataModule1->Tbl_Pga_Alimentatie;
    QCOMPARE(lines.RecordCount(), 6);
    const int badRow = 5;
    for (int pass = 0; pass < 3; ++pass) {
        grid->grab();
        grid->viewport()->update();
        QCoreApplication::processEvents();
    }

    QCOMPARE(boxes.Boxes().size(), 1);
    QCOMPARE(boxes.Boxes().front().Kind, TMsgKind::Error);
    QVERIFY2(boxes.Boxes().front().Text.contains(QLatin1String("4e+18")),
             qPrintable(boxes.Boxes().front().Text));
    QCOMPARE(depthAtBox, QList<int>{0});

    QCOMPARE(grid->CellText(badRow, kAmountColumn), QStringLiteral("####"));
    QCOMPARE(grid->CellText(badRow, 1), QStringLiteral("Te groot"));
    for (int row = 0; row < lines.RecordCount(); ++row) {
        if (row != badRow) {
            QVERIFY(!grid->CellText(row, kAmountColumn).isEmpty());
            QVERIFY(grid->CellText(row, kAmountColumn) != QStringLiteral("####"));
        }
        for (int column = 0; column < grid->ColumnCount(); ++column) {
            QVERIFY2(cellHoldsText(*grid, row, column),
                     qPrintable(QStringLiteral("%1,%2").arg(row).arg(column)));
        }
    }

    // The window is still there and takes keys: the line above becomes current.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Up);
    QCoreApplication::processEvents();
    QCOMPARE(grid->currentIndex().row(), badRow - 1);
    QCOMPARE(boxes.Boxes().size(), 1);
}

// "“Café”" as a host wrote it in Windows-1252: the line still takes a new amount typed in the grid, and
// its description keeps the host's bytes.
void StoredValuesTest::descriptionInAnotherCharacterSet() {
    WindowFixture fixture;
    fixture.Env().Exec(QStringLiteral("INSERT INTO Pga_Alimentatie (ID, CAT, OMSCHRIJVING, BEDRAG, AANGEVER) "
                                      "VALUES (1, '2', CAST(X'93436166E994' AS TEXT), 100, '1')"));
    TFrm_Hoofd& w = fixture.Show(1);
    TDBGrid* grid = w.DBGrid_Alimentatie;
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    grid->SetSelectedIndex(kAmountColumn);
    QVERIFY(SendText(QStringLiteral("75")));
    PressKey(Qt::Key_Up);

    QCOMPARE(fixture.Env().MessageBoxes().Texts(), QStringList());
    QCOMPARE(DataModule1->Tbl_Pga_Alimentatie->State(), TDataSetState::Browse);
    QCOMPARE(fixture.Env()
                 .ReadValue(QStringLiteral("SELECT BEDRAG FROM Pga_Alimentatie WHERE ID = 1 AND "
                                           "OMSCHRIJVING = CAST(X'93436166E994' AS TEXT)"))
                 .toDouble(),
             75.0);
    QCOMPARE(
        fixture.Env().ReadValue(QStringLiteral("SELECT COUNT(*) FROM Pga_Alimentatie WHERE ID = 1")).toInt(),
        6);
}

QTEST_MAIN(StoredValuesTest)
#include "StoredValuesTest.moc"
