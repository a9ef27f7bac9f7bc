// The window at the device pixel ratio of the run (QT_SCALE_FACTOR, which each run of this test sets before
// the application object exists: 1, 1.5 and 2) on the screens such a ratio is used with: every text is
// whole inside the rectangle it is drawn in, and every label stands level with the field it names.
#include "WindowFixture.h"
#include "data/DataModule.h"
#include "platform/db/DataSet.h"
#include "platform/sys/Screen.h"
#include "platform/ui/AdvStatusBar.h"
#include "platform/ui/Column.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"
#include "ui/WindowFonts.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QtTest>
#include <cmath>
#include <utility>

namespace {

// A label and the field it names, on one page.
struct Pair {
    QLabel* label;
    QWidget* field;
};

QString describe(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where a label draws its single line of text, in the label's own coordinates.
QRect labelTextRect(const QLabel& label) {
    const QFontMetrics metrics(label.font());
    const QRect inside =
        label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    return metrics.boundingRect(inside, int(label.alignment()) | Qt::TextSingleLine, label.text());
}

// The rectangle a line edit draws its text in (inside the frame and the text margins).
QRect editTextRect(const QLineEdit& edit) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth =
        edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    return edit.style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
        .marginsRemoved(edit.textMargins());
}

} // namespace

class HighDpiTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void textsFitAndLabelsLineUp_data();
    void textsFitAndLabelsLineUp();

private:
    // Adds to `problems` what does not fit or does not line up on the current page.
    void checkLabels(QWidget& page, QStringList& problems);
    void checkPairs(TFrm_Hoofd& w, const QList<Pair>& pairs, QStringList& problems);
    void checkEdits(QWidget& page, QStringList& problems);
    void checkStatusBar(TFrm_Hoofd& w, TAdvStatusBar& bar, QStringList& problems);
    void checkTabs(TFrm_Hoofd& w, QStringList& problems);
    void checkGrid(TFrm_Hoofd& w, QStringList& problems);

    double m_factor = 1;
};

void HighDpiTest::initTestCase() {
    m_factor = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                   ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                   : 1.0;
    // The ratio the run was started with is the one the window is drawn at.
    QCOMPARE(qApp->devicePixelRatio(), m_factor);
    // The faces the module's fonts are drawn in when the module is loaded.
    RegisterFontSubstitutions();
}

void HighDpiTest::textsFitAndLabelsLineUp_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("page");
    // Screens in device pixels; the window sees them divided by the ratio.
    const QSize screens[] = {{1024, 768}, {1280, 1024}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    for (const QSize& screen : screens) {
        for (int page = 0; page < 3; ++page) {
            QTest::addRow("%dx%d page %d", screen.width(), screen.height(), page) << screen << page;
        }
    }
}

void HighDpiTest::textsFitAndLabelsLineUp() {
    QFETCH(QSize, screen);
    QFETCH(int, page);
    const QSize logical(int(std::floor(screen.width() / m_factor)),
                        int(std::floor(screen.height() / m_factor)));
    SetScreenSizeOverride(logical);
    WindowFixture fixture;
    TFrm_Hoofd& w = fixture.Show(1);
    // To the page by a click on its tab, as the user gets there.
    QTabBar* tabs = w.PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    QTRY_COMPARE(w.PageControl1->currentIndex(), page);
    QApplication::processEvents();

    QStringList problems;
    QWidget& shown = *w.PageControl1->currentWidget();
    checkLabels(shown, problems);
    checkEdits(shown, problems);
    checkTabs(w, problems);
    switch (page) {
    case 0:
        checkStatusBar(w, *w.StatusBar_Alimentatie, problems);
        checkGrid(w, problems);
        break;
    case 1:
        checkStatusBar(w, *w.StatusBar_Aandeel, problems);
        checkPairs(w,
                   {{w.Label3, w.DBEdit4},
                    {w.Label11, w.DBEditBET_AAN_NAAM},
                    {w.Label12, w.DBEditBET_AAN_ADRES},
                    {w.Label13, w.DBEditBET_AAN_POSTCODE},
                    {w.Label14, w.DBEditBET_AAN_WOONPLAATS},
                    {w.Label16, w.DBEditBET_AAN_LAND},
                    {w.Label17, w.DBEditBET_AAN_LAND},
                    {w.Label15, w.DBEditBET_AAN_GEBDATUM}},
                   problems);
        break;
    case 2:
        checkStatusBar(w, *w.StatusBar_Overzicht, problems);
        checkPairs(w,
                   {{w.Label4, w.DBEdit1},
                    {w.Label5, w.DBEdit2},
                    {w.Label1, w.DBEdit6},
                    {w.Label8, w.DBEdit_Cat4},
                    {w.Label2, w.DBEdit3},
                    {w.Label6, w.DBEdit5}},
                   problems);
        break;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void HighDpiTest::checkLabels(QWidget& page, QStringList& problems) {
    for (QLabel* label : page.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&page) || label->text().isEmpty()) {
            continue;
        }
        const QRect text = labelTextRect(*label);
        if (!label->contentsRect().contains(text)) {
            problems << QStringLiteral("%1: text %2 outside %3")
                            .arg(label->objectName(), describe(text), describe(label->contentsRect()));
        }
        // Nor may the label's parent cut it off.
        const QRect onParent = text.translated(label->pos());
        if (!label->parentWidget()->rect().contains(onParent)) {
            problems << QStringLiteral("%1: text %2 outside its parent %3")
                            .arg(label->objectName(), describe(onParent),
                                 describe(label->parentWidget()->rect()));
        }
    }
}

void HighDpiTest::checkPairs(TFrm_Hoofd& w, const QList<Pair>& pairs, QStringList& problems) {
    for (const Pair& pair : pairs) {
        const QRect text = labelTextRect(*pair.label).translated(pair.label->mapTo(&w, QPoint(0, 0)));
        const QRect field = QRect(pair.field->mapTo(&w, QPoint(0, 0)), pair.field->size());
        const double textCentre = text.top() + text.height() / 2.0;
        const double fieldCentre = field.top() + field.height() / 2.0;
        if (std::abs(textCentre - fieldCentre) > 2.0) {
            problems << QStringLiteral("%1 text %2 centre %3, %4 %5 centre %6")
                            .arg(pair.label->objectName(), describe(text))
                            .arg(textCentre)
                            .arg(pair.field->objectName(), describe(field))
                            .arg(fieldCentre);
        }
    }
}

void HighDpiTest::checkEdits(QWidget& page, QStringList& problems) {
    for (TDBEdit* edit : page.findChildren<TDBEdit*>()) {
        if (!edit->isVisibleTo(&page)) {
            continue;
        }
        const QFontMetrics metrics(edit->font());
        const QRect inside = editTextRect(*edit);
        if (metrics.height() > inside.height()) {
            problems << QStringLiteral("%1: a line %2 high in %3")
                            .arg(edit->objectName())
                            .arg(metrics.height())
                            .arg(describe(inside));
        }
        if (metrics.horizontalAdvance(edit->text()) > inside.width()) {
            problems << QStringLiteral("%1: \"%2\" %3 wide in %4")
                            .arg(edit->objectName(), edit->text())
                            .arg(metrics.horizontalAdvance(edit->text()))
                            .arg(describe(inside));
        }
    }
}

void HighDpiTest::checkStatusBar(TFrm_Hoofd& w, TAdvStatusBar& bar, QStringList& problems) {
    const QFontMetrics metrics(bar.font());
    // Panel 0 shows the state of the page's table, with a margin on either side; panels 1 and 2 the
    // name and the role, from the panel's left edge.
    QList<std::pair<int, QString>> texts{
        {0, bar.Panel(0).Text}, {1, w.StatusNameText(1)}, {2, w.StatusNameText(2)}};
    for (TDataSetState state : {TDataSetState::Inactive, TDataSetState::Browse, TDataSetState::Edit,
                                TDataSetState::Insert, TDataSetState::CalcFields}) {
        texts.append({0, TDataModule1::StateText(state)});
    }
    for (const auto& [i, text] : texts) {
        const QRect panel = bar.PanelRect(i);
        const int wide = metrics.horizontalAdvance(text) + (i == 0 ? 6 : 0);
        if (wide > panel.width() || metrics.height() > panel.height()) {
            problems << QStringLiteral("%1 panel %2: \"%3\" %4x%5 in %6")
                            .arg(bar.objectName())
                            .arg(i)
                            .arg(text)
                            .arg(wide)
                            .arg(metrics.height())
                            .arg(describe(panel));
        }
    }
}

void HighDpiTest::checkTabs(TFrm_Hoofd& w, QStringList& problems) {
    QTabBar* tabs = w.PageControl1->tabBar();
    const QFontMetrics metrics(tabs->font());
    for (int i = 0; i < tabs->count(); ++i) {
        const QRect tab = tabs->tabRect(i);
        const int wide = metrics.horizontalAdvance(tabs->tabText(i));
        if (wide > tab.width() || metrics.height() > tab.height()) {
            problems << QStringLiteral("tab %1: \"%2\" %3x%4 in %5")
                            .arg(i)
                            .arg(tabs->tabText(i))
                            .arg(wide)
                            .arg(metrics.height())
                            .arg(describe(tab));
        }
    }
}

void HighDpiTest::checkGrid(TFrm_Hoofd& w, QStringList& problems) {
    TDBGrid& grid = *w.DBGrid_Alimentatie;
    const int titleHeight = grid.horizontalHeader()->height();
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        const TColumn& column = grid.Column(i);
        const QFontMetrics metrics(column.TitleFont());
        const int wide = metrics.horizontalAdvance(column.TitleCaption()) + 4;
        if (wide > column.Width() || metrics.height() > titleHeight) {
            problems << QStringLiteral("grid title %1: \"%2\" %3x%4 in %5x%6")
                            .arg(i)
                            .arg(column.TitleCaption())
                            .arg(wide)
                            .arg(metrics.height())
                            .arg(column.Width())
                            .arg(titleHeight);
        }
    }
    const QFontMetrics memo(w.Memo_Alimentatie->font());
    const int lines = w.Memo_Alimentatie->document()->lineCount();
    if (memo.lineSpacing() * lines > w.Memo_Alimentatie->viewport()->height()) {
        problems << QStringLiteral("hint panel: %1 lines of %2 in %3")
                        .arg(lines)
                        .arg(memo.lineSpacing())
                        .arg(w.Memo_Alimentatie->viewport()->height());
    }
}

QTEST_MAIN(HighDpiTest)
#include "HighDpiTest.moc"
