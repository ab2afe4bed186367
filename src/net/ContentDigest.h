#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

struct evp_md_ctx_st;

// The digest of bytes as they pass, in one of the algorithms that servers compute of their files,
// with their line ends counted. A transfer feeds it the bytes as it reads them from the local
// file, so that what it tells is what went, whatever happens to the file meanwhile.
//
// A text transfer lets the server store its own line ends: LF for each CR LF, or CR LF for each
// lone LF. form digests the bytes as such a server keeps them, so that its digest of its copy can
// be compared with the local file.
class ContentDigest {
public:
    enum class Algorithm { Sha256, Sha1, Md5 };
    // The bytes digested: as they come, with every CR LF made LF, or every lone LF made CR LF.
    enum class LineEnds { AsSent, Lf, CrLf };

    explicit ContentDigest(Algorithm algorithm = Algorithm::Sha256,
                           LineEnds form = LineEnds::AsSent);
    ~ContentDigest();
    ContentDigest(const ContentDigest&) = delete;
    ContentDigest& operator=(const ContentDigest&) = delete;

    void add(const char* data, std::int64_t length);
    // Adds all of a file's bytes; false when it cannot be read.
    bool addFile(const QString& path);
    // The digest of the bytes so far in lower-case hex; more may be added afterwards. Empty when
    // the digest could not be computed.
    QByteArray hex() const;

    // The bytes added, before any conversion of form.
    std::int64_t size() const { return m_size; }
    // The CR LF pairs among them, and the LFs that follow no CR.
    std::int64_t crLfPairs() const { return m_crLfPairs; }
    std::int64_t loneLfs() const { return m_loneLfs; }

    // The digest of a file's bytes in form, in hex; empty when it cannot be read.
    static QByteArray ofFile(const QString& path, Algorithm algorithm,
                             LineEnds form = LineEnds::AsSent);
    // The algorithm that a server names ("SHA-256", "sha1", "MD5"), when it is one of these.
    static bool fromName(const QString& name, Algorithm& algorithm);
    static QString name(Algorithm algorithm);
    // How many hex digits a digest of algorithm has.
    static int hexLength(Algorithm algorithm);

private:
    void update(const char* data, std::int64_t length);

    struct ContextFree {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextFree> m_context;
    LineEnds m_form;
    bool m_failed = false;
    std::int64_t m_size = 0;
    std::int64_t m_crLfPairs = 0;
    std::int64_t m_loneLfs = 0;
    // Whether the last byte added was a CR; with LineEnds::Lf it has not been digested yet.
    bool m_lastWasCr = false;
};
