// What assistive tools read of a data grid: a table whose rows and cells are the dataset's rows as stored,
// whose column headers are the titles, whose selected cell is the current one, and whose cell editor is
// named after the column being typed in. A grid over three lines of Regels in a form, driven by keys.
#include "LinesGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

class DBGridAccessibleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QAccessible::setActive(true); }
    void init();
    void cleanup();
    void cellsAreTheStoredRows();
    void anEditIsReadAsStored_data();
    void anEditIsReadAsStored();
    void theEditorIsNamedAfterItsColumn_data();
    void theEditorIsNamedAfterItsColumn();

private:
    QAccessibleTableInterface* table() const;
    // The stored rows in the order of the file, each "CAT|OMSCHRIJVING|BEDRAG".
    QStringList storedRows();

    std::unique_ptr<LinesGrid> m_lines;
    TDBGrid* m_grid = nullptr;
};

void DBGridAccessibleTest::init() {
    m_lines =
        std::make_unique<LinesGrid>(TDBGridOption::Editing | TDBGridOption::Titles | TDBGridOption::RowLines |
                                    TDBGridOption::Tabs | TDBGridOption::CancelOnExit);
    m_grid = m_lines->Grid;
    m_grid->setAccessibleName(QStringLiteral("Regels"));
    m_lines->Show();
    m_grid->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), m_grid);
}

void DBGridAccessibleTest::cleanup() {
    m_lines.reset();
}

QAccessibleTableInterface* DBGridAccessibleTest::table() const {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(m_grid);
    return node != nullptr ? node->tableInterface() : nullptr;
}

QStringList DBGridAccessibleTest::storedRows() {
    QStringList rows;
    for (int row = 0;; ++row) {
        const QString sql = QStringLiteral("SELECT CAT || '|' || OMSCHRIJVING || '|' || BEDRAG FROM Regels "
                                           "ORDER BY rowid LIMIT 1 OFFSET %1")
                                .arg(row);
        const QVariant value = m_lines->Db.Read(sql);
        if (!value.isValid() || value.isNull()) {
            return rows;
        }
        rows << value.toString();
    }
}

// The table has a row per stored row and a column per grid column; each cell reads as the stored value
// (amounts in the grid's display format), each column header as the title shown.
void DBGridAccessibleTest::cellsAreTheStoredRows() {
    QAccessibleTableInterface* cells = table();
    QVERIFY(cells != nullptr);
    QCOMPARE(QAccessible::queryAccessibleInterface(m_grid)->role(), QAccessible::Table);
    QCOMPARE(cells->columnCount(), m_grid->ColumnCount());
    const QStringList stored = storedRows();
    QCOMPARE(cells->rowCount(), stored.size());
    const QStringList shownAmounts{QStringLiteral("500"), QStringLiteral("-250"), QStringLiteral("1.200")};
    for (int row = 0; row < cells->rowCount(); ++row) {
        const QStringList values = stored.at(row).split(QLatin1Char('|'));
        QCOMPARE(cells->cellAt(row, 0)->text(QAccessible::Name), values.at(0));
        QCOMPARE(cells->cellAt(row, 1)->text(QAccessible::Name), values.at(1));
        QCOMPARE(cells->cellAt(row, 2)->text(QAccessible::Name), shownAmounts.at(row));
    }
    for (int column = 0; column < m_grid->ColumnCount(); ++column) {
        QCOMPARE(cells->columnDescription(column), m_grid->Column(column).TitleCaption());
    }
}

void DBGridAccessibleTest::anEditIsReadAsStored_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("read"); // what the cell reads once the row is posted
    QTest::newRow("description") << 1 << QStringLiteral("Huur en servicekosten")
                                 << QStringLiteral("Huur en servicekosten");
    QTest::newRow("amount") << 2 << QStringLiteral("12345") << QStringLiteral("12.345");
    QTest::newRow("negative amount") << 2 << QStringLiteral("-75") << QStringLiteral("-75");
}

// A cell typed over and its row left by a key: the stored row changed, and the table reads the new
// value in the cell, while the row it moved to is the selected cell.
void DBGridAccessibleTest::anEditIsReadAsStored() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, read);
    QAccessibleTableInterface* cells = table();
    QCOMPARE(cells->cellAt(0, column)->text(QAccessible::Name), m_grid->CellText(0, column));
    m_grid->SetSelectedIndex(column);
    QTest::keyClicks(m_grid, typed);
    QTest::keyClick(m_grid->InplaceEditor(), Qt::Key_Down);
    QCOMPARE(m_lines->Table->State(), TDataSetState::Browse);
    const QStringList first = storedRows().value(0).split(QLatin1Char('|'));
    if (column == 1) {
        QCOMPARE(first.value(1), typed);
    } else {
        QCOMPARE(first.value(column).toDouble(), typed.toDouble());
    }
    QCOMPARE(table()->cellAt(0, column)->text(QAccessible::Name), read);
    const QList<QAccessibleInterface*> selected = table()->selectedCells();
    QVERIFY(!selected.isEmpty());
    QCOMPARE(selected.first()->tableCellInterface()->rowIndex(), 1);
    QCOMPARE(selected.first()->tableCellInterface()->columnIndex(), column);
}

void DBGridAccessibleTest::theEditorIsNamedAfterItsColumn_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Qt::Key>("move"); // then pressed in the editor
    QTest::addColumn<int>("nextColumn");
    QTest::newRow("category, Tab") << 0 << QStringLiteral("4") << Qt::Key_Tab << 1;
    QTest::newRow("description, Tab") << 1 << QStringLiteral("x") << Qt::Key_Tab << 2;
    QTest::newRow("amount, Shift+Tab") << 2 << QStringLiteral("7") << Qt::Key_Backtab << 1;
    QTest::newRow("description, Down") << 1 << QStringLiteral("x") << Qt::Key_Down << 1;
}

// The editor that holds the focus while the user types has the title of its column as its name and the
// grid's name as its description, from the first key on; moving to another column renames it.
void DBGridAccessibleTest::theEditorIsNamedAfterItsColumn() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(Qt::Key, move);
    QFETCH(int, nextColumn);
    m_grid->SetSelectedIndex(column);
    QTest::keyClicks(m_grid, typed);
    QLineEdit* editor = m_grid->InplaceEditor();
    QVERIFY(editor != nullptr);
    QCOMPARE(QApplication::focusWidget(), editor);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(editor);
    QCOMPARE(node->text(QAccessible::Name), m_grid->Column(column).TitleCaption());
    QCOMPARE(node->text(QAccessible::Description), QStringLiteral("Regels"));
    QCOMPARE(node->text(QAccessible::Value), editor->text());

    QTest::keyClick(editor, move, move == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(m_grid->SelectedIndex(), nextColumn);
    if (m_grid->EditorMode()) {
        QCOMPARE(QAccessible::queryAccessibleInterface(editor)->text(QAccessible::Name),
                 m_grid->Column(nextColumn).TitleCaption());
    }
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
    QCOMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(QAccessible::queryAccessibleInterface(editor)->text(QAccessible::Name),
             m_grid->Column(nextColumn).TitleCaption());
}

QTEST_MAIN(DBGridAccessibleTest)

#include "DBGridAccessibleTest.moc"
