#pragma once

#include <memory>

class QCoreApplication;
class QTranslator;

// Qt's own texts — the buttons, labels and questions of its print, file and message dialogs — in Dutch,
// as the suite speaks, from the Qt translations the system has. Installs them on `application` and
// returns the translator, which must live as long as they are to be used; null where the system has no
// Dutch translations of Qt (its dialogs then stay in English). Meant for whoever made the application
// object: its language is its maker's choice.
std::unique_ptr<QTranslator> InstallDutchQtTexts(QCoreApplication& application);
