#include "platform/sys/Exception.h"

// Converts m_message, as the parameter is already moved from.
Exception::Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

Exception::~Exception() = default;

void Abort() {
    throw EAbort();
}
