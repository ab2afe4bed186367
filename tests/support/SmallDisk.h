#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// A small file system of its own (tmpfs) mounted on a temporary folder, to see what a full disk
// does to the program. Mounting needs root, as in CI; elsewhere mounted() is false and the test
// skips.
class SmallDisk {
public:
    explicit SmallDisk(int kib = 512) {
        if (!m_dir.isValid())
            return;
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                       QStringLiteral("-o"), QStringLiteral("size=%1k").arg(kib),
                                       QStringLiteral("tmpfs"), m_dir.path()}) == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    // The mounted folder, ending in "/".
    QString path() const { return m_dir.path() + QLatin1Char('/'); }

    // Takes every free byte with a filler file.
    void fill() {
        QFile filler(path() + QStringLiteral(".filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            qFatal("cannot create the filler");
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    // Frees the space again.
    void release() { QFile::remove(path() + QStringLiteral(".filler")); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
