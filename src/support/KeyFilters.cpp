#include "support/KeyFilters.h"

namespace {

constexpr char16_t Backspace = 8;

bool isNumberKey(char16_t c) {
    return c == Backspace || c == u'%' || c == u'\'' || c == u'-' || (c >= u'0' && c <= u'9');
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
