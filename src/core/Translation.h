#pragma once

#include <QString>
#include <QStringList>

// The language of the windows, messages and status texts. English is the language the texts are
// written in and the default; another comes from a translation file (morvane_<code>.qm) in the
// program's translations folder, with Qt's own translation of its dialogs (qtbase_<code>.qm).
// What the program writes into the blog's files never depends on it.
namespace Translation {

// The language the program's texts are written in.
inline const QString SourceLanguage = QStringLiteral("en");

// Where the translation files are: translations/ beside the program (the build tree, a portable
// copy) when it holds one, else the installed folder (share/morvane/translations beside bin/).
QString folder();
// The user's settings of the program (the language of the windows, the spelling language):
// settings.ini in $XDG_CONFIG_HOME/morvane (or ~/.config/morvane). Not a blog file.
QString settingsFile();

// English, then every language that folder holds a translation for, by code ("en", "de").
QStringList availableLanguages(const QString& translationsFolder);
// The language's name in itself: "English", "Deutsch".
QString nativeName(const QString& code);

// The language kept in the user's settings; English when none is kept or the one kept has no
// translation (any more).
QString savedLanguage(const QString& settingsFile, const QString& translationsFolder);
// Keeps code as the user's language. False when the settings file cannot be written.
bool saveLanguage(const QString& settingsFile, const QString& code);

// Installs the program's and Qt's translators for code into the application, replacing those of
// an earlier call; English removes them. False when the program's translation cannot be loaded
// (the texts then stay English).
bool install(const QString& code, const QString& translationsFolder);
// The language install() last set, English before.
QString current();

} // namespace Translation
