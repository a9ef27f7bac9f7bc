// What assistive tools get of a data grid beyond the table Qt's own accessibility reads from the grid's
// model (the cells' display texts, the column titles, the current cell).
#pragma once

class TDBGrid;

// Names the grid's cell editor, from the moment the grid makes it, after the column it edits (its title),
// and keeps that name in step with the current column; the editor's description is the grid's name. The
// editor is the focused control while the user types, and would otherwise be a field without a name.
void InstallDBGridAccessibility(TDBGrid& grid);
