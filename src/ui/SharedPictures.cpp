#include "SharedPictures.h"

#include "platform/sys/ApplicationBound.h"
#include "ui/ToolBarPictures.h"

namespace {

struct Icons {
    QIcon Euro;
    QIcon WasteBin;
    QIcon Calculator;
    QIcon Printer;
    QIcon Window;
};

const Icons& icons() {
    return ApplicationBound<Icons>::Instance().Get([] {
        return Icons{QIcon(ToolBarPictures::Euro()), QIcon(ToolBarPictures::WasteBin()),
                     QIcon(ToolBarPictures::Calculator()), QIcon(ToolBarPictures::Printer()),
                     QIcon(QStringLiteral(":/pga/Pijl"))};
    });
}

} // namespace

namespace SharedPictures {

QIcon Euro() {
    return icons().Euro;
}

QIcon WasteBin() {
    return icons().WasteBin;
}

QIcon Calculator() {
    return icons().Calculator;
}

QIcon Printer() {
    return icons().Printer;
}

QIcon WindowIcon() {
    return icons().Window;
}

} // namespace SharedPictures
