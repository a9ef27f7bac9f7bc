#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <algorithm>

namespace {

// The box sizes itself to its text and buttons only; the window manager then cuts a longer title short.
// A spacer as wide as the title, with room for the title bar's icon and buttons, keeps the box from
// becoming narrower than that.
void makeRoomForTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr || box.windowTitle().isEmpty()) {
        return;
    }
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const int barHeight = std::max(box.style()->pixelMetric(QStyle::PM_TitleBarHeight), metrics.height() + 8);
    // An icon on the left, three buttons on the right.
    const int wide = metrics.horizontalAdvance(box.windowTitle()) + 4 * barHeight;
    grid->addItem(new QSpacerItem(wide, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

class RealMessageBoxes final : public MessageBoxSeam {
public:
    TMsgResult Show(TMsgKind kind, const QString& caption, const QString& text) override {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(caption);
        box.setText(text);
        switch (kind) {
        case TMsgKind::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case TMsgKind::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case TMsgKind::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case TMsgKind::Plain:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case TMsgKind::Confirmation:
        case TMsgKind::Question:
            box.setIcon(QMessageBox::Question);
            break;
        }
        if (kind == TMsgKind::Confirmation) {
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
        } else if (kind == TMsgKind::Question) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
            box.button(QMessageBox::No)->setText(QStringLiteral("Nee"));
            box.setDefaultButton(QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
            makeRoomForTitle(box);
            return box.exec() == QMessageBox::Yes ? TMsgResult::Ok : TMsgResult::Cancel;
        } else {
            box.setStandardButtons(QMessageBox::Ok);
        }
        makeRoomForTitle(box);
        return box.exec() == QMessageBox::Ok ? TMsgResult::Ok : TMsgResult::Cancel;
    }

    void Beep() override { QApplication::beep(); }
};

// A function-local static, so the real boxes are created at first use.
std::unique_ptr<MessageBoxSeam>& installed() {
    static std::unique_ptr<MessageBoxSeam> seam = std::make_unique<RealMessageBoxes>();
    return seam;
}

// The error last reported in the current user action, until the program is back in its event loop.
QString lastErrorThisAction;

// Counted in Beep() outside the seam, so replacing the seam does not reset it.
int beeps = 0;

} // namespace

TMsgResult ShowMessageBox(TMsgKind kind, const QString& text, const QString& caption) {
    const QString title = caption.isEmpty() ? QApplication::applicationName() : caption;
    if (kind != TMsgKind::Error) {
        return installed()->Show(kind, title, text);
    }
    // One failure, one box: a step that tries again what just failed in the same action (a page change
    // posting the line that leaving the grid could not post) does not repeat the same message.
    const QString key = title + QChar(0) + text;
    // A held-back error answers Ok, the same as a box with a single OK button.
    if (key == lastErrorThisAction) {
        return TMsgResult::Ok;
    }
    const TMsgResult result = installed()->Show(kind, title, text);
    // Started only after Show() returns, since a modal box runs its own event loop and would fire
    // the timer too early. A non-empty key means a clearing timer was already started, so a
    // second, different error in the same action starts none.
    if (lastErrorThisAction.isEmpty() && QCoreApplication::instance() != nullptr) {
        QTimer::singleShot(0, QCoreApplication::instance(), [] { lastErrorThisAction.clear(); });
    }
    lastErrorThisAction = key;
    return result;
}

void Beep() {
    ++beeps;
    installed()->Beep();
}

int BeepCount() {
    return beeps;
}

std::unique_ptr<MessageBoxSeam> SetMessageBoxSeam(std::unique_ptr<MessageBoxSeam> seam) {
    // A new seam must receive its first error even if the previous one has just shown the same
    // text.
    lastErrorThisAction.clear();
    std::unique_ptr<MessageBoxSeam> previous = std::move(installed());
    // Moving the old seam out left the slot null, so it is filled again before anyone can call
    // through it.
    installed() = seam ? std::move(seam) : std::make_unique<RealMessageBoxes>();
    return previous;
}
