#pragma once

#include <QFont>

namespace DialogFont {

// The dialogs' font: Tahoma where it is installed, 11 pixels high.
QFont tahoma11();

} // namespace DialogFont
