#pragma once

#include <QCoreApplication>
#include <memory>

// A value that belongs to the application object, one per type: made on first use and shared while the
// application object lives, dropped when it goes (fonts, pictures and measures made in one application
// object are not valid in the next), and made anew for the next one.
template <class T> class ApplicationBound {
public:
    ~ApplicationBound() {
        if (m_dropsAtApplicationEnd) {
            qRemovePostRoutine(&ApplicationBound::drop);
        }
    }
    ApplicationBound(const ApplicationBound&) = delete;
    ApplicationBound& operator=(const ApplicationBound&) = delete;

    static ApplicationBound& Instance() {
        static ApplicationBound bound;
        return bound;
    }

    // The value, made by `make` when there is none yet.
    template <class Make> T& Get(Make make) {
        if (!m_value) {
            m_value = std::make_unique<T>(make());
            if (!m_dropsAtApplicationEnd) {
                qAddPostRoutine(&ApplicationBound::drop);
                m_dropsAtApplicationEnd = true;
            }
        }
        return *m_value;
    }

private:
    ApplicationBound() = default;

    static void drop() {
        ApplicationBound& bound = Instance();
        bound.m_dropsAtApplicationEnd = false;
        bound.m_value.reset();
    }

    std::unique_ptr<T> m_value;
    bool m_dropsAtApplicationEnd = false;
};
