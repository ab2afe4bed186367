/*
 * Collects Qt log messages in memory for a test: construction empties a shared list and installs a
 * handler that appends to it, destruction puts the previous handler back.
 */
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

// The lines of the connection log while it lives, from every thread.
class LogCapture {
public:
    LogCapture() {
        const std::lock_guard lock(s_mutex);
        s_lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("morvane.connection.info=true"));
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static QString text() {
        const std::lock_guard lock(s_mutex);
        return s_lines.join(QLatin1Char('\n'));
    }

private:
    // Takes messages of every category and passes none on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        const std::lock_guard lock(s_mutex);
        s_lines.append(message);
    }
    // Static because Qt's handler is a plain function without an object; the lines outlive the
    // instance until the next one clears them.
    static inline QStringList s_lines;
    static inline std::mutex s_mutex;
    QtMessageHandler m_previous = nullptr;
};
