#pragma once

#include "net/FtpControl.h"
#include "net/RemoteSite.h"
#include "net/TcpSocket.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TlsChannel;
struct ssl_ctx_st;
struct ssl_session_st;

// The client side of FTP (RFC 959, with SIZE and MLSD of RFC 3659, EPSV of RFC 2428 for IPv6, and
// the digests of server files that HASH of draft-bryan-ftpext-hash or XSHA256, XSHA1, XMD5 give):
// one control connection, passive data connections, blocking calls on the caller's thread (which
// requestAbort() may interrupt from another thread). The host may be a name, an IPv4 or an IPv6
// address; a name's addresses are tried in the resolver's order.
//
// With TLS (FTPS, explicit TLS of RFC 4217) the control connection turns to TLS before the
// login; with implicit TLS it speaks TLS from its first byte. Every data connection is TLS too,
// resuming the control connection's TLS session (a data connection that the server does not resume
// must show the certificate of the login). The server's certificate must be vouched for by the
// system's certificate store (the OpenSSL default paths, which SSL_CERT_FILE and SSL_CERT_DIR
// override) and name the host, or be the one the user trusts for the site; otherwise connect()
// throws UnverifiedPeer or, when another certificate was trusted before, UnsafeConnection.
//
// Every operation that talks to the server throws SiteError when the server refuses it or the
// connection fails. A failure of the connection itself (time-out, reset, closed by the server)
// also closes the connection, so connected() tells whether the next call can work.
//
// Data connections always go to the address of the control connection's peer: the host part of
// a PASV reply is ignored, so a server can never steer a connection to another host.
class FtpClient;

// The port of a "227" reply to PASV (the whole line, code included): its last two numbers, in
// the parentheses when there are any; the address before them may have any form, such as "::1".
// 0 when the reply names no port.
int passivePort(const QString& reply);

class FtpClient : public RemoteSite, private FtpControl {
public:
    FtpClient();
    ~FtpClient() override;
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Settings, taken at the next connect().
    void setHost(const QString& host) { m_host = host; }
    void setUsername(const QString& user) { m_user = user; }
    void setPassword(const QString& password) { m_password = password; }
    void setPort(int port) { m_port = port; }
    // The longest wait for a whole reply on the control connection, multi-line replies included.
    void setReadTimeout(int milliseconds) { m_readTimeoutMs = milliseconds; }
    void setConnectTimeout(int milliseconds) { m_connectTimeoutMs = milliseconds; }
    // The longest a data connection may go without a byte moving before its transfer fails.
    void setStallTimeout(int milliseconds) { m_stallTimeoutMs = milliseconds; }
    QString host() const { return m_host; }
    QString username() const { return m_user; }
    int port() const { return m_port; }
    int readTimeout() const { return m_readTimeoutMs; }

    // Takes host, port (0: 21, or 990 for implicit TLS), user, password, whether to speak TLS
    // (SiteProtocol::Ftps, SiteProtocol::FtpsImplicit) and the certificate the user trusts for
    // the site.
    void setAccount(const SiteAccount& account) override {
        m_host = account.host;
        m_user = account.user;
        m_password = account.password;
        m_implicitTls = account.protocol == SiteProtocol::FtpsImplicit;
        m_tls = account.protocol == SiteProtocol::Ftps || m_implicitTls;
        m_port = account.port > 0 ? account.port : m_implicitTls ? ImplicitTlsPort : DefaultPort;
        m_trustedCertificate = account.trustedCertificate;
    }
    static constexpr int DefaultPort = 21;
    static constexpr int ImplicitTlsPort = 990;
    void setWorkEvents(WorkEvents events) override { m_events = std::move(events); }

    // Opens the control connection, reads the greeting, logs in ("USER", and "PASS" when
    // asked for it), asks "FEAT" and sends "TYPE" with the current transfer type. Returns only
    // when logged in; on any failure the connection is closed and SiteError thrown.
    //
    // With TLS, "AUTH TLS" follows the greeting; a server that does not answer 234 is left at
    // once with UnsafeConnection, before anything of the login was sent. The handshake (with the
    // host name for SNI) and the certificate check come next, then the login inside TLS and
    // "PBSZ 0" and "PROT P", so that the data connections are encrypted as well. With implicit
    // TLS the handshake and the check come first, before the greeting.
    void connect() override;
    // Whether a command can be sent. A connection that the server has closed (or announced to
    // close with a 421 while it sat idle) is noticed here and closed, so a caller that tests this
    // before its next step connects again.
    bool connected() override;
    // "QUIT", then the connection is closed. Nothing is sent when not connected.
    void disconnect() override;
    // Closes the connection at once, without "QUIT" (after an error that ends a command).
    void close();

    // "CWD path"; 200 or 250.
    void changeDir(const QString& path) override;
    QString loginFolder() override;
    QString serverPath(const QString& path) const override { return path; }
    // "MKD name"; 257.
    void makeDir(const QString& name) override;
    // "DELE name"; 250.
    void remove(const QString& name) override;
    // "RNFR from" (350), then "RNTO to" (250).
    void rename(const QString& from, const QString& to) override;

    // "NLST" of the current directory in ASCII (switching to it and back when needed): names
    // replaces the list, one bare name per line in the server's order.
    void list(QStringList& names) override;
    // The detailed listing: "MLSD" when the server named MLSD or MLST in its reply to "FEAT",
    // else "LIST". Returns the listing as sent.
    QByteArray list();
    // The files that list() names: MLSD entries that are no directory, or the plain files and
    // links of a LIST in the Unix form (7 to 9 columns) or the DOS form.
    QStringList listFiles() override;
    QList<RemoteFile> listFileDetails() override;
    // complete (when given) tells whether every line of the listing could be read.
    static QStringList filesInListing(const QByteArray& listing, bool mlsd,
                                      bool* complete = nullptr);
    bool listingComplete() override { return m_listingComplete; }

    // "SIZE name" in binary ("TYPE I" before and "TYPE A" after when the type is ASCII). The
    // size on 213, -1 on any other reply.
    std::int64_t size(const QString& name) override;

    // "RETR remoteName" into a temporary file beside localPath that replaces it only when the
    // whole file has arrived; a failed download leaves localPath as it was. In binary mode after
    // size() of the same name, a byte beyond that size fails the download; otherwise more than
    // MaxDownloadSize bytes do.
    void get(const QString& remoteName, const QString& localPath) override;
    static constexpr std::int64_t MaxDownloadSize = std::int64_t{2} * 1024 * 1024 * 1024;
    // A directory listing longer than this is refused.
    static constexpr qsizetype MaxListingBytes = qsizetype{16} * 1024 * 1024;
    // Beyond the half of the announced size, what an ASCII download may grow by its line ends.
    static constexpr std::int64_t AsciiRoomBytes = 4096;
    // The longest reply taken from the server; a longer one closes the connection.
    using FtpControl::MaxReplySize;
    // "STOR remoteName" with the local file's bytes, from the first byte.
    void put(const QString& localPath, const QString& remoteName,
             ContentDigest* sent = nullptr) override;

    // Sends "TYPE A" or "TYPE I" when the value changes while connected; otherwise the value is
    // kept and sent at the next login.
    void setTransferType(TransferType type) override;
    void lastUploadFollows() override { m_lastUpload = true; }
    TransferType getTransferType() const { return m_type; }
    TransferType transferType() const override { return m_type; }

    // The digests that the server's reply to "FEAT" offered: "HASH" (with the algorithms it
    // lists, the one it uses now marked with "*"), "XSHA256", "XSHA1" or "XMD5".
    bool offersDigests() const override { return !m_digestOffers.empty(); }
    // With the strongest offer: "HASH name" (after "OPTS HASH SHA-256" or the like once per
    // connection, when the server uses another algorithm now), answered 213 with the algorithm,
    // the range "0-" to the end, the hex digest and the name; or "XSHA256 name", "XSHA1 name",
    // "XMD5 name", answered 2xx with the hex digest. An offer that the server then refuses as
    // unknown (500, 502, 504), or whose algorithm it will not switch to, gives way to the next.
    std::optional<FileDigest> digest(const QString& name) override;

    // Stops a running transfer: closes its data connection, lets the transfer's own reply come,
    // then sends a plain "ABOR" and reads replies until one is neither 1xx nor 4xx. Telnet urgent
    // data is not used: some servers break on it and it cannot pass TLS. Errors are swallowed;
    // a server that fails here leaves the connection closed. The interrupted Get or Put throws
    // SiteAborted.
    void abort() override;
    // From any thread: wakes the running wait at once. A transfer stopped so ends without a wait
    // for the server; its data connection is closed, and the transfer's reply and the ABOR
    // exchange come before the next use of the connection.
    void requestAbort() override {
        m_abortFromOutside = true;
        m_wake.raise();
    }
    // Lets operations run normally again after requestAbort().
    void clearAbortRequest() override {
        m_wake.clear();
        m_abortFromOutside = false;
    }

    // Whether the server offered MLSD or MLST at login.
    bool hasMlsd() const { return m_hasMlsd; }

private:
    // The transfer of one file or listing on a data connection (FtpTransfer.h).
    class Transfer;

    // Closes the whole connection, data connection included (close()).
    void dropConnection() override { close(); }
    // Puts TLS of the context on the channel (resuming the session when there is one) and runs the
    // handshake; an empty string when it succeeded, else why not. Throws SocketTimeout when the
    // handshake did not end within timeoutMs. transfer: the transfer whose data connection the
    // channel is, which waits its own way (Transfer::awaitHandshake()).
    QString handshake(Channel& channel, ssl_ctx_st* context, ssl_session_st* session,
                      std::int64_t timeoutMs, Transfer* transfer = nullptr);

    // The login (FtpLogin.cpp).

    // The steps of connect(): the connection (its failure noted and the client closed), the
    // greeting with the TLS that comes before or after it, USER and PASS, PBSZ and PROT with TLS,
    // FEAT with what it tells of listings and digests.
    void openControl();
    void greet();
    void logIn();
    void protectData();
    void askFeatures();
    // "AUTH TLS", then secureControl().
    void startControlTls();
    // The handshake and the certificate check on the control connection.
    void secureControl();
    // Accepts the control connection's certificate or throws (see connect()).
    void checkCertificate();
    void sendType(TransferType type);

    // The transfers (FtpTransfer.cpp), besides Transfer's own steps.

    // Asks for a passive port and starts the data connection to it; the transfer waits until it
    // is made, once its command has gone.
    std::unique_ptr<Channel> openDataConnection();
    // Once the server has closed the data connection of an upload, it has read all of it, and the
    // next passive-mode request goes at once instead of after the closing reply: the server answers
    // it after that reply, and the next transfer takes its answer. A round trip less per file.
    void askPassiveAhead(Channel& data);
    // The closing reply of a transfer (226 or 250), which a reply to the request sent ahead may
    // precede.
    void readClosingReply();
    // A data connection on which nothing moved for the stall time-out: the server is gone or
    // holds the transfer; the connection is closed.
    [[noreturn]] void failStalled(const SiteText& what);
    // A Cancel stopped the running transfer: its replies are left due (settleAbort()).
    void abortTransferFromOutside();

    // The listings (FtpListing.cpp).
    QByteArray readListing(const std::string& command);

    // The digests (FtpDigest.cpp).
    enum class DigestCommand { Hash, XSha256, XSha1, XMd5 };
    struct DigestOffer {
        ContentDigest::Algorithm algorithm;
        DigestCommand command;
    };
    // The digest offers in a reply to "FEAT", strongest first; current: the algorithm that HASH
    // uses now, when the reply marks one.
    static std::vector<DigestOffer> digestOffers(const std::string& features,
                                                 std::optional<ContentDigest::Algorithm>& current);
    // digest() with the offers in turn, target already checked for the wire.
    std::optional<FileDigest> askDigest(const std::string& target);
    // The digest in the reply (code, all its lines) to offer's command; none when it holds none
    // of the form the command gives.
    static std::optional<FileDigest> digestInReply(const DigestOffer& offer, int code,
                                                   const std::string& reply);

    QString m_user;
    QString m_trustedCertificate;
    int m_connectTimeoutMs = 15000;
    int m_stallTimeoutMs = 60000;
    TransferType m_type = TransferType::Ascii;
    WorkEvents m_events;

    // The transfer that runs, while one does.
    Transfer* m_transfer = nullptr;
    bool m_hasMlsd = false;
    std::vector<DigestOffer> m_digestOffers;
    std::optional<ContentDigest::Algorithm> m_hashAlgorithm;
    bool m_listingComplete = true;
    bool m_epsvRefused = false;
    // lastUploadFollows(): the next upload asks nothing ahead.
    bool m_lastUpload = false;
    QString m_lastSizeName;
    std::int64_t m_lastSize = -1;
};
