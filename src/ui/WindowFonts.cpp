#include "ui/WindowFonts.h"

#include "platform/sys/ApplicationBound.h"

#include <QWidget>
#include <array>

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
    // A is the one regular weight; B shares its 11 pixels and differs by being bold.
    f.setBold(font != WindowFont::A);
    return f;
}

} // namespace

// The six fonts are made once and shared by every control of every window, while the application object
// lives.
QFont MakeFont(WindowFont font) {
    using Fonts = std::array<QFont, 6>;
    const Fonts& fonts = ApplicationBound<Fonts>::Instance().Get([] {
        Fonts made;
        for (int i = 0; i < 6; ++i) {
            made[size_t(i)] = designFont(WindowFont(i));
        }
        return made;
    });
    return fonts[size_t(font)];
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

namespace {

// A palette that sets the text colours of a font and nothing else.
QPalette textColours(const QPalette& from, const QColor& colour) {
    QPalette p = from;
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    return p;
}

} // namespace

void ApplyFont(QWidget* control, WindowFont font) {
    control->setFont(MakeFont(font));
    const QColor colour = FontColor(font);
    if (!colour.isValid()) {
        return;
    }
    if (control->palette().resolveMask() != 0) {
        // Colours of its own the control keeps.
        control->setPalette(textColours(control->palette(), colour));
        return;
    }
    // A control with no colours of its own takes the others from its parent whatever palette it is
    // given: one palette per font, made once like the fonts, serves them all.
    constexpr int kFonts = int(WindowFont::F) + 1;
    using Palettes = std::array<QPalette, kFonts>;
    const Palettes& palettes = ApplicationBound<Palettes>::Instance().Get([] {
        Palettes made;
        for (int i = 0; i < kFonts; ++i) {
            const QColor text = FontColor(WindowFont(i));
            if (text.isValid()) {
                made[size_t(i)] = textColours(QPalette(), text);
            }
        }
        return made;
    });
    control->setPalette(palettes[size_t(font)]);
}

void RegisterFontSubstitutions() {
    // The static's initialiser runs on the first call; later calls find it done and insert
    // nothing.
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
