#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QSqlTableModel;
class QTableView;

// The same job as the module's window, written plainly with Qt's own SQL widgets: three pages (the
// taxpayer's payment lines in a table view, the general data in line edits bound by a widget mapper, an
// overview of the category sums from one GROUP BY query); F12 recomputes the six stored category totals,
// writes both final totals in one transaction and closes.
class BareDialog : public QDialog {
public:
    BareDialog(QSqlDatabase db, int taxpayer, QWidget* parent = nullptr);
    // Whether F12 stored everything.
    bool Stored() const { return m_stored; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillOverview();
    bool storeTotals();

    QSqlDatabase m_db;
    int m_taxpayer;
    QSqlTableModel* m_lines = nullptr;
    QSqlTableModel* m_general = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_categorySums[5] = {};
    QLabel* m_total = nullptr;
    bool m_stored = false;
};
