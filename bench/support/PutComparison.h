#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

// The shared shape of the put benchmarks: one 200 MiB file of random bytes sent to a server on
// loopback by a reference tool and by our client, in rounds that alternate which goes first, so
// that the machine's load weighs on both alike.
namespace PutComparison {

constexpr qint64 kSize = 200LL * 1024 * 1024;
constexpr double kMiB = 200.0;
constexpr int kRounds = 7;

// Source and server files in memory where possible, so that the disk's own noise stays out of
// a comparison of two clients.
inline QString MemoryFolder() {
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                              : QDir::tempPath();
}

// Writes kSize bytes that no transfer can compress.
inline bool MakeSource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(qsizetype{4} * 1024 * 1024, Qt::Uninitialized);
    quint32 x = 2463534242U;
    for (char& c : block) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    for (qint64 written = 0; written < kSize; written += block.size())
        if (file.write(block) != block.size())
            return false;
    return file.flush();
}

inline double Seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The seconds a put took when the whole file arrived at arrived, -1 otherwise; the arrived file
// is removed for the next round.
inline double Delivered(double seconds, const QString& arrived) {
    const qint64 size = QFileInfo(arrived).size();
    QFile::remove(arrived);
    return size == kSize ? seconds : -1;
}

// The seconds of each round, the reference tool's and ours.
struct Rounds {
    std::vector<double> theirs;
    std::vector<double> ours;
};

// Runs kRounds rounds of both puts, each returning its seconds or -1 (or throwing) when it
// failed, and prints every round. False, after saying so, when a put failed.
inline bool RunRounds(const char* theirName, const char* ourName,
                      const std::function<double()>& theirPut,
                      const std::function<double()>& ourPut, Rounds& rounds) {
    for (int round = 1; round <= kRounds; ++round) {
        double theirs = -1;
        double ours = -1;
        for (int turn = 0; turn < 2; ++turn) {
            try {
                if ((turn + round) % 2 == 0)
                    theirs = theirPut();
                else
                    ours = ourPut();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "round %d: %s\n", round, error.what());
            }
        }
        if (theirs < 0 || ours < 0) {
            std::fprintf(stderr, "round %d: a client did not deliver the whole file\n", round);
            return false;
        }
        rounds.theirs.push_back(theirs);
        rounds.ours.push_back(ours);
        std::printf("round %d: %s %.3f s (%.0f MiB/s), %s %.3f s (%.0f MiB/s)\n", round, theirName,
                    theirs, kMiB / theirs, ourName, ours, kMiB / ours);
        std::fflush(stdout);
    }
    return true;
}

// Prints the median throughputs, then "ratio: X", our median throughput over theirs, last.
inline void PrintMedianRatio(const char* theirName, const char* ourName, const Rounds& rounds) {
    std::vector<double> theirRates;
    std::vector<double> ourRates;
    for (const double seconds : rounds.theirs)
        theirRates.push_back(kMiB / seconds);
    for (const double seconds : rounds.ours)
        ourRates.push_back(kMiB / seconds);
    const double theirMedian = Median(theirRates);
    const double ourMedian = Median(ourRates);
    std::printf("median: %s %.0f MiB/s, %s %.0f MiB/s\n", theirName, theirMedian, ourName,
                ourMedian);
    std::printf("ratio: %.2f\n", ourMedian / theirMedian);
}

} // namespace PutComparison
