#include "ui/LabelSizes.h"

#include "platform/sys/ApplicationBound.h"

#include <QFont>
#include <QHash>
#include <QLabel>
#include <QMargins>
#include <QTextDocument>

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
    // With a buddy, an '&' in the text marks a shortcut and is not shown.
    bool buddy;

    bool operator==(const LabelKey& other) const = default;
};

size_t qHash(const LabelKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.font, key.dpi, key.margin, key.indent, key.frameWidth,
                      key.alignment, key.direction, key.contents.left(), key.contents.top(),
                      key.contents.right(), key.contents.bottom(), key.minimum.width(), key.minimum.height(),
                      key.buddy);
}

// Whether the label shows nothing but its text as plain text, measured by the font alone.
bool plainText(const QLabel& label) {
    if (!label.pixmap().isNull() || !label.picture().isNull() || label.movie() != nullptr ||
        label.wordWrap()) {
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

// The module's labels are few and fixed; a stream of new texts starts over instead of growing.
constexpr qsizetype kMostHints = 1024;

// The hints measured so far; they go with the application object, whose fonts they were measured in.
QSize measuredHint(const QLabel& label, const LabelKey& key) {
    using Hints = QHash<LabelKey, QSize>;
    Hints& hints = ApplicationBound<Hints>::Instance().Get([] { return Hints(); });
    const auto it = hints.constFind(key);
    if (it != hints.constEnd()) {
        return *it;
    }
    if (hints.size() >= kMostHints) {
        hints.clear();
    }
    const QSize hint = label.sizeHint();
    hints.insert(key, hint);
    return hint;
}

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
                       label.minimumSize(),
                       label.buddy() != nullptr};
    return measuredHint(label, key);
}
