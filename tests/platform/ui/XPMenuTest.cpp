#include "platform/ui/XPMenu.h"

#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

class XPMenuTest : public QObject {
    Q_OBJECT

private slots:
    void menusArePaintedInTheSetColours();
    void menuBarIsPaintedInItsColour();
};

void XPMenuTest::menusArePaintedInTheSetColours() {
    QWidget window;
    window.resize(400, 300);
    auto* bar = new QMenuBar(&window);
    bar->setNativeMenuBar(false);
    TXPMenu xp;
    xp.Attach(bar);
    // A menu added after attaching is styled as well.
    QMenu* menu = bar->addMenu(QStringLiteral("Aangifte"));
    QAction* nieuw = menu->addAction(QStringLiteral("Nieuw"));
    menu->addSeparator();
    QAction* checked = menu->addAction(QStringLiteral("Gekozen"));
    checked->setCheckable(true);
    checked->setChecked(true);
    QAction* disabled = menu->addAction(QStringLiteral("Uit"));
    disabled->setEnabled(false);
    xp.SetIconBackColor(QColor(0x00, 0x80, 0xC0));
    xp.SetSelectColor(QColor(0xAA, 0xE3, 0xFF));
    xp.SetCheckedColor(QColor(0xFF, 0x80, 0x00));
    xp.SetColor(QColor(0xFF, 0xFF, 0xFF));
    xp.SetSelectBorderColor(QColor(0x00, 0x00, 0x80));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    menu->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(nieuw);

    const QImage image = menu->grab().toImage();
    const QRect item = menu->actionGeometry(nieuw);
    const QRect checkedItem = menu->actionGeometry(checked);
    const QRect disabledItem = menu->actionGeometry(disabled);
    // The icon column, 24 pixels wide, and the item background beside it.
    QCOMPARE(image.pixelColor(disabledItem.left() + 2, disabledItem.center().y()), QColor(0x00, 0x80, 0xC0));
    QCOMPARE(image.pixelColor(disabledItem.left() + 23, disabledItem.center().y()), QColor(0x00, 0x80, 0xC0));
    QCOMPARE(image.pixelColor(disabledItem.right() - 3, disabledItem.top() + 2), QColor(0xFF, 0xFF, 0xFF));
    // The selected item and its border.
    QCOMPARE(image.pixelColor(item.right() - 20, item.top() + 3), QColor(0xAA, 0xE3, 0xFF));
    QCOMPARE(image.pixelColor(item.right() - 20, item.top()), QColor(0x00, 0x00, 0x80));
    // The check mark's box.
    QCOMPARE(image.pixelColor(checkedItem.left() + 4, checkedItem.top() + 4), QColor(0xFF, 0x80, 0x00));
    // Items leave room for the icon column before their text.
    QVERIFY(item.width() > 24 + QFontMetrics(xp.Font()).horizontalAdvance(QStringLiteral("Gekozen")));
    menu->close();
}

void XPMenuTest::menuBarIsPaintedInItsColour() {
    QWidget window;
    window.resize(400, 300);
    auto* bar = new QMenuBar(&window);
    bar->setNativeMenuBar(false);
    bar->addMenu(QStringLiteral("Aangifte"));
    bar->addMenu(QStringLiteral("Help"));
    bar->resize(400, 24);
    TXPMenu xp;
    xp.Attach(bar);
    xp.SetMenuBarColor(QColor(0xC0, 0xC0, 0xC0));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = bar->grab().toImage();
    QCOMPARE(image.pixelColor(390, 12), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(image.pixelColor(2, 2), QColor(0xC0, 0xC0, 0xC0));
}

QTEST_MAIN(XPMenuTest)
#include "XPMenuTest.moc"
