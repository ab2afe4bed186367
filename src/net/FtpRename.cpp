#include "net/FtpClient.h"

#include <QCoreApplication>

#include "net/FtpWire.h"

// The commands on one remote file or directory: RNFR and RNTO (sent together where the server
// takes that), DELE, MKD, SIZE.

using FtpWire::LosesPairedCommands;
using FtpWire::toWire;

void FtpClient::makeDir(const QString& name) {
    naming(SiteText::translate("FtpClient", "Could not create the directory %1").arg(name),
           [&] { sendExpecting("MKD " + toWire(name), {257}); });
}

void FtpClient::remove(const QString& name) {
    naming(SiteText::translate("FtpClient", "Could not delete %1").arg(name),
           [&] { sendExpecting("DELE " + toWire(name), {250}); });
}

void FtpClient::rename(const QString& from, const QString& to) {
    naming(SiteText::translate("FtpClient", "Could not rename %1 to %2").arg(from, to), [&] {
        const std::string server = serverKey();
        if (LosesPairedCommands::holds(server)) {
            sendExpecting("RNFR " + toWire(from), {350});
            sendExpecting("RNTO " + toWire(to), {250});
            return;
        }
        std::string reply;
        // RNFR and RNTO go together, saving a round trip per file. The server checks the pair
        // itself: an RNTO whose RNFR it refused gets "503" and renames nothing.
        requireConnected();
        sendLines({"RNFR " + toWire(from), "RNTO " + toWire(to)});
        const int fromCode = readReply(reply);
        std::string toReply;
        int toCode = 0;
        try {
            toCode = readReply(toReply);
        } catch (const SiteAborted&) {
            throw;
        } catch (const ConnectFailure&) {
            // RNFR answered but RNTO never: the server lost the second command of the packet.
            if (fromCode == 350)
                LosesPairedCommands::note(server);
            throw;
        } catch (const SiteError&) {
            if (fromCode == 350)
                throw;
            // The refusal of RNFR says more than the connection that the server closed after it.
            close();
            fail(reply, fromCode);
        }
        if (fromCode != 350)
            fail(reply, fromCode);
        if (toCode != 250)
            fail(toReply, toCode);
    });
}

std::int64_t FtpClient::size(const QString& name) {
    requireConnected();
    std::string reply;
    const std::string command = "SIZE " + toWire(name);
    const bool ascii = m_type == TransferType::Ascii;
    // Servers refuse SIZE in ASCII mode, where the size would depend on the line ends.
    if (ascii)
        sendCommand("TYPE I", reply);
    std::int64_t size = -1;
    if (sendCommand(command, reply) == 213) {
        bool ok = false;
        const qlonglong value = QByteArray(reply.c_str()).mid(4).trimmed().toLongLong(&ok);
        if (ok && value >= 0)
            size = value;
    }
    if (ascii)
        sendCommand("TYPE A", reply);
    m_lastSizeName = name;
    m_lastSize = size;
    return size;
}
