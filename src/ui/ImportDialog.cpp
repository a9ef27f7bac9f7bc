#include "ui/ImportDialog.h"

#include "platform/sys/FormatSettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTransferRole = Qt::UserRole;

QString amountText(Currency amount) {
    return FormatFloat(QStringLiteral("#,0.00"), amount.ToExtended());
}

// The counter-party with what went to it in the statement, so that the sum can be checked at a glance.
QString counterpartyCaption(const BankCounterparty& counterparty) {
    QString who = counterparty.Name;
    if (who.isEmpty()) {
        who = counterparty.Account.isEmpty() ? QStringLiteral("(zonder naam en rekening)")
                                             : counterparty.Account;
    } else if (!counterparty.Account.isEmpty()) {
        who = QStringLiteral("%1 (%2)").arg(counterparty.Name, counterparty.Account);
    }
    Currency sum;
    for (const BankTransfer& transfer : counterparty.Transfers) {
        sum = sum + transfer.Amount;
    }
    const qsizetype count = counterparty.Transfers.size();
    return QStringLiteral("%1: %2 %3, samen %4")
        .arg(who)
        .arg(count)
        .arg(count == 1 ? QStringLiteral("afschrijving") : QStringLiteral("afschrijvingen"), amountText(sum));
}

} // namespace

ImportDialog::ImportDialog(const QList<BankCounterparty>& counterparties, const QStringList& categories,
                           const std::function<bool(const BankTransfer&)>& present, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(QStringLiteral("Betalingen importeren"));

    auto* intro =
        new QLabel(QStringLiteral("Kies de afschrijvingen die als betaling worden opgenomen:"), this);

    Transfers = new QTreeWidget(this);
    Transfers->setObjectName(QStringLiteral("Transfers"));
    Transfers->setColumnCount(3);
    Transfers->setHeaderLabels(
        {QStringLiteral("Datum"), QStringLiteral("Bedrag"), QStringLiteral("Omschrijving")});
    Transfers->setAllColumnsShowFocus(true);
    Transfers->setUniformRowHeights(true);
    Transfers->header()->setStretchLastSection(true);
    intro->setBuddy(Transfers);

    const TFormatSettings& settings = FormatSettings();
    for (const BankCounterparty& counterparty : counterparties) {
        auto* group = new QTreeWidgetItem(Transfers);
        group->setText(0, counterpartyCaption(counterparty));
        // The group's box follows its transfers' boxes and sets them all.
        group->setFlags(group->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        group->setCheckState(0, Qt::Unchecked);
        group->setFirstColumnSpanned(true);
        for (const BankTransfer& transfer : counterparty.Transfers) {
            auto* item = new QTreeWidgetItem(group);
            item->setText(0, FormatDate(settings.LongDateFormat, transfer.Date));
            item->setText(1, amountText(transfer.Amount));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            if (present && present(transfer)) {
                // Without a check box, so that choosing the group leaves it out: a statement read again
                // adds no line twice.
                item->setText(2, QStringLiteral("%1 (al ingelezen)").arg(transfer.Description).trimmed());
                item->setFlags(item->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
                continue;
            }
            item->setText(2, transfer.Description);
            item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
            item->setCheckState(0, Qt::Unchecked);
            item->setData(0, kTransferRole, int(m_transfers.size()));
            m_transfers << transfer;
        }
    }
    Transfers->expandAll();
    Transfers->resizeColumnToContents(0);
    Transfers->resizeColumnToContents(1);
    if (Transfers->topLevelItemCount() > 0) {
        Transfers->setCurrentItem(Transfers->topLevelItem(0));
    }

    auto* categoryLabel = new QLabel(QStringLiteral("Categorie"), this);
    Category = new QComboBox(this);
    Category->setObjectName(QStringLiteral("Category"));
    Category->addItems(categories);
    categoryLabel->setBuddy(Category);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    Buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuleren"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(categoryLabel);
    categoryRow->addWidget(Category, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(Transfers, 1);
    layout->addLayout(categoryRow);
    layout->addWidget(Buttons);
    resize(640, 420);
    Transfers->setFocus();
}

ImportDialog::~ImportDialog() = default;

QList<BankTransfer> ImportDialog::ChosenTransfers() const {
    QList<BankTransfer> chosen;
    for (int g = 0; g < Transfers->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = Transfers->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            const QTreeWidgetItem* item = group->child(i);
            if (item->data(0, Qt::CheckStateRole).isValid() && item->checkState(0) == Qt::Checked) {
                chosen << m_transfers.at(item->data(0, kTransferRole).toInt());
            }
        }
    }
    return chosen;
}

int ImportDialog::ChosenCategory() const {
    return Category->currentIndex() + 1;
}
