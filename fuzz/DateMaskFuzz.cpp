// Dates and the date-of-birth edit mask: any typed sequence keeps the display text at the mask's length,
// and a complete date the mask gives back is either a real date or refused.
#include "FuzzInput.h"
#include "platform/sys/FormatSettings.h"
#include "platform/ui/EditMask.h"

#include <QDate>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = FuzzText(data, size);
    QDate date;
    if (TryParseDate(text, date) && !date.isValid()) {
        std::abort();
    }

    static const TEditMask mask(QStringLiteral("!90/90/0000;1;_"));
    QString display = mask.EmptyText();
    int position = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\b')) {
            const int from = mask.PreviousInput(position);
            if (from >= 0) {
                mask.Clear(display, from, from + 1);
                position = from;
            }
        } else if (const int next = mask.Type(display, position, c); next >= 0) {
            position = next; // a refused character (-1) leaves the caret where it was
        }
        if (display.size() != mask.Length() || position < 0 || position > mask.Length()) {
            std::abort();
        }
    }
    const QString saved = mask.Text(display);
    if (mask.IsComplete(display) && TryParseDate(saved.trimmed(), date) && !date.isValid()) {
        std::abort();
    }
    // A free-form mask text must not break the mask itself either.
    const TEditMask any(text.left(64));
    QString anyDisplay = any.EmptyText();
    int at = 0;
    for (const QChar c : text.left(64)) {
        if (const int next = any.Type(anyDisplay, at, c); next >= 0) {
            at = next;
        }
        if (anyDisplay.size() != any.Length()) {
            std::abort();
        }
    }
    (void)any.Text(anyDisplay);
    return 0;
}
