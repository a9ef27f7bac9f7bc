/*
 * Defines the one shared call context, zeroed until first written.
 */
#include "CallContext.h"

TCallContext CallContext;
