// What assistive tools get of the real window over the demo database: Qt's accessibility tree of each
// page names every control that can take the focus, fields after their labels; the payments grid reports
// its rows and cells as stored; and the control with the focus looks different from the same control
// without it, on every page.
#include "WindowFixture.h"
#include "data/DataModule.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/TestEnvironment.h"
#include "platform/db/Table.h"
#include "platform/sys/Screen.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "ui/Hoofd.h"
#include "ui/PageControl.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTabBar>
#include <QtTest>
#include <functional>

namespace {

// Every interface under root, depth first, cells of tables left out (they are read through the table).
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface&)>& visit) {
    if (root == nullptr) {
        return;
    }
    visit(*root);
    if (root->tableInterface() != nullptr) {
        return;
    }
    for (int i = 0; i < root->childCount(); ++i) {
        walk(root->child(i), visit);
    }
}

QString describe(const QAccessibleInterface& node) {
    const QObject* object = node.object();
    return QStringLiteral("%1 (%2)").arg(object ? object->objectName() : QStringLiteral("?"),
                                         object ? QString::fromLatin1(object->metaObject()->className())
                                                : QString());
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        SetScreenSizeOverride(QSize(1024, 768));
        QAccessible::setActive(true);
    }
    void init() {
        m_fixture = std::make_unique<WindowFixture>();
        m_fixture->Show(1);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid()));
    }
    void cleanup() { m_fixture.reset(); }

    void everyFocusableControlHasAName_data();
    void everyFocusableControlHasAName();
    void fieldsAreNamedAfterTheirLabels_data();
    void fieldsAreNamedAfterTheirLabels();
    void gridReportsTheStoredLines();
    void gridReportsATypedLineAsStored_data();
    void gridReportsATypedLineAsStored();
    void focusIsVisibleOnEveryPage_data();
    void focusIsVisibleOnEveryPage();

private:
    TFrm_Hoofd& window() const { return m_fixture->Window(); }
    TestEnvironment& env() const { return m_fixture->Env(); }
    TDBGrid& grid() const { return *window().DBGrid_Alimentatie; }
    QAccessibleInterface* gridInterface() const;

    std::unique_ptr<WindowFixture> m_fixture;
};

void AccessibilityTest::everyFocusableControlHasAName_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("typing"); // a cell editor open on the payments page
    QTest::newRow("payments") << 0 << false;
    QTest::newRow("payments, typing a description") << 0 << true;
    QTest::newRow("share and payee") << 1 << false;
    QTest::newRow("overview") << 2 << false;
}

// Walked from the window down, every control shown on the page that can take the focus has a name, and so
// has the control that holds the focus, whose parents in the tree lead up to the window.
void AccessibilityTest::everyFocusableControlHasAName() {
    QFETCH(int, page);
    QFETCH(bool, typing);
    for (int i = 0; i < page; ++i) {
        PressKey(Qt::Key_PageDown);
    }
    QCOMPARE(window().PageControl1->currentIndex(), page);
    if (typing) {
        PressKey(Qt::Key_Home);
        PressKey(Qt::Key_Tab);
        TypeKeys(QStringLiteral(" erbij"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid().InplaceEditor()));
    }
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);

    QStringList nameless;
    QStringList focusable;
    bool focusSeen = false;
    walk(QAccessible::queryAccessibleInterface(&window()), [&](QAccessibleInterface& node) {
        auto* control = qobject_cast<QWidget*>(node.object());
        if (control == nullptr || !control->isVisibleTo(&window()) || !control->isEnabled() ||
            control->focusPolicy() == Qt::NoFocus) {
            return;
        }
        focusable << describe(node);
        focusSeen = focusSeen || control == focus;
        if (node.text(QAccessible::Name).trimmed().isEmpty()) {
            nameless << describe(node);
        }
    });
    // A table's cell editor is no child of the table in Qt's tree: tools reach it by its focus event and
    // find their way up from it.
    if (!focusSeen) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(focus);
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(&window());
        while (node != nullptr && node != top) {
            node = node->parent();
        }
        focusSeen = node == top;
    }
    QVERIFY2(focusSeen, qPrintable(QStringLiteral("the focus %1 is not in the tree: %2")
                                       .arg(focus->objectName(), focusable.join(QStringLiteral(", ")))));
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));
    QVERIFY(!QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name).trimmed().isEmpty());
}

void AccessibilityTest::fieldsAreNamedAfterTheirLabels_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("share and payee") << 1;
    QTest::newRow("overview") << 2;
}

// Each field's name is the text of the label that the tree gives as its label, without the label's
// spacing blanks.
void AccessibilityTest::fieldsAreNamedAfterTheirLabels() {
    QFETCH(int, page);
    QWidget* sheet = window().PageControl1->widget(page);
    const QList<TDBEdit*> fields = sheet->findChildren<TDBEdit*>();
    QVERIFY(!fields.isEmpty());
    for (TDBEdit* field : fields) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(field);
        QVERIFY(node != nullptr);
        const auto labels = node->relations(QAccessible::Label);
        QVERIFY2(labels.size() == 1, qPrintable(field->objectName()));
        const QString label = labels.first().first->text(QAccessible::Name);
        QCOMPARE(node->text(QAccessible::Name), label.trimmed());
        QVERIFY2(!label.trimmed().isEmpty(), qPrintable(field->objectName()));
    }
}

QAccessibleInterface* AccessibilityTest::gridInterface() const {
    QAccessibleInterface* found = nullptr;
    walk(QAccessible::queryAccessibleInterface(&window()), [&](QAccessibleInterface& node) {
        if (node.object() == &grid()) {
            found = &node;
        }
    });
    return found;
}

// The grid in the tree is a table: its rows are the taxpayer's stored lines, its cells their values, its
// column headers the titles shown.
void AccessibilityTest::gridReportsTheStoredLines() {
    QAccessibleInterface* node = gridInterface();
    QVERIFY(node != nullptr);
    QCOMPARE(node->role(), QAccessible::Table);
    QVERIFY(!node->text(QAccessible::Name).isEmpty());
    QAccessibleTableInterface* table = node->tableInterface();
    QVERIFY(table != nullptr);
    QCOMPARE(table->columnCount(), grid().ColumnCount());

    QStringList reported;
    for (int row = 0; row < table->rowCount(); ++row) {
        reported << table->cellAt(row, 0)->text(QAccessible::Name) + QLatin1Char('|') +
                        table->cellAt(row, 1)->text(QAccessible::Name);
    }
    QStringList stored;
    QSqlQuery query =
        env().Exec(QStringLiteral("SELECT CAT, OMSCHRIJVING FROM Pga_Alimentatie WHERE ID = 1"));
    while (query.next()) {
        stored << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString();
    }
    QVERIFY(!stored.isEmpty());
    reported.sort();
    stored.sort();
    QCOMPARE(reported, stored);

    for (int column = 0; column < grid().ColumnCount(); ++column) {
        QCOMPARE(table->columnDescription(column), grid().Column(column).TitleCaption());
    }
}

void AccessibilityTest::gridReportsATypedLineAsStored_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // the amount as the grid shows it
    QTest::newRow("thousands") << QStringLiteral("1234") << QStringLiteral("1.234");
    QTest::newRow("negative") << QStringLiteral("-250") << QStringLiteral("-250");
    QTest::newRow("millions") << QStringLiteral("2500000") << QStringLiteral("2.500.000");
}

// A line typed by keys and posted: the table in the tree has it, cell by cell as stored, and the current
// cell is the one selected.
void AccessibilityTest::gridReportsATypedLineAsStored() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    PressKey(Qt::Key_Insert);
    TypeKeys(QStringLiteral("4"));
    PressKey(Qt::Key_Return);
    TypeKeys(QStringLiteral("verhaalde bijstand"));
    PressKey(Qt::Key_Return);
    TypeKeys(typed);
    PressKey(Qt::Key_Up); // leaves the line: posted
    QVERIFY(DataModule1->Tbl_Pga_Alimentatie->State() == TDataSetState::Browse);

    QSqlQuery query = env().Exec(
        QStringLiteral("SELECT CAT, OMSCHRIJVING, BEDRAG FROM Pga_Alimentatie WHERE ID = 1 AND CAT = '4'"));
    QVERIFY(query.next());
    const QStringList stored{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()};
    QCOMPARE(stored.at(2).toDouble(), typed.toDouble());

    QAccessibleTableInterface* table = gridInterface()->tableInterface();
    int found = -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->cellAt(row, 0)->text(QAccessible::Name) == stored.at(0)) {
            found = row;
        }
    }
    QVERIFY(found >= 0);
    QCOMPARE(table->cellAt(found, 1)->text(QAccessible::Name), stored.at(1));
    QCOMPARE(table->cellAt(found, 2)->text(QAccessible::Name), shown);

    const QList<QAccessibleInterface*> selected = table->selectedCells();
    QVERIFY(!selected.isEmpty());
    QCOMPARE(selected.first()->tableCellInterface()->rowIndex(), grid().currentIndex().row());
    QCOMPARE(selected.first()->tableCellInterface()->columnIndex(), grid().SelectedIndex());
}

void AccessibilityTest::focusIsVisibleOnEveryPage_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("payments") << 0;
    QTest::newRow("share and payee") << 1;
    QTest::newRow("overview") << 2;
}

// The control that holds the focus on the page, painted with the focus and again without it: the two
// pictures differ, so the user can see where the keys go.
void AccessibilityTest::focusIsVisibleOnEveryPage() {
    QFETCH(int, page);
    for (int i = 0; i < page; ++i) {
        PressKey(Qt::Key_PageDown);
    }
    QCOMPARE(window().PageControl1->currentIndex(), page);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QVERIFY(window().PageControl1->isAncestorOf(focus));
    const QImage with = focus->grab().toImage();
    focus->clearFocus();
    SettleEvents();
    QVERIFY(!focus->hasFocus());
    const QImage without = focus->grab().toImage();
    QCOMPARE(with.size(), without.size());
    QVERIFY2(with != without, qPrintable(focus->objectName()));
}

QTEST_MAIN(AccessibilityTest)

#include "AccessibilityTest.moc"
