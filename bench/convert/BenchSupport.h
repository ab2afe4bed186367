#pragma once

// Shared by the conversion benchmarks: a photo-like picture made on the spot, wall-clock timing
// of our conversion and of a reference command line, and the memory a conversion takes, measured
// in a fresh process of the benchmark itself.

#include "image/PicturePipeline.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace BenchSupport {

// Smooth shapes with fine grain: large gradients, soft blobs from interpolated coarse noise and a
// little per-pixel noise, the way a camera picture compresses.
inline QImage Photo(int width, int height) {
    std::mt19937 random(20140922);
    const int cell = 64;
    const int gw = width / cell + 2, gh = height / cell + 2;
    std::vector<float> coarse(std::size_t(gw * gh * 3));
    for (float& v : coarse)
        v = float(random() % 160);
    QImage image(width, height, QImage::Format_RGB888);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        const int gy = y / cell;
        const float fy = float(y % cell) / cell;
        for (int x = 0; x < width; ++x) {
            const int gx = x / cell;
            const float fx = float(x % cell) / cell;
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int i, int j) { return coarse[std::size_t((j * gw + i) * 3 + c)]; };
                const float blob = (at(gx, gy) * (1 - fx) + at(gx + 1, gy) * fx) * (1 - fy) +
                                   (at(gx, gy + 1) * (1 - fx) + at(gx + 1, gy + 1) * fx) * fy;
                const float ramp = 60.0f * float(c == 0 ? x : (c == 1 ? y : x + y)) /
                                   float(c == 2 ? width + height : (c == 0 ? width : height));
                line[3 * x + c] = uchar(std::clamp(int(blob + ramp) + grain(random), 0, 255));
            }
        }
    }
    return image;
}

inline double MedianMs(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs a shell command line and returns its wall time in milliseconds; exits on failure.
inline double TimeCommand(const QString& command) {
    QElapsedTimer timer;
    timer.start();
    const int status = std::system(command.toLocal8Bit().constData());
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (status != 0) {
        std::fprintf(stderr, "reference failed: %s\n", qPrintable(command));
        std::exit(2);
    }
    return ms;
}

inline double TimeConversion(const QString& source, const QString& target, int width, int quality) {
    QElapsedTimer timer;
    timer.start();
    PicturePipeline::convertFile(source, target, width, quality);
    return double(timer.nsecsElapsed()) / 1e6;
}

// From /proc/self/status, in KiB.
inline long StatusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    return -1;
}

// In the child: converts once and prints the resident memory before and the peak after.
inline int MeasureChild(const char* source, const char* target, int width, int quality) {
    const long before = StatusKiB("VmRSS");
    PicturePipeline::convertFile(QString::fromLocal8Bit(source), QString::fromLocal8Bit(target),
                                 width, quality);
    const long peak = StatusKiB("VmHWM");
    std::printf("%ld %ld\n", before, peak);
    return 0;
}

// In the parent: runs the child and reports the conversion's peak memory in MiB.
inline double MeasureMemoryMiB(const char* self, const QString& source, const QString& target,
                               int width, int quality, double* processPeakMiB) {
    const QString command = QStringLiteral("'%1' --measure '%2' '%3' %4 %5")
                                .arg(QString::fromLocal8Bit(self), source, target)
                                .arg(width)
                                .arg(quality);
    std::FILE* pipe = popen(command.toLocal8Bit().constData(), "r");
    long before = 0, peak = 0;
    if (!pipe || std::fscanf(pipe, "%ld %ld", &before, &peak) != 2) {
        std::fprintf(stderr, "memory measurement failed\n");
        std::exit(2);
    }
    pclose(pipe);
    *processPeakMiB = double(peak) / 1024.0;
    return double(peak - before) / 1024.0;
}

// Alternates reference and conversion runs after one warm-up of each; prints the figures and the
// ratio of the medians, last.
inline int Compare(const char* title, const QString& reference,
                   const std::function<double()>& convert, double memoryMiB, double processPeakMiB,
                   int rounds = 9) {
    TimeCommand(reference);
    convert();
    std::vector<double> ours, theirs;
    for (int i = 0; i < rounds; ++i) {
        theirs.push_back(TimeCommand(reference));
        ours.push_back(convert());
    }
    const double ourMs = MedianMs(ours);
    const double theirMs = MedianMs(theirs);
    std::printf("%s\n", title);
    std::printf("reference: %s\n", qPrintable(reference));
    std::printf("reference median: %.1f ms over %d runs\n", theirMs, rounds);
    std::printf("conversion median: %.1f ms over %d runs\n", ourMs, rounds);
    std::printf("conversion peak memory above process start: %.1f MiB (process peak %.1f MiB)\n",
                memoryMiB, processPeakMiB);
    std::printf("ratio: %.3f\n", ourMs / theirMs);
    return 0;
}

} // namespace BenchSupport
