#include "ui/LabelSizes.h"

#include <QCoreApplication>
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QMargins>
#include <QTextDocument>
#include <memory>

namespace {

// Everything a plain-text label's size hint is made of.
struct LabelKey {
    QString text;
    QFont font;
    int dpi;
    int margin;
    int indent;
    int frameWidth;
    int alignment;
    int direction;
    QMargins contents;
    QSize minimum;

    bool operator==(const LabelKey& other) const = default;
};

size_t qHash(const LabelKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.font, key.dpi, key.margin, key.indent, key.frameWidth,
                      key.alignment, key.direction, key.contents.left(), key.contents.top(),
                      key.contents.right(), key.contents.bottom(), key.minimum.width(), key.minimum.height());
}

// Whether the label shows nothing but its text as plain text, measured by the font alone.
bool plainText(const QLabel& label) {
    if (!label.pixmap().isNull() || !label.picture().isNull() || label.movie() != nullptr ||
        label.buddy() != nullptr || label.wordWrap()) {
        return false;
    }
    if (label.textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) {
        return false;
    }
    switch (label.textFormat()) {
    case Qt::PlainText:
        return true;
    case Qt::AutoText:
        return !Qt::mightBeRichText(label.text());
    default:
        return false;
    }
}

// The hints measured so far; they go with the application object, whose fonts they were measured in.
class Hints {
public:
    ~Hints() {
        if (m_dropsAtApplicationEnd) {
            qRemovePostRoutine(&Hints::drop);
        }
    }
    static Hints& Instance() {
        static Hints hints;
        return hints;
    }
    QSize Get(const QLabel& label, const LabelKey& key) {
        if (!m_dropsAtApplicationEnd) {
            qAddPostRoutine(&Hints::drop);
            m_dropsAtApplicationEnd = true;
        }
        const auto it = m_hints.constFind(key);
        if (it != m_hints.constEnd()) {
            return *it;
        }
        // The module's labels are few and fixed; a stream of new texts starts over instead of growing.
        if (m_hints.size() >= kMostHints) {
            m_hints.clear();
        }
        const QSize hint = label.sizeHint();
        m_hints.insert(key, hint);
        return hint;
    }

private:
    static constexpr qsizetype kMostHints = 1024;

    static void drop() {
        Hints& hints = Instance();
        hints.m_dropsAtApplicationEnd = false;
        hints.m_hints = {};
    }

    QHash<LabelKey, QSize> m_hints;
    bool m_dropsAtApplicationEnd = false;
};

} // namespace

QSize LabelSizeHint(const QLabel& label) {
    // A style may still set the font when the label is polished, as its own hint would do first.
    label.ensurePolished();
    if (!plainText(label)) {
        return label.sizeHint();
    }
    const LabelKey key{label.text(),
                       label.font(),
                       label.logicalDpiY(),
                       label.margin(),
                       label.indent(),
                       label.frameWidth(),
                       int(label.alignment()),
                       int(label.layoutDirection()),
                       label.contentsMargins(),
                       label.minimumSize()};
    return Hints::Instance().Get(label, key);
}
