// Qt's own German texts for the dialogs it draws (file, print, message boxes): the program speaks
// German, whatever the desktop's language.
#pragma once

class QCoreApplication;

// Installs qtbase_de from Qt's translation folder into the application. False, and a line on
// standard error, when it is not there (Debian: qt6-translations-l10n); Qt's dialogs stay English.
bool installQtTranslations(QCoreApplication& application);
