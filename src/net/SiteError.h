#pragma once

#include "core/CommandError.h"

#include <QString>
#include <cstdint>
#include <string>

// The errors of the exchange with a server, whatever its protocol: SiteError and its kinds. A
// catch of SiteError takes every one of them; the kinds that a caller treats differently (a
// Cancel, a connection that could not be made, an untrusted peer, a failure of the socket) are
// caught before it.

// An error of the exchange with the server. Its message names the step and holds the server's
// reply (code and text) or what went wrong with the connection; it never holds the password.
class SiteError : public CommandError {
public:
    explicit SiteError(const QString& message, int code = 0)
        : CommandError(message), m_code(code) {}
    // The reply code that caused it, 0 when the connection itself failed.
    int code() const { return m_code; }

private:
    int m_code;
};

// A transfer or wait that abort() or requestAbort() stopped.
class SiteAborted : public SiteError {
public:
    using SiteError::SiteError;
};

// The server's identity could not be checked: a TLS certificate that the system's certificate
// store does not vouch for (self-signed, expired, another host's), or an SSH host key that is not
// in the user's known hosts yet. The connection is closed; the user may choose to trust the
// fingerprint and connect again with it in SiteAccount.
class UnverifiedPeer : public SiteError {
public:
    enum class Kind { Certificate, HostKey };
    // details: what the user needs to decide, one item per line (why the check failed, subject,
    // issuer and validity of a certificate, or the key's type; the fingerprint).
    UnverifiedPeer(Kind kind, const QString& details, const QString& fingerprint)
        : SiteError(details), m_kind(kind), m_fingerprint(fingerprint) {}
    Kind kind() const { return m_kind; }
    // A certificate's SHA-256 as colon-separated hex, or a host key's "SHA256:..." form.
    QString fingerprint() const { return m_fingerprint; }

private:
    Kind m_kind;
    QString m_fingerprint;
};

// A connection refused because it would not be safe: the server does not offer TLS where the
// account asks for it, or it shows another certificate or host key than the one trusted for this
// site before. The connection is closed; the message is the warning for the user.
class UnsafeConnection : public SiteError {
public:
    using SiteError::SiteError;
};

// The connection or the login failed for a reason that the user can act on: the host name is
// unknown, nothing answers on the port, the server keeps silent, or it refused the login.
// reason() says it in plain words for the user (never with the password); the message keeps the
// technical detail.
class ConnectFailure : public SiteError {
public:
    ConnectFailure(const QString& reason, const QString& message, int code = 0)
        : SiteError(message, code), m_reason(reason) {}
    QString reason() const { return m_reason; }

    // The server sent nothing, or no complete reply, within the time-out.
    static ConnectFailure silence(const QString& host, std::int64_t timeoutMs) {
        // Whole seconds where they are whole; a test's short time-out keeps its fraction.
        const QString seconds = QString::number(double(timeoutMs) / 1000.0, 'g', 3);
        const QString unit =
            timeoutMs == 1000 ? QStringLiteral("second") : QStringLiteral("seconds");
        return ConnectFailure(
            QStringLiteral("The server did not answer within %1 %2.").arg(seconds, unit),
            QStringLiteral("No complete reply from %1 within %2 %3.").arg(host, seconds, unit));
    }

private:
    QString m_reason;
};

// SFTP: the key file to log in with is protected by a passphrase that the account does not hold
// (or holds wrong): the caller asks for it and connects again.
class KeyPassphraseNeeded : public SiteError {
public:
    KeyPassphraseNeeded(const QString& keyFile, bool wrong)
        : SiteError(
              wrong ? QStringLiteral("The passphrase of the key file %1 is wrong.").arg(keyFile)
                    : QStringLiteral("The key file %1 is protected by a passphrase.").arg(keyFile)),
          m_keyFile(keyFile), m_wrong(wrong) {}
    QString keyFile() const { return m_keyFile; }
    bool wrong() const { return m_wrong; }

private:
    QString m_keyFile;
    bool m_wrong;
};

// A failure of the connection after it was made: reset, closed in the middle, refused by TLS.
class SocketError : public SiteError {
public:
    explicit SocketError(const std::string& what) : SiteError(QString::fromStdString(what)) {}
};

// Nothing moved on the socket within the time allowed.
class SocketTimeout : public SocketError {
public:
    using SocketError::SocketError;
};
