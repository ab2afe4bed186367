#pragma once

#include <QByteArray>
#include <QImage>

// Colours of pictures that carry their own colour profile (Adobe RGB, Display P3, ...) brought
// into sRGB, the colour space browsers assume for a JPEG without a profile. Done with LittleCMS
// on the picture at the size it is published or shown, so it costs little.
namespace ColourProfile {

// Converts an RGB888 picture whose pixels are in the colour space of the ICC profile `icc` to
// sRGB, in place. Leaves the picture as it is when `icc` is empty, cannot be parsed, or describes
// no RGB space (a grey or CMYK profile next to pixels already made RGB).
void toSrgb(QImage& picture, const QByteArray& icc);

// An ICC profile for an RGB space given by the chromaticities of its primaries and white point
// (red x, y, green x, y, blue x, y, white x, y) with the sRGB transfer curve: the colour
// description of HEIF and AVIF pictures that name their primaries rather than embed a profile.
// Empty when the primaries are those of sRGB, so there is nothing to convert.
QByteArray fromPrimaries(const float primaries[8]);

} // namespace ColourProfile
