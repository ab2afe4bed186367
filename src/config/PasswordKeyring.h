#pragma once

#include "core/Configuration.h"

#include <QString>

#include <functional>

class QObject;

// The system keyring as the place of an account's password: a Secret Service (GNOME Keyring,
// KWallet) reached through QtKeychain, every entry under the service "morvane".
//
// The calls come in two forms. Those that take an answered function return at once, and answered
// runs on the calling thread once the keyring has answered: the window's thread goes on with its
// events meanwhile, also while the keyring shows an unlock prompt of its own. The configuration
// file's load and save use them on the window's thread. The others wait for the answer in a local
// event loop of the calling thread: they are for a thread that is not the window's (the command
// worker's, where a connection reads and stores the passphrase of an SSH key file), and for
// programs without a window; on the window's thread they would run an event loop inside another.
namespace PasswordKeyring {

// The service name that every entry of the program is kept under.
QString serviceName();

enum class Outcome {
    Done,
    // The keyring runs, but holds nothing under the key.
    NotFound,
    // The keyring is locked and was not unlocked, or it refused access.
    Locked,
    // No keyring service runs, or none can be reached (no session bus).
    NoService,
    // Anything else; the keyring's own words are in detail.
    Failed
};

struct Result {
    Outcome outcome = Outcome::Failed;
    // What readPassword read.
    QString password;
    // The keyring's message for a failure; never holds the password.
    QString detail;
};

// The key of an account's entry: "<protocol>://<user>@<host>", with ":<port>" when the account
// names a port, for example "sftp://alice@example.org:2222". The user name is percent-encoded and
// an IPv6 address is put in brackets (when it is not written in them already), so that no other
// account gives the same key; the host's letter case does not count, as it does not for the server
// either.
QString keyFor(const Configuration& config);

// The key of the entry that holds the passphrase of an SSH key file: "sshkey:" and the file's
// absolute path, for example "sshkey:/home/alice/.ssh/blog_ed25519".
QString keyForKeyFile(const QString& keyFile);

// Whether a keyring service runs on the session bus, or can be started there.
bool serviceAvailable();

Result readPassword(const QString& key);
Result writePassword(const QString& key, const QString& password);
Result deletePassword(const QString& key);

// The answer of a call that does not wait.
using Answered = std::function<void(const Result& result)>;
// readPassword and writePassword without waiting: answered runs on this thread once the keyring
// has answered (within the call when it answers at once), unless context is gone by then.
void readPassword(const QString& key, QObject* context, Answered answered);
void writePassword(const QString& key, const QString& password, QObject* context,
                   Answered answered);

} // namespace PasswordKeyring
