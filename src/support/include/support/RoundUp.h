#pragma once

#include <QtGlobal>

// Rounds away from zero to the next whole number: a whole number comes back unchanged (the test for a
// fraction is exact), any other positive value goes up, any other negative value goes down. Raises
// EOverflow when the result lies outside the signed 64-bit range (NaN and infinities included).
qint64 RoundUp(long double x);
