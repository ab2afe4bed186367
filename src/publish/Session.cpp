#include "publish/Session.h"

#include "core/Shell.h"

namespace Publish {

FtpClient& Session::clientFor(WindowStatus& window) {
    m_client.setWorkEvents({[&window](std::int64_t expected) { window.transferStarted(expected); },
                            [&window](std::int64_t done) { window.transferProgressed(done); },
                            [&window] { window.transferFinished(); }});
    return m_client;
}

} // namespace Publish
