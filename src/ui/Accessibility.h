#pragma once

#include <QString>

#include <functional>

class QSlider;

// What assistive technology (a screen reader, through the desktop's accessibility bus) learns of
// the controls whose own accessible interfaces say too little: sliders speak their values as
// their labels show them, menu items their captions without the " |" that parts the menu bar's
// commands, and the picture panel is a button that names its picture.
namespace Accessibility {

// Makes these interfaces the ones Qt hands out. Once, before the first window is built; later
// calls do nothing.
void install();

// slider speaks its value as wording(value) ("200 px") and gives amount(value) (200) as its
// number, so that a screen reader reads the label's value rather than the slider's step. A number
// set from outside moves the slider to the step whose amount lies nearest.
void setValueWording(QSlider* slider, std::function<QString(int)> wording,
                     std::function<double(int)> amount);

// The name a menu item is spoken by: its caption without the access key's "&" and without the
// " |" separators that the visible caption keeps ("SAVE &LOCAL |" gives "SAVE LOCAL").
QString menuItemName(const QString& caption);

} // namespace Accessibility
