#pragma once

#include "fixtures/MessageBoxRecorder.h"
#include "fixtures/UiTestDatabase.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"

#include <QTest>
#include <memory>

// A data grid on a form over three lines of the widget tests' Regels (CAT, OMSCHRIJVING, BEDRAG), with the
// message boxes recorded. Made but not shown, so that a test adds its own controls and handlers first and
// then calls Show().
struct LinesGrid {
    explicit LinesGrid(TDBGridOptions options) {
        Db.AddLine(QStringLiteral("1"), QStringLiteral("Huur"), 500);
        Db.AddLine(QStringLiteral("2"), QStringLiteral("Afkoop"), -250);
        Db.AddLine(QStringLiteral("3"), QStringLiteral("Pensioen"), 1200);
        Table = Db.Lines();
        Form = std::make_unique<TForm>();
        Form->SetClientSize(640, 300);
        Source = new TDataSource(Form.get(), QStringLiteral("DtSrc"));
        Source->SetDataSet(Table.get());
        Grid = new TDBGrid(Form->Client());
        Grid->setGeometry(0, 0, 627, 217);
        Grid->SetOptions(options);
        Grid->SetDataSource(Source);
        Grid->AddColumn(QStringLiteral("CAT"));
        Grid->AddColumn(QStringLiteral("OMSCHRIJVING")).SetWidth(400);
        Grid->AddColumn(QStringLiteral("BEDRAG")).SetWidth(80);
    }

    // Opens the table and shows the form, active.
    void Show() {
        Table->Open();
        Form->show();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
    }

    // Declared so that they go in the right order: the form before its table, the database after both,
    // the recorder last.
    InstalledMessageBoxRecorder Boxes;
    UiTestDatabase Db;
    std::unique_ptr<TTable> Table;
    std::unique_ptr<TForm> Form;
    TDataSource* Source = nullptr;
    TDBGrid* Grid = nullptr;
};
