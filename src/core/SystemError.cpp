#include "core/SystemError.h"

#include <QCoreApplication>
#include <cstring>

namespace {

// strerror_r comes in two forms, chosen by the C library's feature macros: the GNU one returns
// the text (in the buffer or a static string of its own), the XSI one fills the buffer and
// returns 0 on success. One overload reads each.
[[maybe_unused]] const char* textOf(const char* result, const char* /*buffer*/) {
    return result;
}

[[maybe_unused]] const char* textOf(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}

} // namespace

QString systemErrorText(int error) {
    char buffer[256] = {};
    const char* text = textOf(strerror_r(error, buffer, sizeof buffer), buffer);
    if (!text || !*text)
        return QCoreApplication::translate("SystemError", "Unknown error %1").arg(error);
    return QString::fromLocal8Bit(text);
}
