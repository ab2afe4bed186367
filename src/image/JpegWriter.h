#pragma once

#include <QByteArray>
#include <QImage>

// The post picture's encoder: a baseline, three-component JFIF JPEG made with libjpeg's default
// compression settings, its quantisation tables scaled for the quality and kept within the
// baseline range.
namespace JpegWriter {

// Encodes the picture at a quality of 1 to 100. Throws CommandError when the picture cannot be
// encoded (empty, or larger than a JPEG file can hold).
QByteArray encode(const QImage& picture, int quality);

} // namespace JpegWriter
