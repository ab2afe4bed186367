#pragma once

#include "core/Configuration.h"

#include <QString>

// The system keyring as the place of an account's password: a Secret Service (GNOME Keyring,
// KWallet) reached through QtKeychain, every entry under the service "morvane".
//
// Each call waits for the keyring's answer in a local event loop that lets no user input through:
// the window keeps painting, also while the keyring shows an unlock prompt of its own, and no
// other command can start meanwhile. The configuration file's load and save call it, and a
// connection for a command reads and stores the passphrase of an SSH key file, always on the
// window's thread.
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

} // namespace PasswordKeyring
