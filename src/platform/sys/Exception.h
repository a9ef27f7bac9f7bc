#pragma once

#include <QString>

#include <exception>
#include <typeinfo>

// The module's failures travel as exceptions of these kinds. Handlers that tell kinds apart compare the
// dynamic type exactly (IsExactly), so a subclass never passes for its base.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    ~Exception() override;

    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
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

// Any failure of the database layer.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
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
