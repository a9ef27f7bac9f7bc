#pragma once

#include <QChar>
#include <QString>
#include <vector>

// An edit mask of the old platform: "mask;save literals;blank", e.g. "!90/90/0000;1;_".
//   0 digit, required          9 digit, optional           # digit or sign, optional
//   L letter, required         l letter, optional
//   A letter or digit, req.    a letter or digit, optional
//   C any character, required  c any character, optional
//   / the date separator of FormatSettings()               : the time separator
//   > upper-case what follows  < lower-case what follows   <> neither
//   \ the next character is a literal                      any other character is a literal
//   ! optional positions left empty are held as leading blanks of their group (else trailing)
// The second part "0" keeps the literals out of the saved text ("1", the default, keeps them in); the third
// part is the character that shows an empty position ("_" by default).
//
// The mask works on a display text of fixed length with one character per position: literals stand in
// place, an empty input position shows the blank character.
class TEditMask {
public:
    TEditMask() = default;
    explicit TEditMask(const QString& mask);

    bool IsEmpty() const { return m_positions.empty(); }
    int Length() const { return int(m_positions.size()); }
    bool SaveLiterals() const { return m_saveLiterals; }
    QChar BlankChar() const { return m_blank; }

    // The display text of an empty field: "__-__-____".
    QString EmptyText() const;
    bool IsInput(int position) const;
    bool IsLiteral(int position) const { return !IsInput(position); }
    // Whether `c` may stand at input `position`; returns it in the mask's letter case through `out`.
    bool Accepts(int position, QChar c, QChar& out) const;
    // The next input position at or after / before `position`, or -1.
    int NextInput(int position) const;
    int PreviousInput(int position) const;

    // Places a stored text (as the field's edit text gives it) into the positions.
    QString Format(const QString& text) const;
    // Types `c` at `position` of `display`: fills the next input position there, or, for a literal that
    // ends the current group, moves past it (right-aligning the group under '!'). Returns the caret
    // position after the character, or -1 when the character is refused.
    int Type(QString& display, int position, QChar c) const;
    // Empties the input positions in [from, to).
    void Clear(QString& display, int from, int to) const;

    // No input position filled.
    bool IsBlank(const QString& display) const;
    // Every required position filled; otherwise `firstMissing` gets the first empty required position.
    bool IsComplete(const QString& display, int* firstMissing = nullptr) const;
    // The text to store: empty positions as blanks, literals kept or left out by SaveLiterals().
    QString Text(const QString& display) const;

private:
    enum class Kind { Literal, Digit, DigitOrSign, Letter, Alphanumeric, Any };
    enum class Case { Keep, Upper, Lower };
    struct Position {
        Kind kind = Kind::Literal;
        bool required = false;
        Case letterCase = Case::Keep;
        QChar literal;
    };

    void alignGroup(QString& display, int position) const;

    std::vector<Position> m_positions;
    bool m_leadingBlanks = false;
    bool m_saveLiterals = true;
    QChar m_blank = QLatin1Char('_');
};
