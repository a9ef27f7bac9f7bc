#include "ui/WindowFonts.h"

#include <QCoreApplication>
#include <QWidget>
#include <array>
#include <memory>

namespace {

QFont designFont(WindowFont font) {
    const bool courier = font == WindowFont::F;
    QFont f(courier ? QStringLiteral("Courier New") : QStringLiteral("MS Sans Serif"));
    switch (font) {
    case WindowFont::A:
    case WindowFont::B:
    case WindowFont::C:
        f.setPixelSize(11);
        break;
    case WindowFont::D:
        f.setPixelSize(12);
        break;
    case WindowFont::E:
    case WindowFont::F:
        f.setPixelSize(15);
        break;
    }
    f.setBold(font != WindowFont::A);
    return f;
}

// The six fonts, made once while the application object lives and shared by every control of every
// window; they go with the application object.
class SharedFonts {
public:
    ~SharedFonts() {
        if (m_dropsAtApplicationEnd) {
            qRemovePostRoutine(&SharedFonts::drop);
        }
    }
    static SharedFonts& Instance() {
        static SharedFonts fonts;
        return fonts;
    }
    const QFont& Get(WindowFont font) {
        if (!m_fonts) {
            m_fonts = std::make_unique<std::array<QFont, 6>>();
            for (int i = 0; i < 6; ++i) {
                (*m_fonts)[size_t(i)] = designFont(WindowFont(i));
            }
            if (!m_dropsAtApplicationEnd) {
                qAddPostRoutine(&SharedFonts::drop);
                m_dropsAtApplicationEnd = true;
            }
        }
        return (*m_fonts)[size_t(font)];
    }

private:
    static void drop() {
        SharedFonts& fonts = Instance();
        fonts.m_dropsAtApplicationEnd = false;
        fonts.m_fonts.reset();
    }

    std::unique_ptr<std::array<QFont, 6>> m_fonts;
    bool m_dropsAtApplicationEnd = false;
};

} // namespace

QFont MakeFont(WindowFont font) {
    return SharedFonts::Instance().Get(font);
}

QColor FontColor(WindowFont font) {
    switch (font) {
    case WindowFont::C:
    case WindowFont::E:
        return QColor(0xFF, 0xFF, 0xFF);
    case WindowFont::F:
        return QColor(0xFF, 0xFF, 0x00);
    default:
        return QColor();
    }
}

void ApplyFont(QWidget* control, WindowFont font) {
    control->setFont(MakeFont(font));
    const QColor colour = FontColor(font);
    if (colour.isValid()) {
        QPalette p = control->palette();
        p.setColor(QPalette::WindowText, colour);
        p.setColor(QPalette::Text, colour);
        p.setColor(QPalette::ButtonText, colour);
        control->setPalette(p);
    }
}

void RegisterFontSubstitutions() {
    static const bool once = [] {
        // The design sizes were made for these faces; the substitutes keep their metrics.
        const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                               QStringLiteral("DejaVu Sans")};
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), sans);
        QFont::insertSubstitutions(QStringLiteral("Courier New"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
        return true;
    }();
    Q_UNUSED(once);
}
