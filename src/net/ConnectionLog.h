#pragma once

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>

// Every exchange with a server goes to this category: commands and replies, the TLS version and
// cipher, the SSH key exchange, and how long each step took. The clients write it on whatever
// thread they run; a password never reaches it, as the clients mask it where they write the line.
// The category stays silent until ConnectionLog::start() turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcConnection)

// Where the messages of lcConnection go once start() has run: the last lines in memory, for the
// connection log window, and a log file in the user's state folder that is rotated at
// MaxFileBytes, keeping KeptFiles older files (connection.log.1, connection.log.2). Thread-safe:
// the network clients write from their threads, the window reads from its own.
class ConnectionLog : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 MaxFileBytes = qint64{1024} * 1024;
    static constexpr int KeptFiles = 2;
    // The most lines kept in memory for the window.
    static constexpr int MaxLines = 2000;

    // The one log of the process.
    static ConnectionLog& instance();

    // The folder of the log file: $XDG_STATE_HOME/morvane when that is set, else
    // ~/.local/state/morvane, as the XDG base directories have it.
    static QString defaultFolder();

    // Turns the category on, takes its messages from Qt's message handler (every other message
    // goes on to the handler that was there before) and appends them to connection.log in
    // folder, which is made when missing. The folder is made 0700 and the file 0600 from the
    // start. A log that cannot be written keeps its lines in memory.
    void start(const QString& folder);
    // Turns the category off again and closes the file; the lines in memory stay.
    void stop();

    QString filePath() const;
    // The lines in memory, oldest first.
    QStringList lines() const;
    // Empties the lines in memory (the file keeps them).
    void clear();

    // Takes one line: a time stamp goes in front of it, and every control or format character
    // in it is written as an escape (ServerText::escaped). Called by the message handler.
    void append(const QString& text);

signals:
    // A line was added, on the thread that wrote it.
    void lineAdded(const QString& line);
    void cleared();

private:
    ConnectionLog() = default;
    void writeToFile(const QByteArray& bytes);
    void rotate();

    mutable QMutex m_mutex;
    std::deque<QString> m_lines;
    QFile m_file;
    QString m_path;
};
