#include "data/CallContext.h"

TCallContext CallContext;
