// Feeds arbitrary bytes to the directory listing reader as a server might send them, as MLSD and
// as LIST, and checks what the upload relies on: every name is one line of the listing, none is
// empty, there are never more names than lines, and an input of known lines only is complete.
#include "net/DirectoryListing.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "listing_fuzzer: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray listing(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lines = listing.count('\n') + 1;
    for (const bool mlsd : {true, false}) {
        bool complete = false;
        const QStringList names = DirectoryListing::files(listing, mlsd, &complete);
        Check(names.size() <= lines, "more names than lines");
        for (const QString& name : names) {
            Check(!name.isEmpty(), "an empty name");
            Check(!name.contains(QLatin1Char('\n')), "a name across lines");
        }
        // The same listing read twice gives the same answer.
        bool again = !complete;
        Check(DirectoryListing::files(listing, mlsd, &again) == names && again == complete,
              "a second reading differs");
    }
    // A listing of one well-formed Unix line names exactly that line's name.
    const QByteArray tail = listing.left(64).replace('\n', ' ').replace('\r', ' ').trimmed();
    if (!tail.isEmpty()) {
        const QByteArray line = "-rw-r--r--    1 user group 400 Dec 16 12:12 " + tail + "\r\n";
        bool complete = false;
        const QStringList names = DirectoryListing::files(line, false, &complete);
        Check(complete && names.size() == 1 && names.first() == QString::fromUtf8(tail),
              "a well-formed line read wrongly");
    }
    return 0;
}
