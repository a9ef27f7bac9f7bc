#pragma once

#include "data/BankStatement.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

class QComboBox;
class QDialogButtonBox;
class QTreeWidget;

// The preview of a statement's outgoing transfers before any becomes a payment line: a group per
// counter-party (name and account) with its transfers (date, amount, description), a check box on each
// transfer and on each group, and the category that the chosen transfers get.
class ImportDialog : public QDialog {
    Q_OBJECT

public:
    // `categories` are the five categories' texts, category 1 first. A transfer for which `present` holds
    // is already a payment line: it is shown, but cannot be chosen.
    ImportDialog(const QList<BankCounterparty>& counterparties, const QStringList& categories,
                 const std::function<bool(const BankTransfer&)>& present, QWidget* parent = nullptr);
    ~ImportDialog() override;

    // The checked transfers, group after group as shown.
    QList<BankTransfer> ChosenTransfers() const;
    // The chosen category, 1 to 5.
    int ChosenCategory() const;

    QTreeWidget* Transfers;
    QComboBox* Category;
    QDialogButtonBox* Buttons;

private:
    QList<BankTransfer> m_transfers; // each transfer item holds its place here
};
