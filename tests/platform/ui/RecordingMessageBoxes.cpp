/*
 * Installs a seam that turns message boxes and beeps into entries in shared state instead of
 * showing them, and puts the previous seam back on destruction.
 */
#include "RecordingMessageBoxes.h"

namespace {

class Seam final : public MessageBoxSeam {
public:
    using Box = RecordingMessageBoxes::Box;
    explicit Seam(std::function<void(const Box&)> onBox, std::function<void()> onBeep)
        : m_onBox(std::move(onBox)), m_onBeep(std::move(onBeep)) {}
    TMsgResult Show(TMsgKind kind, const QString& /*caption*/, const QString& text) override {
        m_onBox({kind, text});
        // Each box is answered with Ok at once, so a test never waits for a click.
        return TMsgResult::Ok;
    }
    void Beep() override { m_onBeep(); }

private:
    std::function<void(const Box&)> m_onBox;
    std::function<void()> m_onBeep;
};

} // namespace

RecordingMessageBoxes::RecordingMessageBoxes() {
    // The seam holds only a weak reference, so a call that arrives after the state is gone does
    // nothing.
    std::weak_ptr<State> state = m_state;
    m_previous = SetMessageBoxSeam(std::make_unique<Seam>(
        [state](const Box& box) {
            if (auto s = state.lock()) {
                s->boxes.append(box);
            }
        },
        [state] {
            if (auto s = state.lock()) {
                ++s->beeps;
            }
        }));
}

RecordingMessageBoxes::~RecordingMessageBoxes() {
    SetMessageBoxSeam(std::move(m_previous));
}
