#pragma once

#include <QFont>

namespace DialogFont {

// The font of the main window and its dialogs, 11 pixels high: Tahoma where it is installed,
// otherwise Liberation Sans, whose texts at that size take the room Tahoma's take. The controls
// are sized for those texts; DejaVu Sans, the usual fallback, is about a tenth wider and cut
// hints, labels and radio buttons off.
QFont windowFont();

} // namespace DialogFont
