#pragma once

#include "pga_alimentatie.h"

#include <QLibrary>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;
struct TAliasInfo;

// The demo host's main window: the taxpayers of the alias's database with their final totals, and the
// button "Alimentatie enz." that calls the deduction module for the selected one. Enter or Return on the
// list, a double-click on a taxpayer and the button's mnemonic Alt+A call it as well. After a call the
// host is where it was, at its size, with the same taxpayer selected and the focus where it was.
class TDemoHost : public QWidget {
    Q_OBJECT

public:
    TDemoHost(const TAliasInfo& alias, const QString& databaseNote, QWidget* parent = nullptr);
    ~TDemoHost() override;

    // Reads the taxpayers afresh through a connection that is closed again before it returns, so the
    // host holds nothing of the database while the module works on it. Keeps the selected taxpayer.
    void Refresh();
    // Where the module is looked for: $VAQ_PGA_MODULE, else ../src/entry/libpga_alimentatie.so from the
    // host's own folder in the build tree.
    static QString ModulePath();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void callModule();
    bool loadModule();
    std::optional<int> selectedTaxpayer() const;
    void showTaxpayerTotals(int id, qint32 declarant);

    const TAliasInfo& m_alias;
    QTableWidget* m_list = nullptr;
    QPushButton* m_button = nullptr;
    QLabel* m_status = nullptr;
    QLibrary m_module;
    TGetPga_Alimentatie m_entry = nullptr;
};
