// The module's own short help, shown where the suite's help file is not there.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

// A small help window over the deduction window: one topic per page of the window and per calculator,
// each a page of the module's resources ("aandeel.html"), with an anchor for a field that has a paragraph
// of its own ("aandeel.html#postcode"). It is not modal, so the user can keep it open beside the window
// and read on while typing; F1 again shows the topic of the new place in the same window.
class THelpWindow : public QDialog {
    Q_OBJECT

public:
    explicit THelpWindow(QWidget* parent);

    // Shows the topic, scrolled to its anchor, and brings the window to the front. False, with nothing
    // shown, when the module has no such topic.
    bool ShowTopic(const QString& topic);
    // The topic shown, with its anchor.
    QString Topic() const;

    // Whether the module's help has a page of that name (the anchor left aside).
    static bool HasTopic(const QString& topic);

private:
    QTextBrowser* m_text;
};
