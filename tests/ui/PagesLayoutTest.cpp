// Page changes, status panels, the tool-bar banner and the layout that follows the window's size.
#include "WindowFixture.h"
#include "data/CallContext.h"
#include "data/DataModule.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/AdvStatusBar.h"
#include "platform/ui/Column.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"
#include "ui/ToolBar.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyle>
#include <QTabBar>
#include <QtTest>
#include <algorithm>

namespace {

// Writes a widget's paint events into a trace, beside whatever else the test writes there.
class PaintTracer : public QObject {
public:
    PaintTracer(QWidget& widget, QStringList& trace) : m_trace(trace) { widget.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            m_trace << QStringLiteral("paint");
        }
        return false;
    }

private:
    QStringList& m_trace;
};

} // namespace

class PagesLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetScreenSizeOverride(QSize(1024, 768)); }
    void init() { m_fixture = std::make_unique<WindowFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void leavingThePaymentsPageRecomputesOnlyAfterAChange();
    void captionsFollowThePage_data();
    void captionsFollowThePage();
    void statusPanelsNameTheTaxpayer();
    void toolBarShowsThePartner_data();
    void toolBarShowsThePartner();
    void layoutFollowsTheWindowWidth_data();
    void layoutFollowsTheWindowWidth();
    void labelHeightsSnapToBands();

private:
    TFrm_Hoofd& showFor(int id) { return m_fixture->Show(id); }

    std::unique_ptr<WindowFixture> m_fixture;
};

void PagesLayoutTest::leavingThePaymentsPageRecomputesOnlyAfterAChange() {
    m_fixture->Env().Exec(QStringLiteral("UPDATE Tot_Pga SET ALIMEN_CAT2 = 1 WHERE ID = 1"));
    TFrm_Hoofd& w = showFor(1);
    // Nothing changed through the window: the stored totals stay as they are.
    w.PageControl1->SelectPage(2);
    QCOMPARE(w.PageControl1->currentIndex(), 2);
    QCOMPARE(
        m_fixture->Env().ReadValue(QStringLiteral("SELECT ALIMEN_CAT2 FROM Tot_Pga WHERE ID = 1")).toDouble(),
        1.0);
    QCOMPARE(w.DBEdit2->text(), QStringLiteral("1"));

    // A line edited on the payments page: leaving it recomputes, and the overview shows the new sums.
    w.PageControl1->SelectPage(0);
    TTable& lines = *DataModule1->Tbl_Pga_Alimentatie;
    lines.First();
    lines.Edit();
    lines.FieldByName(QStringLiteral("BEDRAG")).SetAsCurrency(Currency::FromWhole(3700));
    // The bar steps once per statement and goes back to 0; it is painted by the event loop afterwards,
    // not once per step while the statements run.
    QCoreApplication::processEvents();
    QStringList progress;
    const PaintTracer tracer(*w.ProgressBar_Alimentatie, progress);
    connect(w.ProgressBar_Alimentatie, &QProgressBar::valueChanged, w.ProgressBar_Alimentatie,
            [&progress](int value) { progress << QString::number(value); });
    w.PageControl1->SelectPage(2);
    // Leaving the grid paints what was pending in the window, the bar among it, before the first step.
    progress.erase(progress.begin(), std::find(progress.begin(), progress.end(), QStringLiteral("1")));
    QCOMPARE(progress, QStringList({"1", "2", "3", "4", "5", "6", "0"}));
    QCOMPARE(
        m_fixture->Env().ReadValue(QStringLiteral("SELECT ALIMEN_CAT2 FROM Tot_Pga WHERE ID = 1")).toDouble(),
        5000.0);
    QCOMPARE(w.DBEdit1->text(), QStringLiteral("7.300"));
    QCOMPARE(w.ProgressBar_Alimentatie->value(), 0);
    QVERIFY(TotalsCurrent);
}

void PagesLayoutTest::captionsFollowThePage_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Page Down to the second page") << int(Qt::Key_PageDown) << 1 << "Alimentatie algemeen";
    QTest::newRow("Page Up wraps to the overview") << int(Qt::Key_PageUp) << 2 << "Overzicht Alimentatie";
}

void PagesLayoutTest::captionsFollowThePage() {
    QFETCH(int, key);
    QFETCH(int, page);
    QFETCH(QString, caption);
    TFrm_Hoofd& w = showFor(1);
    QCOMPARE(w.windowTitle(), QStringLiteral("Alimentatie enz."));
    QVERIFY(SendKey(Qt::Key(key)));
    QTRY_COMPARE(w.PageControl1->currentIndex(), page);
    QCOMPARE(w.windowTitle(), caption);
    // And back to the payments page by its tab.
    w.PageControl1->SelectPage(0);
    QCOMPARE(w.windowTitle(), QStringLiteral("Alimentatie"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.DBGrid_Alimentatie));
}

void PagesLayoutTest::statusPanelsNameTheTaxpayer() {
    TFrm_Hoofd& w = showFor(1);
    // Paint the bar and read what the owner-drawn panels wrote by rendering it.
    QImage image(w.StatusBar_Alimentatie->size(), QImage::Format_ARGB32);
    QStringList drawn;
    auto previous = w.StatusBar_Alimentatie->OnDrawPanel;
    w.StatusBar_Alimentatie->OnDrawPanel = [&](TAdvStatusBar& bar, int panel, const QRect& rect,
                                               QPainter& canvas) {
        previous(bar, panel, rect, canvas);
        drawn << QString::number(panel);
    };
    w.StatusBar_Alimentatie->render(&image);
    QVERIFY(drawn.contains(QStringLiteral("1")));
    QVERIFY(drawn.contains(QStringLiteral("3")));
    QCOMPARE(w.StatusBar_Alimentatie->Panel(0).Text, QStringLiteral("Bladeren"));
    QCOMPARE(w.StatusNameText(1), QStringLiteral(" H.J. van Dommelen"));
    QCOMPARE(w.StatusNameText(2), QStringLiteral(" Bel.plichtige"));
    CallContext.DeclarantCode = 2;
    QCOMPARE(w.StatusNameText(1), QStringLiteral(" M.A. van Dommelen-Kuipers"));
    QCOMPARE(w.StatusNameText(2), QStringLiteral(" Partner"));
    CallContext.DeclarantCode = 1;
    // The progress bar lies over panel 3 of the payments page's bar, as high as the bar less 5.
    const QRect panel3 = w.StatusBar_Alimentatie->PanelRect(3);
    QCOMPARE(w.ProgressBar_Alimentatie->geometry().topLeft(), panel3.topLeft());
    QCOMPARE(w.ProgressBar_Alimentatie->height(), w.StatusBar_Alimentatie->height() - 5);
}

void PagesLayoutTest::toolBarShowsThePartner_data() {
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("J") << QStringLiteral("'J'") << QColor(0xFF, 0xFF, 0x00);
    QTest::newRow("j") << QStringLiteral("'j'") << QColor(0xFF, 0x00, 0x00);
    QTest::newRow("N") << QStringLiteral("'N'") << QColor(0xFF, 0x00, 0x00);
    QTest::newRow("empty") << QStringLiteral("NULL") << QColor(0xFF, 0x00, 0x00);
}

void PagesLayoutTest::toolBarShowsThePartner() {
    QFETCH(QString, partner);
    QFETCH(QColor, colour);
    m_fixture->Env().Exec(
        QStringLiteral("UPDATE Belplichtige SET FISCAAL_PARTNER = %1 WHERE ID = 1").arg(partner));
    TFrm_Hoofd& w = showFor(1);
    QTRY_COMPARE(w.ToolBar->Color(), colour);
    const QImage bar = w.ToolBar->grab().toImage();
    // The banner's black text stands in the right half of the bar.
    bool black = false;
    for (int x = bar.width() / 2; x < bar.width() && !black; ++x) {
        for (int y = 0; y < bar.height() && !black; ++y) {
            black = bar.pixelColor(x, y) == QColor(Qt::black);
        }
    }
    QVERIFY(black);
}

void PagesLayoutTest::layoutFollowsTheWindowWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QList<int>>("panels");
    QTest::newRow("1024") << 1024 << 337 << QList<int>{128, 341, 146};
    QTest::newRow("800") << 800 << 262 << QList<int>{100, 266, 114};
}

void PagesLayoutTest::layoutFollowsTheWindowWidth() {
    QFETCH(int, width);
    QFETCH(int, tab);
    QFETCH(QList<int>, panels);
    TFrm_Hoofd& w = showFor(1);
    w.SetWidth(width);
    QTRY_COMPARE(w.Width(), width);
    QTRY_COMPARE(w.PageControl1->TabWidth(), tab);
    // The captions are in the page control's font as the window scaled it, bold.
    QCOMPARE(w.PageControl1->tabBar()->font(), w.PageControl1->font());
    QVERIFY(w.PageControl1->tabBar()->font().bold());
    for (TAdvStatusBar* bar : {w.StatusBar_Alimentatie, w.StatusBar_Aandeel, w.StatusBar_Overzicht}) {
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(bar->Panel(i).Width, panels.at(i));
        }
    }
    // The grid is two pixels narrower than its page (one screen unit on each side) and its three columns
    // share the width left beside the scroll bar and the border.
    TDBGrid& grid = *w.DBGrid_Alimentatie;
    QCOMPARE(grid.width(), w.TabSheet_Alimentatie->width() - 2);
    QCOMPARE(w.Memo_Alimentatie->y() + w.Memo_Alimentatie->height(), w.StatusBar_Alimentatie->y());
    int columns = 0;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        columns += grid.Column(i).Width();
    }
    const int usable = grid.width() - grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4;
    QVERIFY2(columns <= usable + 2 && columns >= usable - 6,
             qPrintable(QStringLiteral("%1 %2").arg(columns).arg(usable)));
    QVERIFY(grid.Column(1).Width() > 5 * grid.Column(0).Width());
}

void PagesLayoutTest::labelHeightsSnapToBands() {
    TFrm_Hoofd& w = showFor(1);
    const struct {
        int before;
        int after;
    } bands[] = {{13, 18}, {21, 35}, {38, 40}, {45, 45}};
    for (const auto& band : bands) {
        w.Label3->resize(w.Label3->width(), band.before);
        w.SnapLabelHeights();
        QCOMPARE(w.Label3->height(), band.after);
    }
    w.Label4->setProperty("tag", 1);
    w.Label4->resize(w.Label4->width(), 13);
    w.SnapLabelHeights();
    QCOMPARE(w.Label4->height(), 13);
}

QTEST_MAIN(PagesLayoutTest)
#include "PagesLayoutTest.moc"
