/*
 * Runs bytes through an OpenSSL digest, rewriting line ends on the way when asked, and counts the
 * line ends as they came in. add() does the counting, then hands update() the runs between the
 * places where a CR is dropped or inserted. m_lastWasCr carries over from call to call, so the
 * result does not depend on how the data is cut up. A failure in the constructor or update() sets
 * m_failed for good: size and counts go on, but hex() stays empty.
 */
#include "net/ContentDigest.h"

#include <QFile>

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

const EVP_MD* digestOf(ContentDigest::Algorithm algorithm) {
    switch (algorithm) {
    case ContentDigest::Algorithm::Sha1:
        return EVP_sha1();
    case ContentDigest::Algorithm::Md5:
        return EVP_md5();
    case ContentDigest::Algorithm::Sha256:
        break;
    }
    return EVP_sha256();
}

} // namespace

void ContentDigest::ContextFree::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

// OpenSSL's digests use the processor's SHA instructions where it has them: an upload digests
// every file it sends, and a blog of some hundred pictures would otherwise spend more time
// hashing than sending on a fast line.
ContentDigest::ContentDigest(Algorithm algorithm, LineEnds form)
    : m_context(EVP_MD_CTX_new()), m_form(form) {
    // Without a context the init call is skipped, and m_failed then keeps update() from using the
    // null pointer.
    m_failed = !m_context || EVP_DigestInit_ex(m_context.get(), digestOf(algorithm), nullptr) != 1;
}

ContentDigest::~ContentDigest() = default;

void ContentDigest::update(const char* data, std::int64_t length) {
    if (length > 0 && !m_failed &&
        EVP_DigestUpdate(m_context.get(), data, std::size_t(length)) != 1)
        m_failed = true;
}

void ContentDigest::add(const char* data, std::int64_t length) {
    if (length <= 0)
        return;
    m_size += length;
    // The line ends, found with memchr: pictures hold few LFs, and text files are small.
    const auto previousIsCr = [&](std::int64_t at) {
        // The byte before the first one belongs to the previous call, so m_lastWasCr may change
        // only at the end of add().
        return at == 0 ? m_lastWasCr : data[at - 1] == '\r';
    };
    for (const char* lf = static_cast<const char*>(std::memchr(data, '\n', std::size_t(length)));
         lf != nullptr; lf = static_cast<const char*>(
                            std::memchr(lf + 1, '\n', std::size_t(data + length - lf - 1)))) {
        if (previousIsCr(lf - data))
            ++m_crLfPairs;
        else
            ++m_loneLfs;
    }

    switch (m_form) {
    case LineEnds::AsSent:
        update(data, length);
        break;
    case LineEnds::Lf: {
        // A CR is held back until the next byte shows whether it ends a line; a CR that ended
        // the last call waits here.
        std::int64_t start = 0;
        // The CR held back by the last call turned out to be an ordinary byte, so it is digested
        // first; before an LF it is left out.
        if (m_lastWasCr && data[0] != '\n')
            update("\r", 1);
        for (std::int64_t at = 0; at < length; ++at) {
            if (data[at] != '\r')
                continue;
            // Past this check the CR stands before an LF or at the end of the data. For "a CR LF
            // b" the runs are "a" and "LF b".
            if (at + 1 < length && data[at + 1] != '\n')
                continue;
            update(data + start, at - start);
            start = at + 1;
        }
        update(data + start, length - start);
        break;
    }
    case LineEnds::CrLf: {
        std::int64_t start = 0;
        for (const char* lf =
                 static_cast<const char*>(std::memchr(data, '\n', std::size_t(length)));
             lf != nullptr; lf = static_cast<const char*>(
                                std::memchr(lf + 1, '\n', std::size_t(data + length - lf - 1)))) {
            const std::int64_t at = lf - data;
            if (previousIsCr(at))
                continue;
            update(data + start, at - start);
            update("\r", 1);
            // The LF itself opens the next run, so "a LF b" goes out as "a", CR, "LF b".
            start = at;
        }
        update(data + start, length - start);
        break;
    }
    }
    m_lastWasCr = data[length - 1] == '\r';
}

QByteArray ContentDigest::hex() const {
    if (m_failed)
        return {};
    // Finishing ends a context, so a copy is finished and the running one can take more bytes. A
    // held-back CR goes into the copy alone, as an LF may still follow.
    const std::unique_ptr<EVP_MD_CTX, ContextFree> copy(EVP_MD_CTX_new());
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), m_context.get()) != 1)
        return {};
    // A CR held back at the end is a byte of the file like any other.
    if (m_form == LineEnds::Lf && m_lastWasCr && EVP_DigestUpdate(copy.get(), "\r", 1) != 1)
        return {};
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(copy.get(), digest.data(), &length) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(digest.data()), int(length)).toHex();
}

// After a read error the bytes already read stay in the digest, and true tells only of the
// reading: a digest failure shows in hex().
bool ContentDigest::addFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    std::vector<char> buffer(std::size_t{256} * 1024);
    for (;;) {
        const qint64 read = file.read(buffer.data(), qint64(buffer.size()));
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        add(buffer.data(), read);
    }
}

QByteArray ContentDigest::ofFile(const QString& path, Algorithm algorithm, LineEnds form) {
    ContentDigest digest(algorithm, form);
    return digest.addFile(path) ? digest.hex() : QByteArray();
}

bool ContentDigest::fromName(const QString& name, Algorithm& algorithm) {
    // Hyphens and case do not count: "sha-256" becomes "SHA256". algorithm is left alone when
    // nothing matches.
    const QString plain = name.trimmed().toUpper().remove(QLatin1Char('-'));
    if (plain == QLatin1String("SHA256"))
        algorithm = Algorithm::Sha256;
    else if (plain == QLatin1String("SHA1"))
        algorithm = Algorithm::Sha1;
    else if (plain == QLatin1String("MD5"))
        algorithm = Algorithm::Md5;
    else
        return false;
    return true;
}

QString ContentDigest::name(Algorithm algorithm) {
    switch (algorithm) {
    case Algorithm::Sha1:
        return QStringLiteral("SHA-1");
    case Algorithm::Md5:
        return QStringLiteral("MD5");
    case Algorithm::Sha256:
        break;
    }
    return QStringLiteral("SHA-256");
}

// Two digits for each byte of the digest: 20 bytes for SHA-1, 16 for MD5, 32 for SHA-256.
int ContentDigest::hexLength(Algorithm algorithm) {
    switch (algorithm) {
    case Algorithm::Sha1:
        return 40;
    case Algorithm::Md5:
        return 32;
    case Algorithm::Sha256:
        break;
    }
    return 64;
}
