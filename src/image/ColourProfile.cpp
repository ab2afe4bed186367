#include "image/ColourProfile.h"

#include <cmath>
#include <memory>

#include <lcms2.h>

namespace ColourProfile {

namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// LittleCMS reports damaged profiles through this handler; a profile it cannot use is simply
// not applied, so the messages go nowhere.
void quiet(cmsContext, cmsUInt32Number, const char*) {}

} // namespace

void toSrgb(QImage& picture, const QByteArray& icc) {
    if (icc.isEmpty() || picture.isNull() || picture.format() != QImage::Format_RGB888)
        return;
    static const bool handlerSet = [] {
        cmsSetLogErrorHandler(quiet);
        return true;
    }();
    Q_UNUSED(handlerSet);
    const Profile source(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData)
        return;
    const Profile srgb(cmsCreate_sRGBProfile());
    // Relative colorimetric keeps the colours sRGB can show exactly and clips the rest to its
    // edge: a saturated red stays the strongest red there is, not a duller one.
    const Transform transform(cmsCreateTransform(source.get(), TYPE_RGB_8, srgb.get(), TYPE_RGB_8,
                                                 INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_BLACKPOINTCOMPENSATION));
    if (!transform)
        return;
    for (int y = 0; y < picture.height(); ++y) {
        uchar* line = picture.scanLine(y);
        cmsDoTransform(transform.get(), line, line, cmsUInt32Number(picture.width()));
    }
}

QByteArray fromPrimaries(const float primaries[8]) {
    static const float srgb[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};
    bool same = true;
    for (int i = 0; i < 8; ++i)
        same = same && std::fabs(primaries[i] - srgb[i]) < 0.002f;
    if (same)
        return QByteArray();
    for (int i = 0; i < 8; ++i)
        if (!(primaries[i] > 0.0f && primaries[i] < 1.0f))
            return QByteArray();
    const cmsCIExyY white{primaries[6], primaries[7], 1.0};
    const cmsCIExyYTRIPLE rgb{{primaries[0], primaries[1], 1.0},
                              {primaries[2], primaries[3], 1.0},
                              {primaries[4], primaries[5], 1.0}};
    // The sRGB curve: a straight start, then a power of 2.4.
    const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    if (!curve)
        return QByteArray();
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const Profile profile(cmsCreateRGBProfile(&white, &rgb, curves));
    cmsFreeToneCurve(curve);
    if (!profile)
        return QByteArray();
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0)
        return QByteArray();
    QByteArray data(qsizetype(size), '\0');
    if (!cmsSaveProfileToMem(profile.get(), data.data(), &size))
        return QByteArray();
    return data;
}

} // namespace ColourProfile
