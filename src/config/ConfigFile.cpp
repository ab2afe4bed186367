#include "config/ConfigFile.h"

#include "BuildSettings.h"
#include "app/AppState.h"
#include "app/CommandError.h"
#include "app/Shell.h"
#include "config/IniFile.h"

#include <QFileInfo>
#include <QList>

#include <algorithm>

namespace ConfigFile {

namespace {

const QString kFtp = QStringLiteral("FTP");
const QString kCss = QStringLiteral("CSS");
const QString kMissing = QStringLiteral("x");
const QString kNone = QStringLiteral("none");
constexpr std::int32_t kMissingStep = 4;

// The characters of a text; a surrogate pair is one character.
QList<QStringView> Characters(const QString& text) {
    QList<QStringView> characters;
    characters.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ? 2
                : 1;
        characters.append(QStringView(text).mid(i, length));
        i += length;
    }
    return characters;
}

void SwapPairs(QList<QStringView>& characters) {
    for (qsizetype i = 0; i + 1 < characters.size(); i += 2)
        characters.swapItemsAt(i, i + 1);
}

QString Join(const QList<QStringView>& characters) {
    QString text;
    for (QStringView character : characters)
        text += character;
    return text;
}

// A configuration file is a regular file; a folder of that name is no file.
bool FileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

QString DefaultPublicUrl() {
    return QStringLiteral("http://%1/?id=827").arg(QLatin1String(BuildSettings::RedirectHost));
}

QString ScramblePassword(const QString& password) {
    // Every step works on whole characters: a pair of surrogates split apart could not be
    // stored in the file's character set and would not come back.
    QList<QStringView> characters = Characters(password);
    SwapPairs(characters);
    std::reverse(characters.begin(), characters.end());
    return Join(characters);
}

QString UnscramblePassword(const QString& stored) {
    QList<QStringView> characters = Characters(stored);
    std::reverse(characters.begin(), characters.end());
    SwapPairs(characters);
    return Join(characters);
}

bool UsableAccount(const TConfig& config) {
    return config.host.size() >= 6 && config.user.size() >= 3 && config.pw.size() >= 1;
}

void ReadKeys(const IniFile& file, TConfig& config) {
    config.user = file.ReadString(kFtp, QStringLiteral("User"), kMissing);
    config.host = file.ReadString(kFtp, QStringLiteral("Host"), kMissing);
    config.subdir = file.ReadString(kFtp, QStringLiteral("Subdir"), kMissing);
    config.pw = UnscramblePassword(file.ReadString(kFtp, QStringLiteral("PW"), kMissing));
    config.tag = file.ReadString(kFtp, QStringLiteral("Tag"), kMissing);
    config.PubURL = file.ReadString(kFtp, QStringLiteral("PubURL"), DefaultPublicUrl());
    config.ImgWidthPos = file.ReadInteger(kCss, QStringLiteral("ImgWidthPos"), kMissingStep);
    config.ImgSharpPos = file.ReadInteger(kCss, QStringLiteral("ImgSharpPos"), kMissingStep);
    config.ImgFloat = file.ReadString(kCss, QStringLiteral("ImgFloat"), kNone);
    config.CSSfile = file.ReadString(kCss, QStringLiteral("CSSfile"), kNone);
}

void WriteKeys(IniFile& file, const TConfig& config) {
    file.WriteString(kFtp, QStringLiteral("User"), config.user);
    file.WriteString(kFtp, QStringLiteral("Host"), config.host);
    file.WriteString(kFtp, QStringLiteral("Subdir"), config.subdir);
    file.WriteString(kFtp, QStringLiteral("PW"), ScramblePassword(config.pw));
    file.WriteString(kFtp, QStringLiteral("Tag"), config.tag);
    file.WriteString(kFtp, QStringLiteral("PubURL"), config.PubURL);
    file.WriteInteger(kCss, QStringLiteral("ImgWidthPos"), config.ImgWidthPos);
    file.WriteInteger(kCss, QStringLiteral("ImgSharpPos"), config.ImgSharpPos);
    file.WriteString(kCss, QStringLiteral("ImgFloat"), config.ImgFloat);
    file.WriteString(kCss, QStringLiteral("CSSfile"), config.CSSfile);
}

void ReadConfig(AppState& state, Shell& shell, const QString& path) {
    if (FileExists(path)) {
        IniFile file;
        // A file that is there but cannot be read must not pass for one without keys: that
        // would replace the whole account with the defaults.
        if (!file.Load(path))
            throw CommandError(QStringLiteral("Unable to read ") + path);
        ReadKeys(file, state.Config);
    }
    const TConfig& config = state.Config;
    shell.ShowPostingDefaults(config.ImgWidthPos, config.ImgSharpPos, config.ImgFloat);
    shell.SetCaption(QStringLiteral("*** ") + config.tag);
}

void WriteConfig(AppState& state, Shell& shell, const QString& path) {
    if (!path.isEmpty()) {
        IniFile file;
        // Every line of an existing file that is not one of the ten keys is kept; an existing
        // file that cannot be read is not replaced by one that lost those lines.
        if (QFileInfo::exists(path) && !file.Load(path))
            throw CommandError(QStringLiteral("Unable to write to ") + path);
        WriteKeys(file, state.Config);
        if (!file.Save(path))
            throw CommandError(QStringLiteral("Unable to write to ") + path);
    }
    shell.SetCaption(state.Config.tag);
}

void LoadConfig(AppState& state, Shell& shell) {
    const QString path = shell.AskOpenConfigFile();
    if (path.isEmpty())
        return;
    ReadConfig(state, shell, path);
    // Only ever enables: a configuration without a usable account leaves the items as they are.
    if (UsableAccount(state.Config)) {
        shell.EnableItem(MenuItem::M12, true);
        shell.EnableItem(MenuItem::M15, true);
        shell.EnableItem(MenuItem::M16, true);
    }
}

void LoadConfigUnlessChosen(AppState& state, Shell& shell) {
    if (FileExists(shell.OpenConfigFileName()))
        return;
    try {
        LoadConfig(state, shell);
    } catch (const CommandError& error) {
        shell.Message(error.message());
    }
}

void SaveConfig(AppState& state, Shell& shell) {
    const QString path = shell.AskSaveConfigFile();
    if (path.isEmpty())
        return;
    if (FileExists(path)) {
        if (shell.ConfirmOkCancel(QStringLiteral("Overwrite existing file *") + path +
                                  QStringLiteral("* ?")))
            WriteConfig(state, shell, path);
        return;
    }
    WriteConfig(state, shell, path);
}

} // namespace ConfigFile
