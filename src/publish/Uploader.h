#pragma once

#include <QString>
#include <QStringList>

struct AppState;
class Shell;

namespace Publish {

class Session;

// Sends files into one directory of the site so that a visitor never meets a half-written file:
// a file that replaces one already there goes up under a temporary name beside it and is renamed
// over the old one; a new file goes straight to its name (nothing links to it yet). A transfer
// that fails on a dropped connection or a transient reply is tried twice more on a new
// connection; a refusal fails at once.
class Uploader {
public:
    // directory is the remote directory the files go to, entered again after a reconnect;
    // existing names the files already there (from the listing the command fetched).
    Uploader(AppState& state, Shell& shell, Session& session, const QString& directory,
             const QStringList& existing);

    // Deletes the temporary files that an earlier, broken upload left in the directory.
    void removeLeftovers();
    // Sends localPath under remoteName.
    void send(const QString& localPath, const QString& remoteName);

    static QString temporaryName(const QString& name);
    static bool isTemporaryName(const QString& name);

    // How many times a failed transfer is tried again, and the pauses before each try.
    static constexpr int Retries = 2;
    static constexpr int RetryPausesMs[Retries] = {1000, 3000};

private:
    void sendOnce(const QString& localPath, const QString& remoteName);
    void reconnect();
    void discardPartial(const QString& name);
    void removeCutOff(const QString& name);

    AppState& m_state;
    Shell& m_shell;
    Session& m_session;
    QString m_directory;
    QStringList m_existing;
};

} // namespace Publish
