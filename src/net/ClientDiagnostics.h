#pragma once

#include "net/SiteError.h"

#include <QString>

// What the network clients share for telling about their connection: the lines of the connection
// log with the protocol, host and port in front ("ftps example.org:21 > USER anna"), the failure
// of the connection that closes it, and the naming of the step that an error ended.
//
// A client derives from it and says who its peer is (logPeer()) and how its connection is closed
// without a word to the server (dropConnection()).
class ClientDiagnostics {
public:
    // The protocol ("ftp", "ftps", "ftps-implicit", "sftp"), host and port of a log line.
    struct LogPeer {
        const char* protocol;
        QString host;
        int port;
    };

protected:
    ClientDiagnostics() = default;
    ~ClientDiagnostics() = default;
    ClientDiagnostics(const ClientDiagnostics&) = default;
    ClientDiagnostics& operator=(const ClientDiagnostics&) = default;

    virtual LogPeer logPeer() const = 0;
    // Closes the connection at once, without telling the server.
    virtual void dropConnection() = 0;

    // A line of the connection log, with the protocol, host and port in front (ConnectionLog).
    // Nothing is formatted while the log is off.
    void note(const QString& text) const;
    // The connection cannot go on: "closed: what" goes to the log, the connection is closed and
    // SiteError(what) thrown.
    [[noreturn]] void failConnection(const SiteText& what);
    [[noreturn]] void failConnection(const QString& what) {
        failConnection(SiteText::verbatim(what));
    }

    // Runs step; a SiteError from it is thrown again with what names the step in front of the
    // server's reply ("Could not send file3.htm: 553 Could not create file."), its code kept. A
    // Cancel (SiteAborted) goes through as it is.
    template <typename Step> static auto naming(const SiteText& what, Step step) {
        try {
            return step();
        } catch (const SiteAborted&) {
            throw;
        } catch (const SiteError& error) {
            throw SiteError(what + SiteText::verbatim(QStringLiteral(": ")) + error, error.code());
        }
    }
    template <typename Step> static auto naming(const QString& what, Step step) {
        return naming(SiteText::verbatim(what), step);
    }
};
