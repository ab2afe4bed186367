#include "net/ConnectionLog.h"
#include "net/SftpConnection.h"

#include <QCoreApplication>
#include <deque>

using namespace SftpMessages;
using namespace SftpDetail;

namespace {

// Bounds of one directory listing: rounds in a row that bring no name, and names in all.
constexpr int kMaxEmptyListingRounds = 100;
// How many rounds of a directory listing are asked for before the first answer.
constexpr int kListingRoundsAhead = 8;
constexpr qsizetype kMaxListingNames = 200000;

// Takes the entries of one round of a listing into found: every name, or (filesOnly) the plain
// files; complete turns false at an entry that may be a file or not.
void takeEntries(const std::vector<NameEntry>& entries, bool filesOnly, QList<RemoteFile>& found,
                 bool& complete) {
    for (const NameEntry& entry : entries) {
        if (entry.name == "." || entry.name == "..")
            continue;
        const Attributes& attributes = entry.attributes;
        const RemoteFile file{QString::fromUtf8(entry.name),
                              attributes.hasSize() ? std::int64_t(attributes.size) : -1,
                              attributes.hasTimes() ? QString::number(attributes.modified)
                                                    : QString()};
        if (!filesOnly) {
            found.append(file);
            continue;
        }
        // A server that leaves out the file type still writes "ls -l" lines; an entry
        // of neither kind may be a file.
        if (attributes.hasType()) {
            if (attributes.isRegular())
                found.append(file);
        } else if (entry.longName.startsWith('-')) {
            found.append(file);
        } else if (!entry.longName.startsWith('d')) {
            complete = false;
        }
    }
}

} // namespace

QList<RemoteFile> SftpClient::readDirectory(bool filesOnly) {
    requireConnected();
    QList<RemoteFile> found;
    bool complete = true;
    naming(SiteText::translate("SftpClient", "Could not list the directory"), [&] {
        Writer open;
        open.string(m_connection->current.toUtf8());
        const Reply opened = request(FxpOpendir, open.bytes());
        if (opened.type != FxpHandle)
            opened.fail();
        // A handle cut short is sent back empty, which the server refuses.
        const QByteArray handle = readHandle(opened.body).value_or(QByteArray());
        Writer next;
        next.string(handle);
        // Several rounds are asked for at once: a distant server would otherwise spend a round
        // trip on each. The answers come in the order asked; those asked beyond the end are
        // answered for nobody.
        std::deque<std::uint32_t> asked;
        const auto askNext = [&] { asked.push_back(ask(FxpReaddir, next.bytes())); };
        const auto forgetAsked = [&] {
            if (!m_connection)
                return;
            for (const std::uint32_t id : asked)
                m_connection->drop(id);
            asked.clear();
        };
        for (int i = 0; i < kListingRoundsAhead; ++i)
            askNext();
        // A blog directory holds a few hundred names, which servers send in rounds of about a
        // hundred; a server whose rounds bring nothing, or names without end, is never done.
        int emptyRounds = 0;
        qsizetype names = 0;
        try {
            for (;;) {
                const Reply reply = awaitReply(asked.front());
                asked.pop_front();
                noteReply(reply);
                if (reply.type == FxpStatus && reply.status().code == FxEof)
                    break;
                if (reply.type != FxpName)
                    reply.fail();
                askNext();
                const std::optional<std::vector<NameEntry>> entries = readNames(reply.body);
                if (!entries)
                    failMalformed();
                emptyRounds = entries->empty() ? emptyRounds + 1 : 0;
                names += qsizetype(entries->size());
                if (emptyRounds > kMaxEmptyListingRounds || names > kMaxListingNames)
                    failConnection(SiteText::translate(
                                       "SftpClient", "%1 sent a directory listing without end; the "
                                                     "connection was closed.")
                                       .arg(hostName(m_account)));
                takeEntries(*entries, filesOnly, found, complete);
            }
        } catch (...) {
            forgetAsked();
            throw;
        }
        forgetAsked();
        // Nothing waits for the directory's CLOSE: its answer tells nothing about the listing,
        // and the next request goes out behind it at once.
        closeWithoutWaiting(handle);
    });
    if (filesOnly)
        m_listingComplete = complete;
    return found;
}

void SftpClient::list(QStringList& names) {
    names.clear();
    for (const RemoteFile& file : readDirectory(false))
        names.append(file.name);
}

QStringList SftpClient::listFiles() {
    QStringList names;
    for (const RemoteFile& file : readDirectory(true))
        names.append(file.name);
    return names;
}

QList<RemoteFile> SftpClient::listFileDetails() {
    return readDirectory(true);
}
