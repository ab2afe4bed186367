#pragma once

#include "core/CommandError.h"

#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <string>
#include <type_traits>

// The errors of the exchange with a server, whatever its protocol: SiteError and its kinds. A
// catch of SiteError takes every one of them; the kinds that a caller treats differently (a
// Cancel, a connection that could not be made, an untrusted peer, a failure of the socket) are
// caught before it.

class SiteError;

// A text of the exchange in both of its forms: translated, for the windows, and as written, for
// the connection log, whose lines stay English in every language (they are a protocol record).
// Names, numbers and the server's replies go into both as they are.
class SiteText {
public:
    // Found by lupdate like QCoreApplication::translate().
    static SiteText translate(const char* context, const char* source) {
        return SiteText(QCoreApplication::translate(context, source), QString::fromUtf8(source));
    }
    SiteText() = default;
    // A text that reads the same in both: a name, a server's reply.
    static SiteText verbatim(const QString& text) { return SiteText(text, text); }
    SiteText(const QString& shown, const QString& logged) : m_shown(shown), m_logged(logged) {}
    // The text of an error, as the user sees it and as the log has it.
    SiteText(const SiteError& error); // NOLINT(google-explicit-constructor)

    const QString& shown() const { return m_shown; }
    const QString& logged() const { return m_logged; }

    // Fills %1... in both forms; each value is a QString (the same in both) or a SiteText.
    template <typename... Values> SiteText arg(const Values&... values) const {
        return SiteText(m_shown.arg(shownOf(values)...), m_logged.arg(loggedOf(values)...));
    }
    bool isEmpty() const { return m_shown.isEmpty(); }
    SiteText operator+(const SiteText& other) const {
        return SiteText(m_shown + other.m_shown, m_logged + other.m_logged);
    }

private:
    static const QString& shownOf(const QString& value) { return value; }
    static const QString& shownOf(const SiteText& value) { return value.m_shown; }
    static const QString& loggedOf(const QString& value) { return value; }
    static const QString& loggedOf(const SiteText& value) { return value.m_logged; }
    template <typename Number>
    requires std::is_arithmetic_v<Number>
    static QString shownOf(Number value) { return QString::number(value); }
    template <typename Number>
    requires std::is_arithmetic_v<Number>
    static QString loggedOf(Number value) { return QString::number(value); }

    QString m_shown;
    QString m_logged;
};

// An error of the exchange with the server. Its message names the step and holds the server's
// reply (code and text) or what went wrong with the connection; it never holds the password.
// The message is in the user's language; logText() is the same in English, for the connection
// log.
class SiteError : public CommandError {
public:
    explicit SiteError(const QString& message, int code = 0)
        : CommandError(message), m_logText(message), m_code(code) {}
    explicit SiteError(const SiteText& text, int code = 0)
        : CommandError(text.shown()), m_logText(text.logged()), m_code(code) {}
    // The message as the connection log writes it.
    const QString& logText() const { return m_logText; }
    // The reply code that caused it, 0 when the connection itself failed.
    int code() const { return m_code; }

private:
    QString m_logText;
    int m_code;
};

inline SiteText::SiteText(const SiteError& error)
    : m_shown(error.message()), m_logged(error.logText()) {}

// A transfer or wait that abort() or requestAbort() stopped.
class SiteAborted : public SiteError {
public:
    using SiteError::SiteError;
    SiteAborted() : SiteError(SiteText::translate("SiteError", "Cancelled.")) {}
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
    ConnectFailure(const QString& reason, const SiteText& message, int code = 0)
        : SiteError(message, code), m_reason(reason) {}
    ConnectFailure(const QString& reason, const QString& message, int code = 0)
        : SiteError(message, code), m_reason(reason) {}
    QString reason() const { return m_reason; }

    // The server sent nothing, or no complete reply, within the time-out.
    static ConnectFailure silence(const QString& host, std::int64_t timeoutMs) {
        // Whole seconds where they are whole; a test's short time-out keeps its fraction.
        const QString seconds = QString::number(double(timeoutMs) / 1000.0, 'g', 3);
        if (timeoutMs == 1000)
            return ConnectFailure(
                QCoreApplication::translate("SiteError",
                                            "The server did not answer within %1 second.")
                    .arg(seconds),
                SiteText::translate("SiteError", "No complete reply from %1 within %2 second.")
                    .arg(host, seconds));
        return ConnectFailure(
            QCoreApplication::translate("SiteError", "The server did not answer within %1 seconds.")
                .arg(seconds),
            SiteText::translate("SiteError", "No complete reply from %1 within %2 seconds.")
                .arg(host, seconds));
    }

private:
    QString m_reason;
};

// SFTP: the key file to log in with is protected by a passphrase that the account does not hold
// (or holds wrong): the caller asks for it and connects again.
class KeyPassphraseNeeded : public SiteError {
public:
    KeyPassphraseNeeded(const QString& keyFile, bool wrong)
        : SiteError(wrong ? SiteText::translate("SiteError",
                                                "The passphrase of the key file %1 is wrong.")
                                .arg(keyFile)
                          : SiteText::translate("SiteError",
                                                "The key file %1 is protected by a passphrase.")
                                .arg(keyFile)),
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
    explicit SocketError(const SiteText& what) : SiteError(what) {}
};

// Nothing moved on the socket within the time allowed.
class SocketTimeout : public SocketError {
public:
    using SocketError::SocketError;
};
