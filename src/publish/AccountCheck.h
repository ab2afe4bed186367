#pragma once

#include "net/FtpClient.h"
#include "net/RemoteSite.h"
#include "net/SftpClient.h"

#include <QList>
#include <QString>
#include <atomic>
#include <optional>

// The account test and the protocol detection of the FTP dialog: both connect with the account
// as typed, before it is taken into the configuration, and tell the user each step's outcome in
// plain words. They run on a thread of their own; the window asks its questions and shows the
// steps as they come.
namespace Publish {

// One step of a test and how it went.
struct CheckStep {
    enum class Outcome { Passed, Warning, Failed };
    Outcome outcome = Outcome::Passed;
    QString text;

    bool operator==(const CheckStep&) const = default;
};

// What a check needs of the user while it runs. Called on the check's thread.
class CheckListener {
public:
    virtual ~CheckListener() = default;
    // A step begins ("Connecting to ..."); shown until the next one.
    virtual void stepStarted(const QString& text) { (void)text; }
    virtual void stepDone(const CheckStep& step) = 0;
    // A "Confirm" question whose Yes weakens a safeguard (trusting a certificate or a host key,
    // sending the password readable): No is its default. True for Yes.
    virtual bool confirmDefaultNo(const QString& question) = 0;
    // The passphrase of a protected SFTP key file, asked with reason; empty after Cancel, which
    // ends the check.
    virtual std::optional<QString> askPassphrase(const QString& reason) {
        (void)reason;
        return std::nullopt;
    }
};

// The network clients of a check, one for each kind of protocol, with its time-outs. A stop
// asked from any thread ends the running check at once: it wakes the wait that runs.
class CheckClients {
public:
    // timeoutMs: the longest wait for a connection and for each reply.
    explicit CheckClients(int timeoutMs);
    CheckClients(const CheckClients&) = delete;
    CheckClients& operator=(const CheckClients&) = delete;

    RemoteSite& forProtocol(SiteProtocol protocol);
    // Thread-safe.
    void requestStop();
    bool stopRequested() const { return m_stop.raised(); }
    // stopRequested() for a wait of the transport's, which requestStop() wakes.
    Transport::StopCheck stopCheck() const { return m_stop.check(); }
    int timeout() const { return m_timeoutMs; }

private:
    FtpClient m_ftp;
    SftpClient m_sftp;
    int m_timeoutMs;
    Transport::StopSignal m_stop;
};

// The names of the protocol choice in the FTP dialog: "FTP", "FTP over TLS (explicit)",
// "SFTP (SSH)", "FTP over TLS (implicit)".
QString protocolName(SiteProtocol protocol);

struct AccountCheckResult {
    // Every step passed or passed with a warning.
    bool passed = false;
    bool cancelled = false;
    // The certificate the user chose to trust during the check (empty when none was asked).
    QString trustedCertificate;
};

// Test: connects with account (the trust questions come as during a command), logs in, enters
// the blog directory "/" + directory + "/", writes a small file of a name of its own there,
// renames it and deletes it, and finds the css folder there (making it when it is missing, which
// the next upload would do as well). Nothing on the server that the test did not make is
// touched. Every step goes to the listener; the connection is closed at the end.
AccountCheckResult checkAccount(CheckClients& clients, SiteAccount account,
                                const QString& directory, CheckListener& listener);

// One way to reach the server, as the detection tries it.
struct DetectCandidate {
    SiteProtocol protocol = SiteProtocol::Ftp;
    int port = 0;

    bool operator==(const DetectCandidate&) const = default;
};

// The ways that the detection tries, the most secure first: SFTP on 22, FTP with explicit TLS on
// 21, implicit TLS on 990 and plain FTP on 21; with a port typed (above 0), the four on that port.
QList<DetectCandidate> detectCandidates(int typedPort);

struct DetectResult {
    // The most secure way on which the user and password log in; none when no way does.
    std::optional<DetectCandidate> found;
    bool cancelled = false;
    QString trustedCertificate;
};

// Detect: tries the candidates in order with the host, user and password of account, and stops
// at the first that logs in. Plain FTP sends the password readable: it is tried only when no
// encrypted way reached a server at all, something answers on its port, and the user agrees.
DetectResult detectProtocol(CheckClients& clients, const SiteAccount& account,
                            const QList<DetectCandidate>& candidates, CheckListener& listener);

} // namespace Publish
