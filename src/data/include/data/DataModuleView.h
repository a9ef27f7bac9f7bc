#pragma once

#include <QString>

// The few things of the deduction window that the data events reach: the payments grid's current column,
// panel 0 of two status bars and the payments page's progress bar. The window implements it; without a
// window the events simply skip these steps.
class DataModuleView {
public:
    enum class StatusBar { Alimentatie, Aandeel };

    virtual ~DataModuleView() = default;
    // Makes the payments grid's first column (the category) current.
    virtual void SelectFirstGridColumn() = 0;
    virtual void SetStatusPanel0(StatusBar bar, const QString& text) = 0;
    virtual void SetProgressMaximum(int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void StepProgress() = 0;
};
