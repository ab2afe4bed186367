#pragma once

#include <QString>

class QAbstractButton;
class QGroupBox;

// Room for the longer texts of a translation in windows laid out by pixel for the texts as
// written: how much a control's text lacks, and widening it by that.
namespace TextFit {

// A caption as it is drawn and spoken: a single "&" marks the access key and is not shown, "&&"
// is one "&".
QString shownText(const QString& caption);

// The pixels that the caption of a push button, check box or radio button lacks to be drawn
// whole at the button's present width; 0 when it fits.
int lacking(const QAbstractButton* button);
// The pixels that the title of a group box lacks.
int lacking(const QGroupBox* box);
// Widens button to the right by what its caption lacks; the pixels it grew.
int widen(QAbstractButton* button);

} // namespace TextFit
