#pragma once

#include "net/FtpClient.h"
#include "net/FtpControl.h"

// The wind-up that every transfer shares, for the units that run one.

template <typename Loop>
void FtpClient::moveData(const QString& activity, bool reportsWork, Loop loop, bool asksAhead) {
    const auto finished = [&] {
        if (reportsWork)
            m_events.finished();
    };
    try {
        loop();
        endDataTls();
    } catch (const SocketTimeout&) {
        finished();
        failStalled(activity);
    } catch (const SiteAborted&) {
        abortTransferFromOutside();
    } catch (const SocketError&) {
        // The server closed the data connection; its closing reply says why.
    } catch (const CommandError&) {
        // This side cannot go on (the local file, a limit the server broke): the transfer is
        // stopped and the control connection kept in step for the next command.
        finished();
        abort();
        m_transferRunning = false;
        m_abortRequested = false;
        throw;
    }
    finished();
    finishTransfer(asksAhead);
}
