#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <vector>

// The median of a bench's measures: the middle one, or the mean of the two middle ones; a value-initialised
// Value for none.
template <typename Value> Value Median(std::vector<Value> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n == 0) {
        return Value();
    }
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The alias file's group that points the module's alias at the SQLite database VAQ09.sqlite in `folder`.
inline QByteArray FileAlias(const QString& folder) {
    return "[VAQ09]\nDriver=QSQLITE\nPath=\"" + QFile::encodeName(folder) + "\"\nDatabase=VAQ09.sqlite\n";
}
