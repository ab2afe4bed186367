#pragma once

#include <QFont>

namespace DialogFont {

// The dialogs' font: Tahoma where it is installed, 11 pixels high.
QFont Tahoma11();

} // namespace DialogFont
