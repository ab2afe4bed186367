/*
 * Finds, remembers and installs the translations of the program's texts. File names carry the
 * language codes: availableLanguages() cuts them out, savedLanguage() accepts only a code from
 * that list, and install() puts the name together again to load it. Saving a language does not
 * switch to it; that takes a call of install(), which keeps its translators and code in one static
 * state that current() reads.
 */
#include "core/Translation.h"

#include "BuildSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>
#include <memory>

namespace Translation {

namespace {

const QString kLanguageKey = QStringLiteral("Language");

QString programFile(const QString& code) {
    return QStringLiteral("morvane_%1.qm").arg(code);
}

bool holdsTranslations(const QString& path) {
    return !QDir(path).entryList({QStringLiteral("morvane_*.qm")}, QDir::Files).isEmpty();
}

// Owns the translators, because the application only keeps pointers to them: they must live as
// long as they are installed.
struct Installed {
    std::unique_ptr<QTranslator> program;
    std::unique_ptr<QTranslator> qt;
    QString code = SourceLanguage;
};

Installed& installed() {
    static Installed state;
    return state;
}

void removeTranslators() {
    Installed& state = installed();
    for (std::unique_ptr<QTranslator>* translator : {&state.program, &state.qt}) {
        // A null pointer is normal here: before the first install(), after English, or when Qt had
        // no translation for the language.
        if (*translator)
            QCoreApplication::removeTranslator(translator->get());
        translator->reset();
    }
    state.code = SourceLanguage;
}

} // namespace

QString folder() {
    QString besideProgram =
        QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
    if (holdsTranslations(besideProgram))
        return besideProgram;
    // Returned without a look inside. cleanPath() folds the steps up, so /x/bin/../share becomes
    // /x/share.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QString::fromUtf8(BuildSettings::TranslationsFromProgram));
}

QString settingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/morvane/settings.ini");
}

QStringList availableLanguages(const QString& translationsFolder) {
    QStringList codes{SourceLanguage};
    const QStringList files =
        QDir(translationsFolder)
            .entryList({QStringLiteral("morvane_*.qm")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        // Drops the 8 characters of "morvane_" and the 3 of ".qm": "morvane_de.qm" has 13, which
        // leaves 2, "de".
        const QString code = file.mid(8, file.size() - 8 - 3);
        // Skips "morvane_.qm", which has no code, and "morvane_en.qm", as English already leads
        // the list.
        if (!code.isEmpty() && !codes.contains(code))
            codes.append(code);
    }
    return codes;
}

QString nativeName(const QString& code) {
    // The language itself, not one country's form of it ("American English").
    if (code == SourceLanguage)
        return QStringLiteral("English");
    const QString name = QLocale(code).nativeLanguageName();
    if (name.isEmpty())
        return code;
    // "deutsch" in some locales' data; a menu item starts with a capital.
    return name.left(1).toUpper() + name.mid(1);
}

QString savedLanguage(const QString& settingsFile, const QString& translationsFolder) {
    const QSettings settings(settingsFile, QSettings::IniFormat);
    QString code = settings.value(kLanguageKey).toString();
    // A missing key gives an empty string, which the list never holds, so it ends as English too.
    if (availableLanguages(translationsFolder).contains(code))
        return code;
    return SourceLanguage;
}

bool saveLanguage(const QString& settingsFile, const QString& code) {
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.setValue(kLanguageKey, code);
    // setValue() only changes the settings in memory; sync() writes them now, so that status() can
    // tell how it went.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool install(const QString& code, const QString& translationsFolder) {
    // Done before loading, so a failed load leaves English rather than the previous language.
    removeTranslators();
    if (code == SourceLanguage)
        return true;
    auto program = std::make_unique<QTranslator>();
    if (!program->load(programFile(code), translationsFolder))
        return false;
    Installed& state = installed();
    QCoreApplication::installTranslator(program.get());
    state.program = std::move(program);
    // Qt's own texts: the buttons of message boxes, the file dialog, the context menus.
    auto qt = std::make_unique<QTranslator>();
    // Optional: without this file Qt's own texts stay untranslated and the call still succeeds.
    if (qt->load(QStringLiteral("qtbase_%1").arg(code),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        state.qt = std::move(qt);
    }
    state.code = code;
    return true;
}

QString current() {
    return installed().code;
}

} // namespace Translation
