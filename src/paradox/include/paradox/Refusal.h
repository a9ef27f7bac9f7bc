#pragma once

#include "platform/sys/Exception.h"

// Why the tool will not go on: a file, field or table that is not what it should be, said in words for
// the user that name the file (or table) and the field. Nothing has been changed when it is raised.
class ERefusal : public Exception {
public:
    using Exception::Exception;
};
