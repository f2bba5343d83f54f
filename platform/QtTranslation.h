#pragma once
// Qt's own texts (the buttons of message boxes, the folder dialog, context menus) in Russian,
// for every program of the package: their own texts are Russian, whatever the system's language.

class QCoreApplication;

namespace platform {

// Loads Qt's Russian translation of its base (qtbase_ru from Qt's translations folder) into
// app. Returns false, and leaves Qt's English texts, when that file is missing or unreadable.
bool installQtRussian(QCoreApplication& app);

} // namespace platform
