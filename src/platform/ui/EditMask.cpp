#include "platform/ui/EditMask.h"

#include "platform/sys/FormatSettings.h"

TEditMask::TEditMask(const QString& mask) {
    // The mask part ends at the first ';' that is not escaped.
    int end = 0;
    while (end < mask.size() && mask.at(end) != QLatin1Char(';')) {
        // Stepping by two keeps an escaped ';' in the body. A backslash at the very end moves end
        // one past the size, which left() and the comparison below both tolerate.
        end += mask.at(end) == QLatin1Char('\\') ? 2 : 1;
    }
    const QString body = mask.left(end);
    if (end < mask.size()) {
        const QString rest = mask.mid(end + 1);
        const int next = int(rest.indexOf(QLatin1Char(';')));
        const QString save = next < 0 ? rest : rest.left(next);
        // Only "0" turns the saving of literals off; an empty or different second part turns it
        // on. For "00/00;1;_" the rest is "1;_", so literals are saved and the blank is '_'.
        m_saveLiterals = save.trimmed() != QLatin1String("0");
        if (next >= 0 && next + 1 < rest.size()) {
            m_blank = rest.at(next + 1);
        }
    }

    Case letterCase = Case::Keep;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        Position p;
        // Each slot takes the case in force when it is reached, so a case mark affects only the
        // slots after it. Marks use continue and take up no position.
        p.letterCase = letterCase;
        switch (c.unicode()) {
        case '!':
            m_leadingBlanks = true;
            continue;
        case '>':
            letterCase = Case::Upper;
            continue;
        case '<':
            if (i + 1 < body.size() && body.at(i + 1) == QLatin1Char('>')) {
                letterCase = Case::Keep;
                // Skips the '>' of "<>", which would otherwise be read as the start of upper case.
                ++i;
            } else {
                letterCase = Case::Lower;
            }
            continue;
        case '\\':
            if (i + 1 < body.size()) {
                // The escaped character is consumed here, so it is not interpreted as a mask
                // character on the next pass.
                p.literal = body.at(++i);
                m_positions.push_back(p);
            }
            continue;
        case '0':
            p.kind = Kind::Digit;
            p.required = true;
            break;
        case '9':
            p.kind = Kind::Digit;
            break;
        case '#':
            p.kind = Kind::DigitOrSign;
            break;
        case 'L':
            p.kind = Kind::Letter;
            p.required = true;
            break;
        case 'l':
            p.kind = Kind::Letter;
            break;
        case 'A':
            p.kind = Kind::Alphanumeric;
            p.required = true;
            break;
        case 'a':
            p.kind = Kind::Alphanumeric;
            break;
        case 'C':
            p.kind = Kind::Any;
            p.required = true;
            break;
        case 'c':
            p.kind = Kind::Any;
            break;
        case '/':
            // The separator is read once, while parsing; a later change of the format settings
            // does not reach this mask.
            p.literal = FormatSettings().DateSeparator;
            break;
        case ':':
            p.literal = FormatSettings().TimeSeparator;
            break;
        default:
            p.literal = c;
            break;
        }
        m_positions.push_back(p);
    }
}

QString TEditMask::EmptyText() const {
    QString text;
    for (const Position& p : m_positions) {
        text += p.kind == Kind::Literal ? p.literal : m_blank;
    }
    return text;
}

// False for an index outside the mask, which lets the scans and Accepts pass one unchecked.
bool TEditMask::IsInput(int position) const {
    return position >= 0 && position < Length() && m_positions[std::size_t(position)].kind != Kind::Literal;
}

// Writes out, with the slot's case applied, only when it returns true.
bool TEditMask::Accepts(int position, QChar c, QChar& out) const {
    if (!IsInput(position)) {
        return false;
    }
    const Position& p = m_positions[std::size_t(position)];
    bool ok = false;
    switch (p.kind) {
    case Kind::Digit:
        // Just the ASCII digits pass, while isLetter and isLetterOrNumber below take characters of
        // other scripts too.
        ok = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        break;
    case Kind::DigitOrSign:
        ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
             c == QLatin1Char('-');
        break;
    case Kind::Letter:
        ok = c.isLetter();
        break;
    case Kind::Alphanumeric:
        ok = c.isLetterOrNumber();
        break;
    case Kind::Any:
        ok = c.isPrint();
        break;
    case Kind::Literal:
        break;
    }
    if (!ok) {
        return false;
    }
    out = p.letterCase == Case::Upper ? c.toUpper() : p.letterCase == Case::Lower ? c.toLower() : c;
    return true;
}

// The search includes position itself; -1 means no slot is left.
int TEditMask::NextInput(int position) const {
    for (int i = std::max(0, position); i < Length(); ++i) {
        if (IsInput(i)) {
            return i;
        }
    }
    return -1;
}

int TEditMask::PreviousInput(int position) const {
    for (int i = std::min(position, Length() - 1); i >= 0; --i) {
        if (IsInput(i)) {
            return i;
        }
    }
    return -1;
}

// Walks text and mask side by side. With "00/00", blank '_' and saved literals, "1/2" becomes
// "1_/2_", or "_1/2_" when the mask has '!'. Text beyond the mask is ignored.
QString TEditMask::Format(const QString& text) const {
    QString display = EmptyText();
    int p = 0;
    for (int i = 0; i < text.size() && p < Length();) {
        const QChar c = text.at(i);
        if (IsLiteral(p)) {
            if (c == m_positions[std::size_t(p)].literal) {
                ++i;
            }
            // The mask moves on even if the text lacks the literal, so "1234" saved without
            // literals still becomes "12/34".
            ++p;
            continue;
        }
        // A literal in the text before its group is full: the group was typed short.
        if (m_saveLiterals && c != QLatin1Char(' ')) {
            int literal = p;
            while (literal < Length() && IsInput(literal)) {
                ++literal;
            }
            if (literal < Length() && c == m_positions[std::size_t(literal)].literal) {
                alignGroup(display, literal);
                // The character is not consumed yet; the next pass matches it against the literal.
                p = literal;
                continue;
            }
        }
        QChar out;
        if (c != QLatin1Char(' ') && Accepts(p, c, out)) {
            display[p] = out;
        }
        // A space or a refused character still uses up its slot, which stays blank, so the
        // characters after it keep their places.
        ++i;
        ++p;
    }
    return display;
}

// Moves the characters of the group ending before literal to its right end, blanks first: "1_"
// becomes "_1", and "1_2" becomes "_12".
void TEditMask::alignGroup(QString& display, int literal) const {
    if (!m_leadingBlanks) {
        return;
    }
    int first = literal;
    while (first > 0 && IsInput(first - 1)) {
        --first;
    }
    QString filled;
    for (int i = first; i < literal; ++i) {
        if (display.at(i) != m_blank) {
            filled += display.at(i);
        }
    }
    const int blanks = literal - first - int(filled.size());
    for (int i = first; i < literal; ++i) {
        display[i] = i - first < blanks ? m_blank : filled.at(i - first - blanks);
    }
}

// Returns the new caret position, or -1 with the display unchanged when the character is refused.
// With "00/00", '1' at 0 gives 1, and '2' at 1 gives 3, past the '/'.
int TEditMask::Type(QString& display, int position, QChar c) const {
    if (position < 0 || position > Length()) {
        return -1;
    }
    // Typing a literal where it stands steps over it.
    if (IsLiteral(position) && position < Length() && c == m_positions[std::size_t(position)].literal) {
        return position + 1;
    }
    // The caret already stepped over this literal when the group before it filled up.
    if (position > 0 && IsLiteral(position - 1) && IsInput(position) &&
        c == m_positions[std::size_t(position - 1)].literal) {
        QChar ignored;
        // A slot that accepts the character itself takes precedence, so the character is then
        // entered as input further down.
        if (!Accepts(position, c, ignored)) {
            return position;
        }
    }
    // Typing the literal that ends the current group ends the group early.
    int literal = position;
    while (literal < Length() && IsInput(literal)) {
        ++literal;
    }
    if (literal > position && literal < Length() && c == m_positions[std::size_t(literal)].literal) {
        QChar ignored;
        if (!Accepts(position, c, ignored)) {
            alignGroup(display, literal);
            // With '/' typed at 1 in "1_/__" the caret goes to 3, and the slot left over stays
            // blank.
            return literal + 1;
        }
    }
    // From a literal the character goes into the next slot.
    const int p = NextInput(position);
    QChar out;
    if (p < 0 || !Accepts(p, c, out)) {
        return -1;
    }
    display[p] = out;
    const int next = NextInput(p + 1);
    // After the last slot the caret stands just behind it.
    return next < 0 ? p + 1 : next;
}

// Blanks the slots in [from, to), clipped to the mask; literals stay. Clearing 1 to 4 in "12/34"
// gives "1_/_4".
void TEditMask::Clear(QString& display, int from, int to) const {
    for (int i = std::max(0, from); i < std::min(to, Length()); ++i) {
        if (IsInput(i)) {
            display[i] = m_blank;
        }
    }
}

bool TEditMask::IsBlank(const QString& display) const {
    for (int i = 0; i < Length(); ++i) {
        if (IsInput(i) && i < display.size() && display.at(i) != m_blank) {
            return false;
        }
    }
    return true;
}

// Optional slots may stay blank; a required one beyond the end of a short display counts as
// missing. firstMissing may be null and is written only on failure.
bool TEditMask::IsComplete(const QString& display, int* firstMissing) const {
    for (int i = 0; i < Length(); ++i) {
        const Position& p = m_positions[std::size_t(i)];
        if (p.kind != Kind::Literal && p.required && (i >= display.size() || display.at(i) == m_blank)) {
            if (firstMissing != nullptr) {
                *firstMissing = i;
            }
            return false;
        }
    }
    return true;
}

QString TEditMask::Text(const QString& display) const {
    QString text;
    for (int i = 0; i < Length(); ++i) {
        const QChar c = i < display.size() ? display.at(i) : m_blank;
        if (IsLiteral(i)) {
            if (m_saveLiterals) {
                text += m_positions[std::size_t(i)].literal;
            }
        } else {
            // Blanks are stored as spaces, which Format reads back as empty slots: "1_/2_" gives
            // "1 /2 ", or "1 2 " without literals.
            text += c == m_blank ? QLatin1Char(' ') : c;
        }
    }
    return text;
}
