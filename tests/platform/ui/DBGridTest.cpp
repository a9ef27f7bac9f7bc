#include "platform/ui/DBGrid.h"

#include "LinesGrid.h"
#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/UiTestDatabase.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/sys/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <typeinfo>

// A payments grid in small: three lines of Regels in a form with one other control.
class DBGridTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void currentRowFollowsTheDataSet();
    void clickingARowMovesTheDataSet();
    void typingOpensTheOneKeptEditor();
    void postedEditReachesTheDatabase();
    void typingIntoAnEmptyGridAddsARow();
    void escapeUndoesTheCellThenTheRow();
    void downOnTheLastRowAppends();
    void tabMovesThroughTheCells();
    void enterWritesTheCellBeforeKeyPress();
    void keyEventsComeFirstFromGridAndEditor();
    void formPreviewComesBeforeTheGrid();
    void rejectedTextReachesTheErrorHandler();
    void cellDrawingSpeaksForThePaintedRow();
    void leavingTheGridCancelsAnUnchangedNewRow();
    void ctrlDeleteAsksFirst();
    void rowsScrollWhole_data();
    void rowsScrollWhole();

private:
    void focusGrid();
    int currentRow() const { return m_grid->currentIndex().row(); }
    QString lineText(int id);

    std::unique_ptr<LinesGrid> m_lines;
    // Its parts, by the names the tests use.
    InstalledMessageBoxRecorder* m_boxes = nullptr;
    UiTestDatabase* m_db = nullptr;
    TForm* m_form = nullptr;
    TTable* m_table = nullptr;
    TDataSource* m_source = nullptr;
    TDBGrid* m_grid = nullptr;
    QLineEdit* m_other = nullptr;
    QStringList m_errors;
    TErrorHandlerToken m_token = 0;
};

void DBGridTest::init() {
    m_lines = std::make_unique<LinesGrid>(TDBGridOption::Editing | TDBGridOption::Titles |
                                          TDBGridOption::ColumnResize | TDBGridOption::RowLines |
                                          TDBGridOption::Tabs | TDBGridOption::ConfirmDelete |
                                          TDBGridOption::CancelOnExit);
    m_boxes = &m_lines->Boxes;
    m_db = &m_lines->Db;
    m_form = m_lines->Form.get();
    m_table = m_lines->Table.get();
    m_source = m_lines->Source;
    m_grid = m_lines->Grid;
    m_grid->SetDefaultRowHeight(20);
    m_other = new QLineEdit(m_form->Client());
    m_other->setGeometry(0, 230, 100, 21);
    m_errors.clear();
    m_token = InstallErrorHandler([this](QObject*, const std::exception& e) {
        const char* kind =
            dynamic_cast<const EDatabaseError*>(&e) != nullptr ? "EDatabaseError" : typeid(e).name();
        m_errors << QStringLiteral("%1: %2").arg(QString::fromLatin1(kind), ErrorMessage(e));
    });
    m_lines->Show();
}

void DBGridTest::cleanup() {
    RemoveErrorHandler(m_token);
    m_lines.reset();
}

void DBGridTest::focusGrid() {
    m_grid->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), m_grid);
}

QString DBGridTest::lineText(int rowNumber) {
    return m_db
        ->Read(QStringLiteral("SELECT OMSCHRIJVING FROM Regels ORDER BY rowid LIMIT 1 OFFSET %1")
                   .arg(rowNumber - 1))
        .toString();
}

void DBGridTest::currentRowFollowsTheDataSet() {
    QCOMPARE(m_grid->model()->rowCount(), 3);
    QCOMPARE(currentRow(), 0);
    m_table->Last();
    QCOMPARE(currentRow(), 2);
    m_table->Prior();
    QCOMPARE(currentRow(), 1);
    QCOMPARE(m_table->FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), QStringLiteral("Afkoop"));

    // And the other way round: the grid's keys move the dataset.
    focusGrid();
    QTest::keyClick(m_grid, Qt::Key_Down);
    QCOMPARE(m_table->RecNo(), 3);
    QTest::keyClick(m_grid, Qt::Key_Up);
    QTest::keyClick(m_grid, Qt::Key_Up);
    QCOMPARE(m_table->RecNo(), 1);
    QCOMPARE(currentRow(), 0);
    QTest::keyClick(m_grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_table->RecNo(), 3);
    QTest::keyClick(m_grid, Qt::Key_Right);
    QCOMPARE(m_grid->SelectedIndex(), 1);
    QCOMPARE(m_grid->SelectedField()->FieldName(), QStringLiteral("OMSCHRIJVING"));
    QCOMPARE(m_grid->currentIndex().column(), 1);
    QCOMPARE(m_table->State(), TDataSetState::Browse);
}

void DBGridTest::clickingARowMovesTheDataSet() {
    const QRect cell = m_grid->visualRect(m_grid->model()->index(2, 1));
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(m_table->RecNo(), 3);
    QCOMPARE(m_grid->SelectedIndex(), 1);
    QCOMPARE(m_table->FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), QStringLiteral("Pensioen"));
}

void DBGridTest::typingOpensTheOneKeptEditor() {
    focusGrid();
    QCOMPARE(m_grid->InplaceEditor(), nullptr);
    m_grid->SetSelectedIndex(1);
    QTest::keyClick(m_grid, Qt::Key_X);
    QLineEdit* editor = m_grid->InplaceEditor();
    QVERIFY(editor != nullptr);
    QCOMPARE(QString::fromLatin1(editor->metaObject()->className()), QStringLiteral("TDBGridInplaceEdit"));
    QCOMPARE(QApplication::focusWidget(), editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), QStringLiteral("x"));
    QCOMPARE(m_table->State(), TDataSetState::Edit);
    // It lies over the current cell.
    QCOMPARE(editor->geometry().topLeft(), m_grid->visualRect(m_grid->currentIndex()).topLeft());

    QTest::keyClick(editor, Qt::Key_Down); // posts, moves on, the editor stays the same object
    QTest::keyClick(m_grid->InplaceEditor(), Qt::Key_Y);
    QCOMPARE(m_grid->InplaceEditor(), editor);
    QCOMPARE(editor->geometry().topLeft(), m_grid->visualRect(m_grid->currentIndex()).topLeft());
    QCOMPARE(editor->text(), QStringLiteral("y"));

    // The editor stays open from row to row, on each row's text; F2 closes and opens it.
    QTest::keyClick(editor, Qt::Key_Down);
    QVERIFY(m_grid->EditorMode());
    QCOMPARE(editor->text(), QStringLiteral("Pensioen"));
    QTest::keyClick(editor, Qt::Key_F2);
    QVERIFY(!editor->isVisible());
    QCOMPARE(QApplication::focusWidget(), m_grid);
    QTest::keyClick(m_grid, Qt::Key_F2);
    QCOMPARE(QApplication::focusWidget(), editor);
    // The caret stays where the user puts it when the first change puts the row into edit state.
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, QStringLiteral("rechten"));
    QCOMPARE(editor->text(), QStringLiteral("Pensioenrechten"));
}

void DBGridTest::postedEditReachesTheDatabase() {
    focusGrid();
    m_grid->SetSelectedIndex(1);
    QTest::keyClicks(m_grid, QStringLiteral("Huur en servicekosten"));
    QTest::keyClick(m_grid->InplaceEditor(), Qt::Key_Tab);
    QTest::keyClicks(m_grid->InplaceEditor(), QStringLiteral("1250"));
    QCOMPARE(lineText(1), QStringLiteral("Huur"));
    // Leaving the row posts it.
    QTest::keyClick(m_grid->InplaceEditor(), Qt::Key_Down);
    QCOMPARE(m_table->State(), TDataSetState::Browse);
    QCOMPARE(m_table->RecNo(), 2);
    QCOMPARE(lineText(1), QStringLiteral("Huur en servicekosten"));
    QCOMPARE(m_db->Read(QStringLiteral("SELECT BEDRAG FROM Regels ORDER BY rowid LIMIT 1")).toDouble(),
             1250.0);
    QCOMPARE(m_grid->CellText(0, 2), QStringLiteral("1.250"));
    QVERIFY(m_errors.isEmpty());
}

void DBGridTest::typingIntoAnEmptyGridAddsARow() {
    m_table->Close();
    m_db->Read(QStringLiteral("DELETE FROM Regels"));
    m_table->Open();
    QCOMPARE(m_grid->model()->rowCount(), 1); // one blank row to type into
    focusGrid();
    m_grid->SetSelectedIndex(1);
    QTest::keyClicks(m_grid, QStringLiteral("Eerste"));
    QCOMPARE(m_table->State(), TDataSetState::Insert);
    QCOMPARE(m_grid->InplaceEditor()->text(), QStringLiteral("Eerste"));
    QTest::keyClick(m_grid->InplaceEditor(), Qt::Key_Up);
    QCOMPARE(m_table->State(), TDataSetState::Browse);
    QCOMPARE(m_db->Read(QStringLiteral("SELECT OMSCHRIJVING FROM Regels")).toString(),
             QStringLiteral("Eerste"));
    QCOMPARE(m_grid->model()->rowCount(), 1);
    QVERIFY(m_errors.isEmpty());
}

void DBGridTest::escapeUndoesTheCellThenTheRow() {
    focusGrid();
    m_grid->SetSelectedIndex(1);
    QTest::keyClicks(m_grid, QStringLiteral("Nieuw"));
    QTest::keyClick(m_grid->InplaceEditor(), Qt::Key_Tab); // the description is now in the row's buffer
    QTest::keyClicks(m_grid->InplaceEditor(), QStringLiteral("99"));
    QLineEdit* editor = m_grid->InplaceEditor();

    QTest::keyClick(editor, Qt::Key_Escape); // the cell
    QCOMPARE(editor->text(), QStringLiteral("500"));
    QCOMPARE(m_table->State(), TDataSetState::Edit);
    QCOMPARE(m_table->FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), QStringLiteral("Nieuw"));
    QCOMPARE(QApplication::focusWidget(), m_grid);

    QTest::keyClick(m_grid, Qt::Key_Escape); // then the row
    QCOMPARE(m_table->State(), TDataSetState::Browse);
    QCOMPARE(m_table->FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), QStringLiteral("Huur"));
    QCOMPARE(m_grid->CellText(0, 1), QStringLiteral("Huur"));
    QTest::keyClick(m_grid, Qt::Key_Down);
    QCOMPARE(lineText(1), QStringLiteral("Huur"));
}

void DBGridTest::downOnTheLastRowAppends() {
    focusGrid();
    m_table->Last();
    QTest::keyClick(m_grid, Qt::Key_Down);
    QCOMPARE(m_table->State(), TDataSetState::Insert);
    QCOMPARE(m_grid->model()->rowCount(), 4);
    QCOMPARE(currentRow(), 3);
    // Down again on the new row that holds nothing does nothing.
    QTest::keyClick(m_grid, Qt::Key_Down);
    QCOMPARE(m_table->State(), TDataSetState::Insert);
    QCOMPARE(m_grid->model()->rowCount(), 4);
    // Up leaves it, and it goes.
    QTest::keyClick(m_grid, Qt::Key_Up);
    QCOMPARE(m_table->State(), TDataSetState::Browse);
    QCOMPARE(m_grid->model()->rowCount(), 3);
    QCOMPARE(m_db->Read(QStringLiteral("SELECT COUNT(*) FROM Regels")).toInt(), 3);

    // A new row with something typed in is posted when left.
    QTest::keyClick(m_grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(m_grid, Qt::Key_Down);
    QTest::keyClicks(m_grid, QStringLiteral("4"));
    QTest::keyClick(m_grid->InplaceEditor(), Qt::Key_Up);
    QCOMPARE(m_db->Read(QStringLiteral("SELECT COUNT(*) FROM Regels WHERE CAT = '4'")).toInt(), 1);
}

void DBGridTest::tabMovesThroughTheCells() {
    focusGrid();
    QTest::keyClick(m_grid, Qt::Key_Tab);
    QCOMPARE(m_grid->SelectedIndex(), 1);
    QTest::keyClick(m_grid, Qt::Key_Tab);
    QTest::keyClick(m_grid, Qt::Key_Tab);
    QCOMPARE(m_grid->SelectedIndex(), 0);
    QCOMPARE(m_table->RecNo(), 2);
    QTest::keyClick(m_grid, Qt::Key_Backtab);
    QCOMPARE(m_grid->SelectedIndex(), 2);
    QCOMPARE(m_table->RecNo(), 1);
    QCOMPARE(QApplication::focusWidget(), m_grid);

    // Without the Tabs option Tab leaves the grid.
    m_grid->SetOptions(m_grid->Options().setFlag(TDBGridOption::Tabs, false));
    QTest::keyClick(m_grid, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), m_other);
}

void DBGridTest::enterWritesTheCellBeforeKeyPress() {
    QStringList log;
    m_grid->OnKeyPress = [&](TDBGrid& grid, QChar& key) {
        if (key.unicode() == 13) {
            log << QStringLiteral("enter sees %1").arg(grid.SelectedField()->AsString());
        }
    };
    focusGrid();
    m_grid->SetSelectedIndex(1);
    QTest::keyClicks(m_grid, QStringLiteral("Alimentatie"));
    QTest::keyClick(m_grid->InplaceEditor(), Qt::Key_Return);
    QCOMPARE(log, QStringList({"enter sees Alimentatie"}));
    QVERIFY(!m_grid->EditorMode()); // Enter closes the open editor
    QCOMPARE(QApplication::focusWidget(), m_grid);
    QTest::keyClick(m_grid, Qt::Key_Return);
    QVERIFY(m_grid->EditorMode()); // and opens it again
    QCOMPARE(m_grid->InplaceEditor()->text(), QStringLiteral("Alimentatie"));
}

void DBGridTest::keyEventsComeFirstFromGridAndEditor() {
    QStringList log;
    m_grid->OnKeyDown = [&](TDBGrid& grid, int& key, Qt::KeyboardModifiers) {
        log << QStringLiteral("down %1 editor %2").arg(key).arg(grid.EditorMode());
        if (key == Qt::Key_Down) {
            key = 0; // the grid never sees it
        }
    };
    m_grid->OnKeyPress = [&](TDBGrid&, QChar& key) {
        log << QStringLiteral("press %1").arg(key);
        if (key == QLatin1Char('a')) {
            key = QLatin1Char('A');
        } else if (key == QLatin1Char('6')) {
            key = QChar(0);
        }
    };
    focusGrid();
    QTest::keyClick(m_grid, Qt::Key_Down);
    QCOMPARE(m_table->RecNo(), 1);
    QTest::keyClick(m_grid, Qt::Key_6); // column 0: the handler drops it, the editor stays as it was
    QLineEdit* editor = m_grid->InplaceEditor();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->text(), QStringLiteral("1"));
    QCOMPARE(m_table->State(), TDataSetState::Browse);
    QTest::keyClick(editor, Qt::Key_A);
    QCOMPARE(editor->text(), QStringLiteral("A"));
    QCOMPARE(log, QStringList({QStringLiteral("down %1 editor 0").arg(Qt::Key_Down),
                               QStringLiteral("down %1 editor 0").arg(Qt::Key_6), "press 6",
                               QStringLiteral("down %1 editor 1").arg(Qt::Key_A), "press a"}));
}

void DBGridTest::formPreviewComesBeforeTheGrid() {
    QStringList log;
    m_form->SetKeyPreview(true);
    m_form->OnKeyDown = [&](TForm&, int& key, Qt::KeyboardModifiers) {
        log << QStringLiteral("form %1").arg(key);
    };
    m_grid->OnKeyDown = [&](TDBGrid&, int& key, Qt::KeyboardModifiers) {
        log << QStringLiteral("grid %1").arg(key);
    };
    focusGrid();
    m_grid->SetSelectedIndex(1);
    QTest::keyClick(m_grid, Qt::Key_B);
    QTest::keyClick(m_grid->InplaceEditor(), Qt::Key_C);
    QTest::keyClick(m_grid->InplaceEditor(), Qt::Key_Tab); // the grid takes Tab: the form sees it too
    QCOMPARE(log,
             QStringList({QStringLiteral("form %1").arg(Qt::Key_B), QStringLiteral("grid %1").arg(Qt::Key_B),
                          QStringLiteral("form %1").arg(Qt::Key_C), QStringLiteral("grid %1").arg(Qt::Key_C),
                          QStringLiteral("form %1").arg(Qt::Key_Tab),
                          QStringLiteral("grid %1").arg(Qt::Key_Tab)}));
    QCOMPARE(m_grid->SelectedIndex(), 2);
}

void DBGridTest::rejectedTextReachesTheErrorHandler() {
    focusGrid();
    m_grid->SetSelectedIndex(2);
    QTest::keyClick(m_grid, Qt::Key_Minus);
    QLineEdit* editor = m_grid->InplaceEditor();
    QCOMPARE(editor->text(), QStringLiteral("-"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(m_errors.first().startsWith(QLatin1String("EDatabaseError")));
    QCOMPARE(editor->text(), QStringLiteral("-")); // the cell keeps its text
    QCOMPARE(QApplication::focusWidget(), editor);
    QVERIFY(m_boxes->Boxes().isEmpty());

    // The grid goes on working: a good amount is taken and posted.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("-300"));
    QTest::keyClick(editor, Qt::Key_Down);
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(m_db->Read(QStringLiteral("SELECT BEDRAG FROM Regels ORDER BY rowid LIMIT 1")).toDouble(),
             -300.0);
}

void DBGridTest::cellDrawingSpeaksForThePaintedRow() {
    struct Painted {
        int row;
        int column;
        QString description;
        TGridDrawState state;
    };
    QList<Painted> painted;
    m_grid->OnDrawColumnCell = [&](TDBGrid& grid, const QRect& rect, int dataCol, TColumn& column,
                                   TGridDrawState state) {
        // The fields speak for the row being painted.
        const QString description = grid.DataSet()->FieldByName(QStringLiteral("OMSCHRIJVING")).AsString();
        const int row = grid.rowAt(rect.center().y());
        painted << Painted{row, dataCol, description, state};
        if (grid.DataSet()->FieldByName(QStringLiteral("BEDRAG")).AsCurrency() < Currency() &&
            column.FieldName() == QLatin1String("BEDRAG")) {
            grid.Canvas().BrushColor = Qt::red;
        }
        if (state & TGridDrawStateFlag::CurrentRow) {
            grid.Canvas().BrushColor = QColor(0x00, 0x72, 0xA8);
        }
        grid.DefaultDrawColumnCell(rect, dataCol, column, state);
    };
    focusGrid();
    m_table->Last();
    const QImage image = m_grid->viewport()->grab().toImage();
    const QStringList names{"Huur", "Afkoop", "Pensioen"};
    QVERIFY(!painted.isEmpty());
    for (const Painted& p : painted) {
        QVERIFY(p.row >= 0 && p.row < 3);
        QCOMPARE(p.description, names[p.row]);
        QCOMPARE(bool(p.state & TGridDrawStateFlag::CurrentRow), p.row == 2);
        QCOMPARE(bool(p.state & TGridDrawStateFlag::Focused), p.row == 2 && p.column == 0);
    }
    const auto pixel = [&](int row, int column) {
        const QRect r = m_grid->visualRect(m_grid->model()->index(row, column));
        return image.pixelColor(r.right() - 2, r.top() + 2);
    };
    QCOMPARE(pixel(1, 2), QColor(Qt::red));
    QCOMPARE(pixel(0, 2), m_grid->Color());
    QCOMPARE(pixel(2, 1), QColor(0x00, 0x72, 0xA8));

    // Once the editor has the focus, no cell is the focused one.
    painted.clear();
    QTest::keyClick(m_grid, Qt::Key_F2);
    m_grid->viewport()->grab();
    for (const Painted& p : painted) {
        QVERIFY(!(p.state & TGridDrawStateFlag::Focused));
    }
}

void DBGridTest::leavingTheGridCancelsAnUnchangedNewRow() {
    int enters = 0;
    int exits = 0;
    m_grid->OnEnter = [&](TDBGrid&) { ++enters; };
    m_grid->OnExit = [&](TDBGrid&) { ++exits; };
    focusGrid();
    m_table->Append();
    QCOMPARE(m_grid->model()->rowCount(), 4);
    QTest::keyClick(m_grid, Qt::Key_F2); // into the editor and back is no exit
    QTest::keyClick(m_grid->InplaceEditor(), Qt::Key_F2);
    QCOMPARE(exits, 0);
    m_other->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(exits, 1);
    QCOMPARE(enters, 1);
    QCOMPARE(m_table->State(), TDataSetState::Browse);
    QCOMPARE(m_grid->model()->rowCount(), 3);

    // A changed cell is written into the row when the focus leaves.
    focusGrid();
    m_grid->SetSelectedIndex(1);
    QTest::keyClicks(m_grid, QStringLiteral("Ander"));
    m_other->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(exits, 2);
    QCOMPARE(enters, 2);
    QCOMPARE(m_table->State(), TDataSetState::Edit);
    QCOMPARE(m_table->FieldByName(QStringLiteral("OMSCHRIJVING")).AsString(), QStringLiteral("Ander"));
}

void DBGridTest::ctrlDeleteAsksFirst() {
    focusGrid();
    m_table->Next();
    // The first question is turned down, the second accepted.
    m_boxes->QueueAnswer(TMsgResult::Cancel);
    m_boxes->QueueAnswer(TMsgResult::Ok);
    QTest::keyClick(m_grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_db->Read(QStringLiteral("SELECT COUNT(*) FROM Regels")).toInt(), 3);
    QTest::keyClick(m_grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_boxes->Texts().size(), 2);
    QCOMPARE(m_boxes->PendingAnswers(), 0);
    QCOMPARE(m_db->Read(QStringLiteral("SELECT COUNT(*) FROM Regels")).toInt(), 2);
    QCOMPARE(m_db->Read(QStringLiteral("SELECT COUNT(*) FROM Regels WHERE OMSCHRIJVING = 'Afkoop'")).toInt(),
             0);
    QCOMPARE(m_grid->model()->rowCount(), 2);
}

QTEST_MAIN(DBGridTest)
// A grid of more lines than it shows scrolls by whole rows, as a data-aware grid shows its dataset: the
// top row whole, the current row in view, however the user got there.
void DBGridTest::rowsScrollWhole_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("ctrl+end") << "ctrl+end";
    QTest::newRow("down, row by row") << "down";
    QTest::newRow("page down") << "page down";
    QTest::newRow("the dataset's last row") << "last";
    QTest::newRow("wheel") << "wheel";
}

void DBGridTest::rowsScrollWhole() {
    QFETCH(QString, way);
    for (int i = 0; i < 20; ++i) {
        m_db->AddLine(QStringLiteral("1"), QStringLiteral("Maand %1").arg(i + 1), 100 + i);
    }
    m_table->Close();
    m_table->Open();
    focusGrid();
    if (way == QLatin1String("ctrl+end")) {
        QTest::keyClick(m_grid, Qt::Key_End, Qt::ControlModifier);
    } else if (way == QLatin1String("down")) {
        for (int i = 0; i < 22; ++i) {
            QTest::keyClick(m_grid, Qt::Key_Down);
        }
    } else if (way == QLatin1String("page down")) {
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(m_grid, Qt::Key_PageDown);
        }
    } else if (way == QLatin1String("last")) {
        m_table->Last();
    } else {
        const QPoint at = m_grid->viewport()->rect().center();
        for (int i = 0; i < 6; ++i) {
            QWheelEvent wheel(at, m_grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_grid->viewport(), &wheel);
        }
    }
    QApplication::processEvents();
    QVERIFY2(m_grid->rowAt(0) > 0, "the grid did not scroll");
    QCOMPARE(m_grid->rowViewportPosition(m_grid->rowAt(0)), 0);
    if (way == QLatin1String("wheel")) {
        return; // the wheel scrolls the view and leaves the current row where it is
    }
    const int current = m_grid->currentIndex().row();
    QCOMPARE(current, m_grid->model()->rowCount() - 1);
    QVERIFY(m_grid->rowViewportPosition(current) >= 0);
    QVERIFY(m_grid->rowViewportPosition(current) + m_grid->rowHeight(current) <=
            m_grid->viewport()->height());
}

#include "DBGridTest.moc"
