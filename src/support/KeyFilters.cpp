#include "support/KeyFilters.h"

#include "platform/sys/ControlChars.h"

namespace {

bool isNumberKey(char16_t c) {
    return c == ControlChar::Backspace || c == u'%' || c == u'\'' || c == u'-' || (c >= u'0' && c <= u'9');
}

} // namespace

void FilterNumberKey(QChar& key) {
    if (!isNumberKey(key.unicode())) {
        key = QChar(0);
    }
}

void FilterDecimalKey(QChar& key) {
    const char16_t c = key.unicode();
    if (!isNumberKey(c) && c != u',' && c != u'.') {
        key = QChar(0);
    }
}
