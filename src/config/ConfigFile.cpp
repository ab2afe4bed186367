#include "config/ConfigFile.h"

#include "BuildSettings.h"
#include "config/IniFile.h"
#include "config/PasswordKeyring.h"
#include "core/AppState.h"
#include "core/CommandError.h"
#include "core/HostName.h"
#include "core/Shell.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <memory>
#include <optional>

namespace ConfigFile {

namespace {

const QString kFtp = QStringLiteral("FTP");
const QString kCss = QStringLiteral("CSS");
const QString kArchive = QStringLiteral("Archive");
const QString kMissing = QStringLiteral("x");
const QString kNone = QStringLiteral("none");
constexpr std::int32_t kMissingStep = 4;

// The characters of a text; a surrogate pair is one character.
QList<QStringView> splitCharacters(const QString& text) {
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

void swapPairs(QList<QStringView>& characters) {
    for (qsizetype i = 0; i + 1 < characters.size(); i += 2)
        characters.swapItemsAt(i, i + 1);
}

QString join(const QList<QStringView>& characters) {
    QString text;
    for (QStringView character : characters)
        text += character;
    return text;
}

// A configuration file is a regular file; a folder of that name is no file.
bool fileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

const QString kProtocol = QStringLiteral("Protocol");
const QString kPort = QStringLiteral("Port");
const QString kTlsFingerprint = QStringLiteral("TlsFingerprint");
const QString kConnections = QStringLiteral("Connections");
const QString kPassword = QStringLiteral("PW");
// Where the password is: "keyring" for the system keyring, "file" (or no key at all) for its
// stored form under "PW".
const QString kPasswordStore = QStringLiteral("PasswordStore");
const QString kInKeyring = QStringLiteral("keyring");
const QString kInFile = QStringLiteral("file");

// The protocol names as the file holds them, in the order of SiteProtocol.
const QStringList& protocolNames() {
    static const QStringList names = {QStringLiteral("ftp"), QStringLiteral("ftps"),
                                      QStringLiteral("sftp"), QStringLiteral("ftps-implicit")};
    return names;
}

SiteProtocol readProtocol(const IniFile& file) {
    const QString value = file.readString(kFtp, kProtocol, QString()).trimmed().toLower();
    const qsizetype index = protocolNames().indexOf(value);
    return index < 0 ? SiteProtocol::Ftp : static_cast<SiteProtocol>(index);
}

// A port outside 1..65535 stands for the protocol's default.
std::int32_t readPort(const IniFile& file) {
    const std::int32_t port = file.readInteger(kFtp, kPort, 0);
    return port >= 1 && port <= 65535 ? port : 0;
}

// A number of connections outside 1..8 is taken as the nearest one it can be.
std::int32_t readConnections(const IniFile& file) {
    return std::clamp(file.readInteger(kFtp, kConnections, Configuration::DefaultConnections), 1,
                      Configuration::MaxConnections);
}

// The keys that came with FTPS and SFTP are written only when they hold something else than
// their default, or when the file has them already: a plain FTP account on port 21 keeps the
// file it always had.
void writeStringUnlessDefault(IniFile& file, const QString& key, const QString& value,
                              const QString& defaultValue) {
    if (value != defaultValue || file.hasKey(kFtp, key))
        file.writeString(kFtp, key, value);
}

} // namespace

QString protocolName(SiteProtocol protocol) {
    return protocolNames().at(static_cast<qsizetype>(protocol));
}

QString defaultPublicUrl() {
    return QStringLiteral("http://%1/?id=827").arg(QLatin1String(BuildSettings::RedirectHost));
}

QString scramblePassword(const QString& password) {
    // Every step works on whole characters: a pair of surrogates split apart could not be
    // stored in the file's character set and would not come back.
    QList<QStringView> characters = splitCharacters(password);
    swapPairs(characters);
    std::reverse(characters.begin(), characters.end());
    return join(characters);
}

QString unscramblePassword(const QString& stored) {
    QList<QStringView> characters = splitCharacters(stored);
    std::reverse(characters.begin(), characters.end());
    swapPairs(characters);
    return join(characters);
}

bool usableAccount(const Configuration& config) {
    // An SSH login may go without a password: the agent or the user's keys stand in for it.
    const bool passwordNeeded = config.protocol != SiteProtocol::Sftp;
    return isPlausibleHost(config.host) && config.user.size() >= 3 &&
           (!passwordNeeded || config.password.size() >= 1);
}

void readKeys(const IniFile& file, Configuration& config) {
    config.user = file.readString(kFtp, QStringLiteral("User"), kMissing);
    config.host = file.readString(kFtp, QStringLiteral("Host"), kMissing);
    config.directory = file.readString(kFtp, QStringLiteral("Subdir"), kMissing);
    config.passwordInKeyring =
        file.readString(kFtp, kPasswordStore, kInFile).trimmed().toLower() == kInKeyring;
    config.passwordUnknown = false;
    // A password in the keyring is fetched by readConfig; a stored form that a hand-edited file
    // may hold beside the mark counts for nothing.
    config.password = config.passwordInKeyring
                          ? QString()
                          : unscramblePassword(file.readString(kFtp, kPassword, kMissing));
    config.name = file.readString(kFtp, QStringLiteral("Tag"), kMissing);
    config.publicUrl = file.readString(kFtp, QStringLiteral("PubURL"), defaultPublicUrl());
    config.protocol = readProtocol(file);
    config.port = readPort(file);
    config.tlsFingerprint = file.readString(kFtp, kTlsFingerprint, QString());
    config.keyFile = file.readString(kFtp, QStringLiteral("KeyFile"), QString());
    config.connections = readConnections(file);
    config.widthStep = file.readInteger(kCss, QStringLiteral("ImgWidthPos"), kMissingStep);
    config.qualityStep = file.readInteger(kCss, QStringLiteral("ImgSharpPos"), kMissingStep);
    config.alignment = file.readString(kCss, QStringLiteral("ImgFloat"), kNone);
    config.styleSheet = file.readString(kCss, QStringLiteral("CSSfile"), kNone);
    config.keepArchive = file.readInteger(kCss, kArchive, 0) == 1;
}

void writeKeys(IniFile& file, const Configuration& config) {
    file.writeString(kFtp, QStringLiteral("User"), config.user);
    file.writeString(kFtp, QStringLiteral("Host"), config.host);
    file.writeString(kFtp, QStringLiteral("Subdir"), config.directory);
    if (config.passwordInKeyring)
        file.removeKey(kFtp, kPassword);
    else
        file.writeString(kFtp, kPassword, scramblePassword(config.password));
    file.writeString(kFtp, QStringLiteral("Tag"), config.name);
    file.writeString(kFtp, QStringLiteral("PubURL"), config.publicUrl);
    writeStringUnlessDefault(file, kProtocol, protocolName(config.protocol),
                             protocolName(SiteProtocol::Ftp));
    if (config.port != 0 || file.hasKey(kFtp, kPort))
        file.writeInteger(kFtp, kPort, config.port);
    writeStringUnlessDefault(file, kTlsFingerprint, config.tlsFingerprint, QString());
    writeStringUnlessDefault(file, QStringLiteral("KeyFile"), config.keyFile, QString());
    if (config.connections != Configuration::DefaultConnections || file.hasKey(kFtp, kConnections))
        file.writeInteger(kFtp, kConnections, config.connections);
    writeStringUnlessDefault(file, kPasswordStore, config.passwordInKeyring ? kInKeyring : kInFile,
                             kInFile);
    file.writeInteger(kCss, QStringLiteral("ImgWidthPos"), config.widthStep);
    file.writeInteger(kCss, QStringLiteral("ImgSharpPos"), config.qualityStep);
    file.writeString(kCss, QStringLiteral("ImgFloat"), config.alignment);
    file.writeString(kCss, QStringLiteral("CSSfile"), config.styleSheet);
    // Written only once the archive was turned on, so that other files stay as they were.
    if (config.keepArchive || file.hasKey(kCss, kArchive))
        file.writeInteger(kCss, kArchive, config.keepArchive ? 1 : 0);
}

namespace {

// What the user can do when the keyring fails in a way it does not explain, after the
// connection to it was opened anew and the call tried once more.
QString keyringAdvice() {
    return QCoreApplication::translate(
        "ConfigFile",
        "\n\nIf the keyring was just restarted, try again; if it keeps failing, restart the "
        "program, or log out and in again so that the desktop starts the keyring anew.");
}

// What the keyring answered about the password under key: the password, or a question to the
// user that tells why the keyring could not give it.
void passwordFromAnswer(const QString& key, const PasswordKeyring::Result& result,
                        const Steps& steps,
                        const std::function<void(const std::optional<QString>&)>& done) {
    QString reason;
    switch (result.outcome) {
    case PasswordKeyring::Outcome::Done:
        done(result.password);
        return;
    case PasswordKeyring::Outcome::NotFound:
        reason = QCoreApplication::translate("ConfigFile",
                                             "The system keyring holds no password for %1.")
                     .arg(key);
        break;
    case PasswordKeyring::Outcome::Locked:
        reason = QCoreApplication::translate(
                     "ConfigFile", "The system keyring is locked, so the password for %1 could not "
                                   "be read from it.")
                     .arg(key);
        break;
    case PasswordKeyring::Outcome::NoService:
        reason = QCoreApplication::translate(
                     "ConfigFile", "No system keyring is running, so the password for %1 could not "
                                   "be read from it.")
                     .arg(key);
        break;
    case PasswordKeyring::Outcome::Failed:
        reason = QCoreApplication::translate(
                     "ConfigFile", "The system keyring did not give the password for %1: %2")
                     .arg(key, result.detail) +
                 keyringAdvice();
        break;
    }
    steps.ask(DialogRequest{DialogRequest::Kind::Password, reason},
              [done](const DialogAnswer& answer) { done(answer.text); });
}

// The password of a configuration whose file says it is in the keyring, handed to done. When the
// keyring cannot give it, the user is told why and asked for it; nothing when the user cancels.
void passwordFromKeyring(const Configuration& config, const Steps& steps,
                         const std::function<void(const std::optional<QString>&)>& done) {
    const QString key = PasswordKeyring::keyFor(config);
    steps.readPassword(key, [key, steps, done](const PasswordKeyring::Result& result) {
        passwordFromAnswer(key, result, steps, done);
    });
}

// Makes the password known before a save, where it can be: the keyring that could not give it
// at the load may give it now (unlocked meanwhile). done learns whether it is known afterwards.
void learnPassword(Configuration& config, const Steps& steps,
                   const std::function<void(bool known)>& done) {
    if (!config.passwordUnknown) {
        done(true);
        return;
    }
    steps.readPassword(PasswordKeyring::keyFor(config),
                       [&config, done](const PasswordKeyring::Result& result) {
                           if (result.outcome != PasswordKeyring::Outcome::Done) {
                               done(false);
                               return;
                           }
                           config.password = result.password;
                           config.passwordUnknown = false;
                           done(true);
                       });
}

// Why the keyring did not take the password, as the question after it says.
QString refusalReason(const PasswordKeyring::Result& result) {
    switch (result.outcome) {
    case PasswordKeyring::Outcome::NoService:
        return QCoreApplication::translate("ConfigFile", "no system keyring is running.");
    case PasswordKeyring::Outcome::Locked:
        return QCoreApplication::translate("ConfigFile", "the system keyring is locked.");
    case PasswordKeyring::Outcome::Done:
    case PasswordKeyring::Outcome::NotFound:
    case PasswordKeyring::Outcome::Failed:
        break;
    }
    return QCoreApplication::translate("ConfigFile", "the system keyring answered: %1")
               .arg(result.detail) +
           keyringAdvice();
}

// Where a save puts the password, handed to done: true for the keyring, false for the file, as
// the configuration keeps it there or as the user agreed when the keyring refused it. Nothing
// when the user would rather not save than have the password in the file, or gave no password
// that the file could hold.
//
// The keyring's entry is written only with a password that is known and not empty: an unknown
// one (the keyring was locked at the load and the user typed none) or an empty one would replace
// the stored password with nothing, so the entry stays as it is and the file keeps pointing to
// it.
void placeKnownPassword(Configuration& config, bool known, const Steps& steps,
                        const std::function<void(std::optional<bool>)>& done) {
    if (!config.passwordInKeyring) {
        if (known) {
            done(false);
            return;
        }
        // The file is to hold a password that no one knows: it is asked for first.
        steps.ask(DialogRequest{DialogRequest::Kind::Password,
                                QCoreApplication::translate(
                                    "ConfigFile", "The password for %1 could not be read from the "
                                                  "system keyring, so it is not known. Type it to "
                                                  "save it in the configuration file.")
                                    .arg(PasswordKeyring::keyFor(config))},
                  [&config, done](const DialogAnswer& typed) {
                      if (!typed.text) {
                          done(std::nullopt);
                          return;
                      }
                      config.password = *typed.text;
                      config.passwordUnknown = false;
                      done(false);
                  });
        return;
    }
    if (!known || config.password.isEmpty()) {
        done(true);
        return;
    }
    steps.writePassword(
        PasswordKeyring::keyFor(config), config.password,
        [steps, done](const PasswordKeyring::Result& result) {
            if (result.outcome == PasswordKeyring::Outcome::Done) {
                done(true);
                return;
            }
            steps.ask(DialogRequest{DialogRequest::Kind::OkCancel,
                                    QCoreApplication::translate(
                                        "ConfigFile", "The password could not be stored in the "
                                                      "system keyring: %1\n\nSave it in the "
                                                      "configuration file instead?")
                                        .arg(refusalReason(result))},
                      [done](const DialogAnswer& answer) {
                          if (answer.yes)
                              done(false);
                          else
                              done(std::nullopt);
                      });
        });
}

void placePassword(Configuration& config, const Steps& steps,
                   const std::function<void(std::optional<bool>)>& done) {
    learnPassword(config, steps, [&config, steps, done](bool known) {
        placeKnownPassword(config, known, steps, done);
    });
}

} // namespace

Steps waitingSteps(Shell& shell) {
    Steps steps;
    steps.ask = [&shell](const DialogRequest& request,
                         const std::function<void(const DialogAnswer&)>& answered) {
        DialogAnswer answer;
        switch (request.kind) {
        case DialogRequest::Kind::Password:
            answer.text = shell.askPassword(request.text);
            break;
        case DialogRequest::Kind::OkCancel:
            answer.yes = shell.confirmOkCancel(request.text);
            break;
        default:
            // The configuration asks nothing else.
            Q_UNREACHABLE();
        }
        answered(answer);
    };
    steps.readPassword = [](const QString& key, const PasswordKeyring::Answered& answered) {
        answered(PasswordKeyring::readPassword(key));
    };
    steps.writePassword = [](const QString& key, const QString& password,
                             const PasswordKeyring::Answered& answered) {
        answered(PasswordKeyring::writePassword(key, password));
    };
    return steps;
}

void readConfig(AppState& state, Shell& shell, const QString& path) {
    readConfig(state, shell, path, waitingSteps(shell), {});
}

void readConfig(AppState& state, Shell& shell, const QString& path, const Steps& steps,
                std::function<void()> done) {
    const auto show = [&state, &shell, done = std::move(done)] {
        const Configuration& config = state.config;
        shell.showPostingDefaults(config.widthStep, config.qualityStep, config.alignment);
        shell.setCaption(QStringLiteral("*** ") + config.name);
        if (done)
            done();
    };
    if (!fileExists(path)) {
        show();
        return;
    }
    IniFile file;
    // A file that is there but cannot be read must not pass for one without keys: that would
    // replace the whole account with the defaults.
    if (!file.load(path))
        throw CommandError(
            QCoreApplication::translate("ConfigFile", "Unable to read %1").arg(path));
    readKeys(file, state.config);
    if (!state.config.passwordInKeyring) {
        show();
        return;
    }
    passwordFromKeyring(state.config, steps,
                        [&state, show](const std::optional<QString>& password) {
                            state.config.password = password.value_or(QString());
                            state.config.passwordUnknown = !password;
                            show();
                        });
}

void writeConfig(AppState& state, Shell& shell, const QString& path) {
    writeConfig(state, shell, path, waitingSteps(shell), {});
}

void writeConfig(AppState& state, Shell& shell, const QString& path, const Steps& steps,
                 const std::function<void()>& done) {
    if (path.isEmpty()) {
        shell.setCaption(state.config.name);
        if (done)
            done();
        return;
    }
    auto file = std::make_shared<IniFile>();
    // Every line of an existing file that is not one of the ten keys is kept; an existing file
    // that cannot be read is not replaced by one that lost those lines.
    if (QFileInfo::exists(path) && !file->load(path))
        throw CommandError(
            QCoreApplication::translate("ConfigFile", "Unable to write to %1").arg(path));
    // The password may become known here (from the keyring, or typed), whether or not the save
    // goes on.
    placePassword(state.config, steps,
                  [&state, &shell, path, file, done](std::optional<bool> inKeyring) {
                      if (inKeyring) {
                          Configuration written = state.config;
                          written.passwordInKeyring = *inKeyring;
                          writeKeys(*file, written);
                          if (!file->save(path))
                              throw CommandError(
                                  QCoreApplication::translate("ConfigFile", "Unable to write to %1")
                                      .arg(path));
                          // From now on the configuration keeps the password where this file
                          // has it.
                          state.config.passwordInKeyring = written.passwordInKeyring;
                          shell.setCaption(state.config.name);
                      }
                      if (done)
                          done();
                  });
}

void loadConfig(AppState& state, Shell& shell) {
    const QString path = shell.askOpenConfigFile();
    if (path.isEmpty())
        return;
    loadChosenConfig(state, shell, path);
}

void loadChosenConfig(AppState& state, Shell& shell, const QString& path) {
    loadChosenConfig(state, shell, path, waitingSteps(shell), {});
}

void loadChosenConfig(AppState& state, Shell& shell, const QString& path, const Steps& steps,
                      std::function<void()> done) {
    readConfig(state, shell, path, steps, [&state, &shell, done = std::move(done)] {
        // Only ever enables: a configuration without a usable account leaves the items as they
        // are.
        if (usableAccount(state.config)) {
            shell.setCommandEnabled(MenuCommand::SaveConfig, true);
            shell.setCommandEnabled(MenuCommand::SyncFromServer, true);
            shell.setCommandEnabled(MenuCommand::UploadComplete, true);
        }
        if (done)
            done();
    });
}

bool configFileChosen(const UserDialogs& dialogs) {
    return fileExists(dialogs.openConfigFileName());
}

void loadConfigUnlessChosen(AppState& state, Shell& shell) {
    if (configFileChosen(shell))
        return;
    try {
        loadConfig(state, shell);
    } catch (const CommandError& error) {
        shell.showMessage(error.message());
    }
}

void saveConfig(AppState& state, Shell& shell) {
    const QString path = shell.askSaveConfigFile();
    if (path.isEmpty())
        return;
    if (!configFileIsNew(path)) {
        if (shell.confirmOkCancel(overwriteQuestion(path)))
            writeConfig(state, shell, path);
        return;
    }
    writeConfig(state, shell, path);
}

QString overwriteQuestion(const QString& path) {
    return QCoreApplication::translate("ConfigFile", "Overwrite existing file *%1* ?").arg(path);
}

bool configFileIsNew(const QString& path) {
    return !fileExists(path);
}

} // namespace ConfigFile
