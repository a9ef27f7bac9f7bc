#pragma once

#include "platform/ui/MessageBox.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// Records every box and beep of the widget layer; installed for the life of the object.
class RecordingMessageBoxes {
public:
    struct Box {
        TMsgKind Kind;
        QString Text;
    };

    RecordingMessageBoxes();
    ~RecordingMessageBoxes();

    const QList<Box>& Boxes() const { return m_state->boxes; }
    int Beeps() const { return m_state->beeps; }
    void Clear() {
        m_state->boxes.clear();
        m_state->beeps = 0;
    }

private:
    struct State {
        QList<Box> boxes;
        int beeps = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::unique_ptr<MessageBoxSeam> m_previous;
};
