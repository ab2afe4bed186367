#include "net/TlsChannel.h"

#include "core/HostName.h"
#include "net/ServerText.h"

#include <QByteArray>
#include <QCoreApplication>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <sys/socket.h>

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// TLS reads and writes the socket through this BIO rather than OpenSSL's socket BIO, which
// writes with write(): a peer that has gone would raise SIGPIPE. send() with MSG_NOSIGNAL makes
// that an error like any other. The BIO's data points at the channel's descriptor.
int channelFd(BIO* bio) {
    return *static_cast<const int*>(BIO_get_data(bio));
}

int bioWrite(BIO* bio, const char* data, int length) {
    BIO_clear_retry_flags(bio);
    const ssize_t sent = ::send(channelFd(bio), data, std::size_t(length), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return int(sent);
}

int bioRead(BIO* bio, char* data, int length) {
    BIO_clear_retry_flags(bio);
    const ssize_t received = ::recv(channelFd(bio), data, std::size_t(length), 0);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    else if (received == 0)
        BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    return int(received);
}

long bioControl(BIO* bio, int command, long /*number*/, void* /*pointer*/) {
    if (command == BIO_CTRL_FLUSH)
        return 1;
    if (command == BIO_CTRL_EOF)
        return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0 ? 1 : 0;
    return 0;
}

int bioCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* socketBioMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "Morvane FTP socket");
        if (made) {
            BIO_meth_set_write(made, bioWrite);
            BIO_meth_set_read(made, bioRead);
            BIO_meth_set_ctrl(made, bioControl);
            BIO_meth_set_create(made, bioCreate);
        }
        return made;
    }();
    return method;
}

// Why the last TLS call failed, from OpenSSL's error queue (which is emptied).
QString tlsFailure(int sslError) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code != 0) {
        const char* reason = ERR_reason_error_string(code);
        return reason ? QString::fromUtf8(reason)
                      : QCoreApplication::translate("TlsChannel", "TLS error %1")
                            .arg(qulonglong(code), 0, 16);
    }
    if (sslError == SSL_ERROR_SYSCALL || sslError == SSL_ERROR_ZERO_RETURN)
        return QCoreApplication::translate("TlsChannel", "the connection was closed");
    return QCoreApplication::translate("TlsChannel", "TLS error %1").arg(sslError);
}

// Notes every failed check of the server's chain and lets the handshake go on: whether the
// certificate is accepted is decided afterwards, with the fingerprint the user trusts at hand.
// Nothing is sent over the connection before that decision.
int collectVerifyError(int ok, X509_STORE_CTX* store) {
    if (ok == 0) {
        const auto* ssl = static_cast<const SSL*>(
            X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
        auto* errors = ssl ? static_cast<std::vector<int>*>(SSL_get_app_data(ssl)) : nullptr;
        const int error = X509_STORE_CTX_get_error(store);
        if (errors && std::find(errors->begin(), errors->end(), error) == errors->end())
            errors->push_back(error);
    }
    return 1;
}

// The SHA-256 of the certificate's DER as colon-separated upper-case hex ("AB:CD:...").
QString fingerprint(const X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return QString();
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex(':').toUpper());
}

QString nameText(const X509_NAME* name) {
    const std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return QString();
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // The certificate's names are the server's words: a bidirectional override in them would
    // turn round what the trust question shows.
    return ServerText::escaped(QString::fromUtf8(data, qsizetype(length)));
}

QString timeText(const ASN1_TIME* time) {
    std::tm parts{};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return QStringLiteral("(unknown)");
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d UTC", parts.tm_year + 1900,
                             parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                             parts.tm_sec);
}

// One failed check as the user reads it.
QString verifyErrorText(int error) {
    switch (error) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
        return QCoreApplication::translate("TlsChannel",
                                           "the certificate is for another host name");
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return QCoreApplication::translate("TlsChannel", "the certificate is for another address");
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return QCoreApplication::translate(
            "TlsChannel", "it is issued by an authority that this system does not trust");
    default:
        return QString::fromUtf8(X509_verify_cert_error_string(error));
    }
}

// The key-exchange groups that a TLS handshake offers, in the order of OpenSSL's own default.
constexpr const char* kTlsGroups[] = {"x25519",    "secp256r1", "x448",      "secp521r1",
                                      "secp384r1", "ffdhe2048", "ffdhe3072", "ffdhe4096",
                                      "ffdhe6144", "ffdhe8192"};

// The group that each server (host and port) chose in its last handshake. A client sends a key
// share for its first group only; a server that takes another one asks again (a
// HelloRetryRequest), which costs a round trip on every handshake, data connections included.
// Its own choice goes first from then on.
class ChosenGroups {
public:
    static std::string offerFor(const std::string& server) {
        std::string chosen;
        {
            const std::lock_guard lock(mutex());
            const auto found = groups().find(server);
            if (found != groups().end())
                chosen = found->second;
        }
        return listWithFirst(chosen);
    }
    static void note(const std::string& server, const std::string& group) {
        const std::lock_guard lock(mutex());
        groups()[server] = group;
    }
    static std::string listWithFirst(const std::string& first) {
        std::string list = first;
        for (const char* group : kTlsGroups) {
            if (group == first)
                continue;
            if (!list.empty())
                list += ':';
            list += group;
        }
        return list;
    }

private:
    static std::mutex& mutex() {
        static std::mutex instance;
        return instance;
    }
    static std::map<std::string, std::string>& groups() {
        static std::map<std::string, std::string> instance;
        return instance;
    }
};

// What SSL_get_error() says of a call that did not succeed, as a step.
TlsChannel::Step stepOf(int error, QString& failure) {
    if (error == SSL_ERROR_WANT_READ)
        return TlsChannel::Step::WantRead;
    if (error == SSL_ERROR_WANT_WRITE)
        return TlsChannel::Step::WantWrite;
    failure = tlsFailure(error);
    return TlsChannel::Step::Failed;
}

} // namespace

void TlsChannel::ContextFree::operator()(ssl_ctx_st* context) const {
    SSL_CTX_free(context);
}

void TlsChannel::SessionFree::operator()(ssl_session_st* session) const {
    SSL_SESSION_free(session);
}

void TlsChannel::SslFree::operator()(ssl_st* ssl) const {
    SSL_free(ssl);
}

TlsChannel::TlsChannel(TcpSocket s) : socket(std::move(s)), fd(socket.fd()) {}

TlsChannel::~TlsChannel() {
    // Freed before the socket closes; the descriptor belongs to the socket, not to TLS.
    m_ssl.reset();
    socket.close();
}

TlsChannel::Context TlsChannel::clientContext(const std::string& server) {
    Context context(SSL_CTX_new(TLS_client_method()));
    if (!context)
        return context;
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(context.get());
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, collectVerifyError);
    // Many servers close a data connection without close_notify. Whether a transfer was whole
    // is what the server's reply on the protected control connection says.
    SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set1_groups_list(context.get(), ChosenGroups::offerFor(server).c_str());
    return context;
}

QString TlsChannel::setupFailure() {
    return tlsFailure(SSL_ERROR_SSL);
}

QString TlsChannel::beginHandshake(ssl_ctx_st* context, ssl_session_st* session,
                                   const QString& host) {
    m_ssl.reset(SSL_new(context));
    SSL* ssl = m_ssl.get();
    BIO* bio = ssl ? BIO_new(socketBioMethod()) : nullptr;
    if (!bio)
        return tlsFailure(SSL_ERROR_SSL);
    BIO_set_data(bio, &fd);
    SSL_set_bio(ssl, bio, bio);
    SSL_set_app_data(ssl, &m_verifyErrors);
    // The certificate must name the host as the user typed it: its address when it is one,
    // otherwise its name, which also tells a server with several sites which one is meant (SNI).
    const std::string name = host.toStdString();
    if (isNumericAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl, name.c_str());
        SSL_set1_host(ssl, name.c_str());
    }
    if (session)
        SSL_set_session(ssl, session);
    return QString();
}

TlsChannel::Step TlsChannel::handshakeStep(QString& failure) {
    ERR_clear_error();
    const int result = SSL_connect(m_ssl.get());
    if (result == 1)
        return Step::Done;
    return stepOf(SSL_get_error(m_ssl.get(), result), failure);
}

TlsChannel::Step TlsChannel::write(const char* data, std::size_t length, std::size_t& sent,
                                   QString& failure) {
    ERR_clear_error();
    sent = 0;
    const int result = SSL_write_ex(m_ssl.get(), data, length, &sent);
    if (result == 1)
        return Step::Done;
    return stepOf(SSL_get_error(m_ssl.get(), result), failure);
}

TlsChannel::Step TlsChannel::read(char* buffer, std::size_t length, std::size_t& received,
                                  QString& failure) {
    ERR_clear_error();
    received = 0;
    const int result = SSL_read_ex(m_ssl.get(), buffer, length, &received);
    if (result == 1)
        return Step::Done;
    const int error = SSL_get_error(m_ssl.get(), result);
    if (error == SSL_ERROR_ZERO_RETURN)
        return Step::Closed;
    return stepOf(error, failure);
}

bool TlsChannel::holdsUnread() const {
    return SSL_has_pending(m_ssl.get()) != 0;
}

bool TlsChannel::holdsDecrypted() const {
    return SSL_pending(m_ssl.get()) > 0;
}

bool TlsChannel::onlyTlsWaiting() {
    // Not everything that arrives is the server's: a TLS 1.3 server sends its session tickets
    // after the handshake, and TLS may send records of its own at any time. SSL_peek takes those
    // in and reads no byte of the server's; only such a byte or the end of the connection tells
    // that the session is over.
    ERR_clear_error();
    char byte = 0;
    std::size_t peeked = 0;
    const int result = SSL_peek_ex(m_ssl.get(), &byte, 1, &peeked);
    const int error = result == 1 ? SSL_ERROR_NONE : SSL_get_error(m_ssl.get(), result);
    ERR_clear_error();
    return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
}

TlsChannel::Step TlsChannel::shutdownStep() {
    // SSL_shutdown returns once close_notify is sent (0) or both sides have sent theirs (1); the
    // server's is not waited for.
    ERR_clear_error();
    const int result = SSL_shutdown(m_ssl.get());
    if (result >= 0)
        return Step::Done;
    if (SSL_get_error(m_ssl.get(), result) != SSL_ERROR_WANT_WRITE) {
        ERR_clear_error();
        return Step::Closed;
    }
    return Step::WantWrite;
}

void TlsChannel::notifyClose() {
    if (!m_ssl)
        return;
    ERR_clear_error();
    SSL_shutdown(m_ssl.get());
    ERR_clear_error();
}

ssl_ctx_st* TlsChannel::context() const {
    return SSL_get_SSL_CTX(m_ssl.get());
}

TlsChannel::Session TlsChannel::sessionCopy() const {
    const Session current(SSL_get1_session(m_ssl.get()));
    return Session(current ? SSL_SESSION_dup(current.get()) : nullptr);
}

bool TlsChannel::sessionReused() const {
    return SSL_session_reused(m_ssl.get()) == 1;
}

bool TlsChannel::showsCertificateOf(const TlsChannel& other) const {
    const X509* shown = SSL_get0_peer_certificate(m_ssl.get());
    const X509* checked = SSL_get0_peer_certificate(other.m_ssl.get());
    return shown && checked && X509_cmp(shown, checked) == 0;
}

QString TlsChannel::version() const {
    return QString::fromLatin1(SSL_get_version(m_ssl.get()));
}

QString TlsChannel::cipher() const {
    return QString::fromLatin1(SSL_get_cipher_name(m_ssl.get()));
}

void TlsChannel::rememberGroup(const std::string& server) {
    SSL* ssl = m_ssl.get();
    const int group = SSL_get_negotiated_group(ssl);
    if (const char* name = group != 0 ? SSL_group_to_name(ssl, group) : nullptr) {
        ChosenGroups::note(server, name);
        SSL_CTX_set1_groups_list(SSL_get_SSL_CTX(ssl), ChosenGroups::listWithFirst(name).c_str());
    }
}

TlsChannel::PeerCertificate TlsChannel::peerCertificate() {
    PeerCertificate peer;
    SSL* ssl = m_ssl.get();
    const X509* certificate = SSL_get0_peer_certificate(ssl);
    if (!certificate)
        return peer;
    peer.shown = true;
    std::vector<int>& errors = m_verifyErrors;
    const long result = SSL_get_verify_result(ssl);
    if (result != X509_V_OK && std::find(errors.begin(), errors.end(), int(result)) == errors.end())
        errors.push_back(int(result));
    for (const int error : errors)
        peer.reasons.append(verifyErrorText(error));
    peer.reasons.removeDuplicates();
    peer.fingerprint = fingerprint(certificate);
    peer.subject = nameText(X509_get_subject_name(certificate));
    peer.issuer = nameText(X509_get_issuer_name(certificate));
    peer.validFrom = timeText(X509_get0_notBefore(certificate));
    peer.validTo = timeText(X509_get0_notAfter(certificate));
    return peer;
}
