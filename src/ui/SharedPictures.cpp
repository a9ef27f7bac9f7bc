#include "SharedPictures.h"

#include "ui/ToolBarPictures.h"

#include <QCoreApplication>
#include <memory>

namespace {

struct Icons {
    QIcon Euro;
    QIcon WasteBin;
    QIcon Calculator;
    QIcon Window;
};

// Icons belong to the application object: they go with it, and the next one gets new ones.
class Holder {
public:
    ~Holder() {
        if (m_dropsAtApplicationEnd) {
            qRemovePostRoutine(&Holder::drop);
        }
    }
    static Holder& Instance() {
        static Holder holder;
        return holder;
    }
    const Icons& Get() {
        if (!m_icons) {
            m_icons = std::make_unique<Icons>(
                Icons{QIcon(ToolBarPictures::Euro()), QIcon(ToolBarPictures::WasteBin()),
                      QIcon(ToolBarPictures::Calculator()), QIcon(QStringLiteral(":/pga/Pijl"))});
            if (!m_dropsAtApplicationEnd) {
                qAddPostRoutine(&Holder::drop);
                m_dropsAtApplicationEnd = true;
            }
        }
        return *m_icons;
    }

private:
    static void drop() {
        Holder& holder = Instance();
        holder.m_dropsAtApplicationEnd = false;
        holder.m_icons.reset();
    }

    std::unique_ptr<Icons> m_icons;
    bool m_dropsAtApplicationEnd = false;
};

} // namespace

namespace SharedPictures {

QIcon Euro() {
    return Holder::Instance().Get().Euro;
}

QIcon WasteBin() {
    return Holder::Instance().Get().WasteBin;
}

QIcon Calculator() {
    return Holder::Instance().Get().Calculator;
}

QIcon WindowIcon() {
    return Holder::Instance().Get().Window;
}

} // namespace SharedPictures
