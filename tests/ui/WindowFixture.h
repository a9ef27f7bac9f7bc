#pragma once

#include "data/CallContext.h"
#include "data/DataModule.h"
#include "fixtures/Keys.h"
#include "fixtures/TestEnvironment.h"
#include "ui/Hoofd.h"

#include <QtTest>
#include <memory>

// A private demo database, the data module, and the deduction window shown for one taxpayer as a call
// shows it (the host fields of the call context are the test's to set). Create one per test function.
class WindowFixture {
public:
    explicit WindowFixture(TestEnvironment::Content content = TestEnvironment::Content::Demo,
                           TestEnvironment::Where where = TestEnvironment::DriverUnderTest())
        : m_env(std::make_unique<TestEnvironment>(content, where)) {
        TotalsCurrent = true;
        DataModule1 = new TDataModule1;
    }
    ~WindowFixture() {
        m_window.reset();
        delete DataModule1;
        DataModule1 = nullptr;
        if (m_host) {
            CallContext.HostWindow = 0;
        }
    }
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    TestEnvironment& Env() { return *m_env; }

    TFrm_Hoofd& Show(int taxpayer) {
        CallContext.BelplichtigeId = taxpayer;
        CallContext.DeclarantCode = 1;
        m_window = std::make_unique<TFrm_Hoofd>();
        m_window->show();
        if (!QTest::qWaitForWindowActive(m_window.get())) {
            qWarning("the window did not become active");
        }
        return *m_window;
    }
    TFrm_Hoofd& Window() const { return *m_window; }
    // Frees the window, as a call does when it ends; Show makes the next.
    void FreeWindow() { m_window.reset(); }

    // A host window at `geometry`, shown, and named in the call context as the host the window hides
    // and holds its place at.
    QWidget& ShowHost(const QRect& geometry) {
        m_host = std::make_unique<QWidget>();
        m_host->setGeometry(geometry);
        m_host->show();
        CallContext.HostWindow = m_host->winId();
        CallContext.HostLeft = geometry.left();
        CallContext.HostTop = geometry.top();
        return *m_host;
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<TFrm_Hoofd> m_window;
};
