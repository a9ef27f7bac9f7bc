/*
 * Shows one taxpayer's payment lines, general data and category sums on three tabs, built directly
 * on Qt's SQL models, and stores the totals on F12. The constructor filters both table models on
 * the same ID and fills the sums once from a grouped query. F12 first submits the edited line,
 * then recomputes the totals in SQL within one transaction, and closes the dialog. The partner's
 * share for the final split is read from the general model rather than queried again.
 */
#include "BareDialog.h"

#include <QDataWidgetMapper>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Paired by index with kConditions: entry 1 fills ALIMEN_CAT2 from the lines with CAT = '2'. Both
// lists must keep the same order and length.
constexpr const char* kTargets[] = {"ALIMEN_CAT1", "ALIMEN_CAT2", "ALIMEN_CAT3",
                                    "ALIMEN_CAT4", "ALIMEN_CAT5", "ALIMENTATIE"};
// The last condition takes any category but 0, so a line with CAT 6 would count in ALIMENTATIE and
// in none of the five category columns.
constexpr const char* kConditions[] = {"CAT = '1'", "CAT = '2'", "CAT = '3'",
                                       "CAT = '4'", "CAT = '5'", "CAT <> '0'"};
constexpr const char* kGeneralFields[] = {"AANDEELPARTNER",   "BET_AAN_NAAM",       "BET_AAN_ADRES",
                                          "BET_AAN_POSTCODE", "BET_AAN_WOONPLAATS", "BET_AAN_GEBOORTEDATUM",
                                          "BET_AAN_LAND"};

} // namespace

BareDialog::BareDialog(QSqlDatabase db, int taxpayer, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_taxpayer(taxpayer) {
    setObjectName(QStringLiteral("BareDialog"));
    setWindowTitle(QStringLiteral("Alimentatie enz."));
    auto* tabs = new QTabWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    const QString filter = QStringLiteral("ID = %1").arg(m_taxpayer);

    m_lines = new QSqlTableModel(this, m_db);
    m_lines->setTable(QStringLiteral("Pga_Alimentatie"));
    // An edited row is written when the user moves to another row; until then it is pending in the
    // model.
    m_lines->setEditStrategy(QSqlTableModel::OnRowChange);
    m_lines->setFilter(filter);
    m_lines->select();
    m_grid = new QTableView;
    m_grid->setModel(m_lines);
    // Needs the model set on the grid first. The filter makes ID the same in each row.
    m_grid->hideColumn(m_lines->fieldIndex(QStringLiteral("ID")));
    tabs->addTab(m_grid, QStringLiteral("Alimentatie"));

    m_general = new QSqlTableModel(this, m_db);
    m_general->setTable(QStringLiteral("Pga_AlimentatieAlg"));
    m_general->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_general->setFilter(filter);
    m_general->select();
    auto* generalPage = new QWidget;
    auto* form = new QFormLayout(generalPage);
    auto* mapper = new QDataWidgetMapper(this);
    mapper->setModel(m_general);
    for (const char* field : kGeneralFields) {
        auto* edit = new QLineEdit;
        form->addRow(QString::fromLatin1(field), edit);
        mapper->addMapping(edit, m_general->fieldIndex(QString::fromLatin1(field)));
    }
    // Loads the first record into the edits, which stay empty until the mapper has a current row.
    mapper->toFirst();
    tabs->addTab(generalPage, QStringLiteral("Aandeel"));

    auto* overviewPage = new QWidget;
    auto* overview = new QFormLayout(overviewPage);
    for (int i = 0; i < 5; ++i) {
        m_categorySums[i] = new QLabel;
        overview->addRow(QStringLiteral("Categorie %1").arg(i + 1), m_categorySums[i]);
    }
    m_total = new QLabel;
    overview->addRow(QStringLiteral("Totaal"), m_total);
    tabs->addTab(overviewPage, QStringLiteral("Overzicht"));
    fillOverview();

    m_grid->setFocus();
}

// A category without lines returns no group, so its label stays blank. The total adds unrounded
// sums: 10.4 and 10.4 show as 10 and 10, with a total of 21.
void BareDialog::fillOverview() {
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT CAT, SUM(BEDRAG) FROM Pga_Alimentatie WHERE ID = ? GROUP BY CAT"));
    query.addBindValue(m_taxpayer);
    double total = 0;
    if (query.exec()) {
        while (query.next()) {
            const int category = query.value(0).toInt();
            const double sum = query.value(1).toDouble();
            if (category >= 1 && category <= 5) {
                m_categorySums[category - 1]->setText(QLocale().toString(sum, 'f', 0));
                total += sum;
            }
        }
    }
    m_total->setText(QLocale().toString(total, 'f', 0));
}

// Once a step fails, ok skips the remaining writes and the whole transaction is rolled back, so
// the three totals tables change together or not at all.
bool BareDialog::storeTotals() {
    if (!m_db.transaction()) {
        return false;
    }
    bool ok = true;
    for (int i = 0; i < 6 && ok; ++i) {
        QSqlQuery update(m_db);
        // Column names and conditions cannot be bound, so they are inserted from the constant
        // lists. SUM over no lines stores NULL, which the COALESCE calls below turn into 0.
        ok = update.prepare(QStringLiteral("UPDATE Tot_Pga SET %1 = (SELECT SUM(BEDRAG) FROM Pga_Alimentatie "
                                           "WHERE %2 AND ID = ?) WHERE ID = ?")
                                .arg(QLatin1String(kTargets[i]), QLatin1String(kConditions[i])));
        // Bound twice: first for the subquery's lines, then for the row to update.
        update.addBindValue(m_taxpayer);
        update.addBindValue(m_taxpayer);
        ok = ok && update.exec();
    }
    double total = 0;
    if (ok) {
        QSqlQuery sums(m_db);
        sums.prepare(QStringLiteral("SELECT COALESCE(ALIMEN_CAT1, 0) + COALESCE(ALIMEN_CAT2, 0) + "
                                    "COALESCE(ALIMEN_CAT3, 0) + COALESCE(ALIMEN_CAT4, 0) + "
                                    "COALESCE(ALIMEN_CAT5, 0) FROM Tot_Pga WHERE ID = ?"));
        sums.addBindValue(m_taxpayer);
        // An UPDATE that matches no row still succeeds, so a missing Tot_Pga row is noticed here,
        // when next() finds nothing.
        ok = sums.exec() && sums.next();
        total = ok ? sums.value(0).toDouble() : 0;
    }
    // Without a general record the share is 0 and the full total goes to B_Totalen.
    const double share = m_general->rowCount() > 0
                             ? m_general->record(0).value(QStringLiteral("AANDEELPARTNER")).toDouble()
                             : 0.0;
    // Each part is rounded up on its own, so together they can exceed the total: 1001 at a share
    // of 50 gives 500.5 twice, stored as 501 and 501.
    const double parts[] = {std::ceil((100.0 - share) / 100.0 * total), std::ceil(share / 100.0 * total)};
    const char* tables[] = {"B_Totalen", "P_Totalen"};
    for (int i = 0; i < 2 && ok; ++i) {
        QSqlQuery write(m_db);
        ok = write.prepare(
            QStringLiteral("UPDATE %1 SET PGA_ALIMENTATIE = ? WHERE ID = ?").arg(QLatin1String(tables[i])));
        write.addBindValue(parts[i]);
        write.addBindValue(m_taxpayer);
        ok = ok && write.exec();
    }
    if (!ok) {
        m_db.rollback();
        return false;
    }
    return m_db.commit();
}

void BareDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) {
        // Must come before storeTotals(), whose SQL reads the table and would miss a row still
        // pending in the model.
        m_lines->submitAll();
        m_stored = storeTotals();
        // The dialog closes whatever storeTotals() returned; the outcome remains in m_stored.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
