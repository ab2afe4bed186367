#pragma once

#include "LoopbackSockets.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

// The process of a test server, as every fixture runs one: started with its output in pipes or
// files, awaited until it serves (it names its port, greets on it, or logs that it listens), and
// stopped when the fixture goes.
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Sends standard output and standard error to files (the same file for both is fine): a
    // server that writes much would stop on a full pipe. Without it they go to pipes, and
    // standardError() reads what the server said there.
    void logTo(const QString& outputFile, const QString& errorFile,
               QIODevice::OpenMode mode = QIODevice::Truncate) {
        if (!outputFile.isEmpty())
            m_process.setStandardOutputFile(outputFile, mode);
        if (!errorFile.isEmpty())
            m_process.setStandardErrorFile(errorFile, mode);
    }

    // Starts program with arguments; false when it could not be started.
    bool start(const QString& program, const QStringList& arguments) {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.start();
        return m_process.waitForStarted(10000);
    }

    // The port that the server names in its first line "PORT n" on standard output (the
    // scripted Python servers); 0 when none came within 20 s of silence.
    int announcedPort() {
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(20000))
            line += m_process.readAllStandardOutput();
        if (!line.startsWith("PORT "))
            return 0;
        return line.mid(5).trimmed().toInt();
    }

    // Waits until a connection to port on loopback (::1 with ipv6) reads the first byte of the
    // server's greeting or, with acceptOnly (a server that waits for the client to speak first),
    // is taken; false when that did not happen within attempts tries 50 ms apart, or the server
    // ended.
    bool awaitGreeting(int port, bool ipv6, bool acceptOnly, int attempts) {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            if (m_process.state() == QProcess::NotRunning)
                return false;
            LoopbackSockets::Client probe(port, ipv6);
            if (acceptOnly ? probe.isOpen() : probe.read(1).size() == 1)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Waits up to 10 s until the file logPath holds text at byte from or later; returns the
    // file's size then, or -1 when the text did not come or the server ended.
    qsizetype awaitLogLine(const QString& logPath, const QByteArray& text, qsizetype from) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000 && m_process.state() == QProcess::Running) {
            const QByteArray log = ReadLog(logPath);
            if (log.lastIndexOf(text) >= from)
                return log.size();
            QThread::msleep(20);
        }
        return -1;
    }

    // Ends the server: asked to end, and killed when it has not after 5 s.
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Ends the server at once, and every connection to it.
    void kill() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    bool stopped() const { return m_process.state() == QProcess::NotRunning; }

    // What the server wrote to standard error (when it goes to the pipe), not read before.
    QByteArray standardError() const {
        return const_cast<QProcess&>(m_process).readAllStandardError();
    }

    // A log file of a server; empty when it cannot be read.
    static QByteArray ReadLog(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QProcess m_process;
};
