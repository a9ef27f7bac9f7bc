#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtTest>

// For the small host programs: waits for the module's window to have the focus, then closes it with F12
// as a user would. ClosedWithF12() tells afterwards whether it did.
inline bool& ClosedWithF12() {
    static bool closed = false;
    return closed;
}

inline void CloseModuleWindowWithF12() {
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* focus = QApplication::focusWidget();
    if (modal != nullptr && modal->objectName() == QLatin1String("Frm_Hoofd") && focus != nullptr &&
        modal->isAncestorOf(focus)) {
        ClosedWithF12() = true;
        QTest::keyClick(focus, Qt::Key_F12);
        return;
    }
    QTimer::singleShot(10, CloseModuleWindowWithF12);
}
