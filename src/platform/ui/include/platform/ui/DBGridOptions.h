#pragma once

#include <QFlags>

// What a TDBGrid offers.
enum class TDBGridOption {
    Editing = 0x001,             // cells can be edited
    AlwaysShowEditor = 0x002,    // the cell editor stays open while the grid has the focus
    Titles = 0x004,              // a title row
    Indicator = 0x008,           // the record indicator column
    ColumnResize = 0x010,        // the user may resize columns
    ColLines = 0x020,            // lines between columns
    RowLines = 0x040,            // lines between rows
    Tabs = 0x080,                // Tab and Shift+Tab move between cells
    RowSelect = 0x100,           // the whole current row shows as selected
    AlwaysShowSelection = 0x200, // the selection shows without the focus
    ConfirmDelete = 0x400,       // Ctrl+Delete asks before deleting a row
    CancelOnExit = 0x800,        // leaving the grid cancels a new row that was not changed
};
Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridOptions)

// How a data cell is being drawn.
enum class TGridDrawStateFlag {
    Selected = 0x1,   // the current cell (or row, with RowSelect) shown as selected
    Focused = 0x2,    // the current cell while the grid itself (not its editor) has the focus
    Fixed = 0x4,      // a title or indicator cell
    CurrentRow = 0x8, // the cell lies in the row of the dataset's current record
};
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)
