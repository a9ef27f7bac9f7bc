#pragma once

// Puts the module's own format settings on the fixed Dutch conventions, whatever the user's locale: short
// date "dd-mm-yy", long date "dd-mm-yyyy", decimal comma, thousands point, date separator "-", time
// separator ":", currency symbol the euro sign. Only the module's settings change; Qt's default locale and
// the host's formatting are left alone.
void ApplyRegionalSettings();
