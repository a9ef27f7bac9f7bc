#include "DemoHost.h"

#include "platform/db/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Qt keeps connections by name, and adding one under a name in use replaces the old one, so
// withHostConnection must not be called from inside its own work.
const char* const kConnectionName = "vaq_host_list";
constexpr int kShownTaxpayers = 1000; // a generated database holds far more than anyone scrolls through

// The order must match the header labels and the SetItem calls in Refresh; ColumnCount stays last
// so that it equals the number of columns.
enum Column { IdColumn, NameColumn, PartnerColumn, OwnColumn, PartnerTotalColumn, ColumnCount };

// A NULL, which is also what the LEFT JOINs give for a taxpayer without a totals row, becomes "-"
// and so stays distinct from a real 0. Whole amounts lose their decimals: 1250 gives "1.250",
// 1250.5 gives "1.250,50".
QString amountText(const QVariant& value) {
    if (value.isNull()) {
        return QStringLiteral("-");
    }
    static const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    const double amount = value.toDouble();
    return dutch.toString(amount, 'f', std::floor(amount) == amount ? 0 : 2);
}

// The item has no owner yet; the table takes it over in setItem.
QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

QString hostTitle() {
    return QStringLiteral("Vaq aangifte inkomstenbelasting (demo)");
}

// Opens a connection of the host's own to the alias's database, runs `work` on it and removes it again.
template <class Work> bool withHostConnection(const TAliasInfo& alias, QString& error, Work&& work) {
    const QString name = QLatin1String(kConnectionName);
    // The inner block makes the QSqlDatabase handle go out of scope before removeDatabase, which
    // requires that nothing uses the connection any more. For the same reason, work must not keep
    // a query or a copy of the handle.
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(alias.Driver, name);
        if (alias.Driver.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0) {
            db.setDatabaseName(QDir(alias.Path).filePath(alias.Database));
            // Another connection may hold a lock on the file; SQLite then retries for up to 5000
            // ms before it reports the database as busy.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        } else {
            db.setDatabaseName(alias.Database);
            db.setHostName(alias.Host);
            // Port 0 means none was configured, which leaves the driver's own default in place.
            if (alias.Port != 0) {
                db.setPort(alias.Port);
            }
            db.setUserName(alias.User);
        }
        // The result tells only whether the connection opened. A failure inside work has to be put
        // into error by work itself, so callers check both.
        opened = db.open();
        if (opened) {
            work(db);
            db.close();
        } else {
            error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return opened;
}

} // namespace

TDemoHost::TDemoHost(const TAliasInfo& alias, const QString& databaseNote, QWidget* parent)
    : QWidget(parent), m_alias(alias) {
    setWindowTitle(hostTitle());

    auto* note = new QLabel(databaseNote, this);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note->setWordWrap(true);

    m_list = new QTableWidget(0, ColumnCount, this);
    m_list->setObjectName(QStringLiteral("Taxpayers"));
    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("Nr."), QStringLiteral("Naam"), QStringLiteral("Fiscaal partner"),
         QStringLiteral("Aftrek belastingplichtige"), QStringLiteral("Aftrek partner")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    // Tab leaves the list for the buttons, as in any form; the arrow keys move through it.
    m_list->setTabKeyNavigation(false);
    m_list->installEventFilter(this);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { callModule(); });

    m_button = new QPushButton(QStringLiteral("&Alimentatie enz."), this);
    m_button->setDefault(true);
    connect(m_button, &QPushButton::clicked, this, [this] { callModule(); });
    auto* refresh = new QPushButton(QStringLiteral("Vernieuwen"), this);
    connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
    auto* quit = new QPushButton(QStringLiteral("Afsluiten"), this);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Status"));
    m_status->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_button);
    buttons->addWidget(refresh);
    buttons->addStretch();
    buttons->addWidget(quit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    resize(760, 420);

    Refresh();
    if (m_list->rowCount() > 0) {
        m_list->selectRow(0);
    }
}

// The entry pointer refers to code inside the library, so it is dropped before the unload.
TDemoHost::~TDemoHost() {
    // The module's unload destroys its data module; the host's application object still exists here.
    m_entry = nullptr;
    if (m_module.isLoaded()) {
        m_module.unload();
    }
}

// A non-empty environment variable wins without a check that the file exists; loadModule reports a
// wrong path. Otherwise the ".." is folded away: a host in /build/host looks for
// /build/src/entry/libpga_alimentatie.so.
QString TDemoHost::ModulePath() {
    const QString overridden = qEnvironmentVariable("VAQ_PGA_MODULE");
    if (!overridden.isEmpty()) {
        return overridden;
    }
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QLatin1String("/../src/entry/libpga_alimentatie.so"));
}

bool TDemoHost::eventFilter(QObject* watched, QEvent* event) {
    // Enter on the list calls the module for the selected taxpayer. The list itself would only report an
    // activation, which some styles also give for a single click.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
            callModule();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TDemoHost::Refresh() {
    const std::optional<int> selected = selectedTaxpayer();
    const int column = m_list->currentColumn();
    const int scrolledTo = m_list->verticalScrollBar()->value();
    m_list->setRowCount(0);
    int total = 0;
    QString error;
    const bool opened = withHostConnection(m_alias, error, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        const bool ok =
            query.prepare(QStringLiteral(
                "SELECT b.ID, b.CORRESP_NAAM, b.FISCAAL_PARTNER, bt.PGA_ALIMENTATIE, pt.PGA_ALIMENTATIE "
                "FROM Belplichtige b "
                "LEFT JOIN B_Totalen bt ON bt.ID = b.ID "
                "LEFT JOIN P_Totalen pt ON pt.ID = b.ID "
                "ORDER BY b.ID LIMIT ?")) &&
            (query.addBindValue(kShownTaxpayers), query.exec());
        if (!ok) {
            error = query.lastError().text();
            return;
        }
        while (query.next()) {
            const int row = m_list->rowCount();
            m_list->insertRow(row);
            auto* id = cell(query.value(0).toString(), Qt::AlignRight | Qt::AlignVCenter);
            id->setData(Qt::UserRole, query.value(0).toInt());
            m_list->setItem(row, IdColumn, id);
            m_list->setItem(row, NameColumn, cell(query.value(1).toString()));
            const QString partner = query.value(2).toString();
            m_list->setItem(row, PartnerColumn,
                            cell(partner == QLatin1String("J")   ? QStringLiteral("ja")
                                 : partner == QLatin1String("N") ? QStringLiteral("nee")
                                                                 : QStringLiteral("-")));
            m_list->setItem(row, OwnColumn,
                            cell(amountText(query.value(3)), Qt::AlignRight | Qt::AlignVCenter));
            m_list->setItem(row, PartnerTotalColumn,
                            cell(amountText(query.value(4)), Qt::AlignRight | Qt::AlignVCenter));
        }
        query.finish();
        QSqlQuery count(db);
        if (count.exec(QStringLiteral("SELECT COUNT(*) FROM Belplichtige")) && count.next()) {
            total = count.value(0).toInt();
        }
    });
    m_list->resizeColumnsToContents();
    m_list->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    if (!opened || !error.isEmpty()) {
        m_status->setText(QStringLiteral("De belastingplichtigen kunnen niet worden gelezen: ") + error);
        return;
    }
    if (total > m_list->rowCount()) {
        m_status->setText(QStringLiteral("De eerste %1 van %2 belastingplichtigen worden getoond.")
                              .arg(m_list->rowCount())
                              .arg(total));
    }
    if (selected) {
        for (int row = 0; row < m_list->rowCount(); ++row) {
            if (m_list->item(row, IdColumn)->data(Qt::UserRole).toInt() == *selected) {
                m_list->setCurrentCell(row, std::max(column, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                break;
            }
        }
    }
    // The rows are read anew; the list still shows the part it showed.
    m_list->verticalScrollBar()->setValue(scrolledTo);
}

// Selecting a row selects all its cells, so the loop picks out the one that carries the ID instead
// of relying on their order.
std::optional<int> TDemoHost::selectedTaxpayer() const {
    const QList<QTableWidgetItem*> items = m_list->selectedItems();
    for (const QTableWidgetItem* item : items) {
        if (item->column() == IdColumn) {
            return item->data(Qt::UserRole).toInt();
        }
    }
    return std::nullopt;
}

// A non-null m_entry is the sign that loading succeeded. Each failure leaves it null, so the next
// click tries again and asks ModulePath afresh.
bool TDemoHost::loadModule() {
    if (m_entry != nullptr) {
        return true;
    }
    const QString path = ModulePath();
    m_module.setFileName(path);
    if (!m_module.load()) {
        QMessageBox::critical(
            this, hostTitle(),
            QStringLiteral("De module \"Alimentatie enz.\" kan niet worden geladen.\n\n%1\n\n%2")
                .arg(QDir::toNativeSeparators(path), m_module.errorString()));
        return false;
    }
    // resolve looks up the plain exported name and returns an untyped address, so the cast is
    // right only while the library's function matches TGetPga_Alimentatie.
    m_entry = reinterpret_cast<TGetPga_Alimentatie>(m_module.resolve("GetPga_Alimentatie"));
    if (m_entry == nullptr) {
        QMessageBox::critical(this, hostTitle(),
                              QStringLiteral("De module %1 bevat de functie GetPga_Alimentatie niet.\n\n%2")
                                  .arg(QDir::toNativeSeparators(path), m_module.errorString()));
        m_module.unload();
        return false;
    }
    return true;
}

void TDemoHost::callModule() {
    const std::optional<int> id = selectedTaxpayer();
    if (!id) {
        QMessageBox::information(this, hostTitle(), QStringLiteral("Kies eerst een belastingplichtige."));
        return;
    }
    if (!loadModule()) {
        return;
    }
    const QRect frame = frameGeometry();
    // The module hides this window for the call and shows it again; a window manager may place a window
    // shown again anew. The host comes back where and as large as it was, with the focus it had.
    const QRect placed = geometry();
    const QPointer<QWidget> focused = focusWidget();
    const TPgaPlacement placement{frame.left(), frame.top(), frame.width(), frame.height()};
    qint32 declarant = 0;
    m_status->setText(QStringLiteral("Alimentatie enz. voor belastingplichtige %1 ...").arg(*id));
    m_entry(0, *id, TPgaWindowHandle(winId()), placement, &declarant);
    if (geometry() != placed) {
        setGeometry(placed);
    }
    Refresh();
    showTaxpayerTotals(*id, declarant);
    if (isVisible()) {
        activateWindow();
        if (focused) {
            focused->setFocus(Qt::OtherFocusReason);
        }
    }
}

void TDemoHost::showTaxpayerTotals(int id, qint32 declarant) {
    for (int row = 0; row < m_list->rowCount(); ++row) {
        if (m_list->item(row, IdColumn)->data(Qt::UserRole).toInt() == id) {
            m_status->setText(
                QStringLiteral("Belastingplichtige %1 (%2): aftrek belastingplichtige %3, aftrek partner "
                               "%4; aangever %5.")
                    .arg(id)
                    .arg(m_list->item(row, NameColumn)->text(), m_list->item(row, OwnColumn)->text(),
                         m_list->item(row, PartnerTotalColumn)->text())
                    .arg(declarant));
            return;
        }
    }
    // Reached when the taxpayer was deleted, lies beyond the row limit or the list could not be
    // read.
    m_status->setText(QStringLiteral("Belastingplichtige %1 staat niet (meer) in de lijst; aangever %2.")
                          .arg(id)
                          .arg(declarant));
}
