#pragma once

#include <QString>
#include <exception>
#include <typeinfo>
#include <utility>

// The module's failures travel as exceptions of these kinds. Handlers that tell kinds apart compare the
// dynamic type exactly (IsExactly), so a subclass never passes for its base.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    ~Exception() override;

    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    // Set by the handler that has shown the user a message for this failure: whoever the error travels
    // to afterwards lets it pass without another box.
    bool Reported() const { return m_reported; }
    void SetReported() const { m_reported = true; }

private:
    QString m_message;
    QByteArray m_utf8;
    mutable bool m_reported = false;
};

// A text that does not convert to a number or a date.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A text that does not fit an edit mask.
class EDBEditError : public Exception {
public:
    using Exception::Exception;
};

// What went wrong in the database, as far as the engine can tell; the words for the user are the module's.
enum class TDbFailure {
    Other,
    Busy,           // another connection holds the lock
    ReadOnly,       // the database may only be read
    Full,           // no room left on the disk, or the file may not grow
    WriteFailed,    // the system refused to read or write the file
    Corrupt,        // the file is damaged or no database
    ChangedByOther, // the row was changed by another user since it was read
    DeletedByOther, // the row was deleted by another user since it was read
};

// Any failure of the database layer.
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(QString message, TDbFailure failure = TDbFailure::Other)
        : Exception(std::move(message)), m_failure(failure) {}

    TDbFailure Failure() const { return m_failure; }

private:
    TDbFailure m_failure;
};

// A failure reported by the database driver itself; carries the driver's text.
class EDBEngineError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// A value outside the range of its target type.
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// An integer result outside its type's range.
class EOverflow : public Exception {
public:
    using Exception::Exception;
};

// A registry value of the wrong kind.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// The silent abort: ends an action without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// Raises the silent abort.
[[noreturn]] void Abort();

template <class Kind> bool IsExactly(const std::exception& error) {
    return typeid(error) == typeid(Kind);
}
