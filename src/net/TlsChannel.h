#pragma once

#include "net/TcpSocket.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;
struct ssl_session_st;

// A connection to a server: its socket and, once TLS is up on it, the TLS session. TLS is
// OpenSSL's own API on the socket's descriptor, called without blocking: every call says what it
// needs from the socket (Want...), and the caller waits for that in the transport's waits, which
// a stop request wakes and the time-outs end. What it offers beyond reading and writing: the bytes
// that TLS has decrypted but not yet handed out, a session resumed on a further connection of
// the same server, and the server's certificate with every reason its check failed, for a
// decision taken after the handshake with the fingerprint the user trusts at hand.
class TlsChannel {
public:
    struct ContextFree {
        void operator()(ssl_ctx_st* context) const;
    };
    struct SessionFree {
        void operator()(ssl_session_st* session) const;
    };
    using Context = std::unique_ptr<ssl_ctx_st, ContextFree>;
    using Session = std::unique_ptr<ssl_session_st, SessionFree>;

    // What a TLS call came to.
    enum class Step { Done, WantRead, WantWrite, Closed, Failed };

    // The server's certificate as the user decides on it.
    struct PeerCertificate {
        // Whether the server showed one at all.
        bool shown = false;
        // Why the check against the system's certificate store and the host failed, one text
        // per reason; empty when the certificate is vouched for and made out to the host.
        QStringList reasons;
        // SHA-256 of the certificate as colon-separated upper-case hex ("AB:CD:...").
        QString fingerprint;
        QString subject;
        QString issuer;
        QString validFrom;
        QString validTo;
    };

    explicit TlsChannel(TcpSocket s);
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // The settings of a client's TLS for server ("host:port"): TLS 1.2 at least, the system's
    // certificate store, the key-exchange groups with the server's last choice first. A context
    // per connection: the OpenSSL default paths are read here, so that a change of SSL_CERT_FILE
    // or SSL_CERT_DIR counts from the next connect on. Empty when OpenSSL cannot make one;
    // setupFailure() says why.
    static Context clientContext(const std::string& server);
    static QString setupFailure();

    // Puts TLS of context on the channel, resuming session when there is one, with host as the
    // name or address that the certificate must show: an empty string, else why it could not.
    QString beginHandshake(ssl_ctx_st* context, ssl_session_st* session, const QString& host);
    // One step of the handshake; failure says why when it is Failed.
    Step handshakeStep(QString& failure);

    bool secured() const { return bool(m_ssl); }
    // At most length bytes: sent or received says how many once Done. Received is Closed at the
    // end of the stream. failure says why when Failed.
    Step write(const char* data, std::size_t length, std::size_t& sent, QString& failure);
    Step read(char* buffer, std::size_t length, std::size_t& received, QString& failure);
    // Whether TLS holds bytes that the socket no longer shows (SSL_has_pending).
    bool holdsUnread() const;
    // Whether TLS holds decrypted bytes ready to be read (SSL_pending).
    bool holdsDecrypted() const;
    // Takes in what TLS has on the socket without reading any byte of the server's: true when
    // nothing but TLS's own records came (session tickets), false when a byte of the server's
    // or the end of the connection waits.
    bool onlyTlsWaiting();
    // One step of sending close_notify: WantWrite while the socket does not take it, Done once
    // it went, Closed when the server has closed already.
    Step shutdownStep();
    // close_notify, if the server still listens; it is not waited for.
    void notifyClose();

    // The context of this channel's TLS, for a further connection of the same server.
    ssl_ctx_st* context() const;
    // A copy of this channel's session to resume on another connection. A copy, because OpenSSL
    // marks the session of a connection that ends without close_notify (an aborted transfer's)
    // as not resumable, and this one's must stay resumable. Empty when there is none.
    Session sessionCopy() const;
    bool sessionReused() const;
    // Whether the other channel shows the same certificate as this one.
    bool showsCertificateOf(const TlsChannel& other) const;
    QString version() const;
    QString cipher() const;
    // Keeps the key-exchange group that the server chose: server's next connections, and this
    // context's further ones, offer it first.
    void rememberGroup(const std::string& server);
    PeerCertificate peerCertificate();

    TcpSocket socket;
    // The descriptor that TLS reads and writes, for the lifetime of the channel.
    int fd;
    // A data connection whose connect is still on its way.
    bool connecting = false;

private:
    struct SslFree {
        void operator()(ssl_st* ssl) const;
    };
    std::unique_ptr<ssl_st, SslFree> m_ssl;
    // Every reason the certificate check found against the server's chain during the handshake.
    std::vector<int> m_verifyErrors;
};
