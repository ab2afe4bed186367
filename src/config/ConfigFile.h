#pragma once

#include "core/Configuration.h"

#include "config/PasswordKeyring.h"
#include "core/Shell.h"

#include <QString>

#include <functional>

struct AppState;
class IniFile;

// Configuration files: the FTP account, the configuration's name, the public address and the
// posting defaults, kept in the sections "FTP" and "CSS" of an INI file that the user names.
namespace ConfigFile {

// The name of a protocol under "Protocol": "ftp", "ftps" or "sftp". Reading takes them in any
// letter case; a missing or unknown name reads as "ftp".
QString protocolName(SiteProtocol protocol);

// The public address that a file without "PubURL" gives.
QString defaultPublicUrl();

// The stored form of the password under "PW", and back. Pairs of characters are swapped, then
// the whole text is reversed; a character that a surrogate pair encodes moves as one.
QString scramblePassword(const QString& password);
QString unscramblePassword(const QString& stored);

// Host of at least 6 characters, user of at least 3 and a password (which SFTP, logging in
// with the SSH agent or keys, may leave empty).
bool usableAccount(const Configuration& config);

// The ten keys, each with its default when missing, into config; and the ten keys out of it,
// keeping every other line of the file. "PasswordStore=keyring" marks a password that is kept in
// the system keyring: the file then holds no "PW", and readKeys leaves the password empty.
void readKeys(const IniFile& file, Configuration& config);
void writeKeys(IniFile& file, const Configuration& config);

// The user and the keyring as a load or a save reaches them, one step at a time: ask puts a
// question, readPassword and writePassword ask the keyring. Each hands its answer to the rest of
// the step, which runs later (the window during a command, which holds the command until then and
// catches what the rest throws) or before the call returns (waitingSteps()).
struct Steps {
    AskUser ask;
    std::function<void(const QString& key, PasswordKeyring::Answered answered)> readPassword;
    std::function<void(const QString& key, const QString& password,
                       PasswordKeyring::Answered answered)>
        writePassword;
};
// The steps of the calls that wait: the shell's own boxes, and the keyring waited for. The calls
// below without steps use them, each one waiting until the user and the keyring have answered;
// the window's commands never do, but go step by step with steps of their own.
Steps waitingSteps(Shell& shell);

// Reads the file at path into the configuration, when there is one, and shows the
// configuration in the window. A password kept in the keyring is read from there; when the
// keyring cannot give it (none running, locked, no entry), the user is told why and asked for
// it; cancelled, the password is empty and marked unknown. Throws CommandError when the file
// exists but cannot be read.
void readConfig(AppState& state, Shell& shell, const QString& path);
// The same in steps: done (when given) runs once the configuration was read and shown. Throws
// before the first step only.
void readConfig(AppState& state, Shell& shell, const QString& path, const Steps& steps,
                std::function<void()> done);
// Writes the configuration to path (nothing for an empty path) and shows its name as the
// caption. A configuration that keeps its password in the keyring stores it there first; when
// the keyring refuses it, the user is told why and chooses between the stored form in the file
// and no save at all. An unknown or empty password is never stored over the keyring's entry:
// the entry stays as it is (read back into the configuration when the keyring gives it now),
// and a file that is to hold an unknown password gets it only after the user typed it. Throws
// CommandError("Unable to write to " + path) when the write is refused; the file is then as it
// was.
void writeConfig(AppState& state, Shell& shell, const QString& path);
// The same in steps: done (when given) runs once the file was written or the user chose not to
// save. An error of the write is thrown by the step that writes, which may be a later one.
void writeConfig(AppState& state, Shell& shell, const QString& path, const Steps& steps,
                 const std::function<void()>& done);

// File > Load Config, and the load at start-up: asks for a file, reads it and enables the
// commands that need an account when it holds a usable one.
void loadConfig(AppState& state, Shell& shell);
// The part of loadConfig() after the file was chosen: path (not empty) is read, and the commands
// that need an account are enabled when it holds a usable one.
void loadChosenConfig(AppState& state, Shell& shell, const QString& path);
// The same in steps, as readConfig(); done (when given) runs after the commands were enabled.
void loadChosenConfig(AppState& state, Shell& shell, const QString& path, const Steps& steps,
                      std::function<void()> done);
// Whether the load dialog names an existing file (loadConfigUnlessChosen() then loads nothing).
bool configFileChosen(const UserDialogs& dialogs);
// Before a configuration dialog: LoadConfig when the load dialog names no existing file yet, so
// that the user may pick one first. Whatever happens there, the caller goes on; an error is
// shown as a message.
void loadConfigUnlessChosen(AppState& state, Shell& shell);
// File > Save Config: asks for a file and writes it; an existing file only after confirmation.
void saveConfig(AppState& state, Shell& shell);
// The question of saveConfig() before an existing file at path is overwritten.
QString overwriteQuestion(const QString& path);
// Whether saveConfig() writes path right away: true for a new file; an existing one is asked
// about first.
bool configFileIsNew(const QString& path);

} // namespace ConfigFile
