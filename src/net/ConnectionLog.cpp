#include "net/ConnectionLog.h"

#include "core/StateFolder.h"
#include "net/ServerText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <atomic>

// Silent by default: the program turns it on with its log, the tests that read it likewise.
Q_LOGGING_CATEGORY(lcConnection, "morvane.connection", QtWarningMsg)

namespace {

constexpr char kCategoryName[] = "morvane.connection";

QtMessageHandler g_previousHandler = nullptr;
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
std::atomic<bool> g_active = false;

bool isConnectionCategory(const char* name) {
    return name != nullptr && qstrcmp(name, kCategoryName) == 0;
}

void filterCategories(QLoggingCategory* category) {
    if (g_previousFilter)
        g_previousFilter(category);
    if (isConnectionCategory(category->categoryName())) {
        category->setEnabled(QtDebugMsg, g_active);
        category->setEnabled(QtInfoMsg, g_active);
    }
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (isConnectionCategory(context.category) && g_active) {
        ConnectionLog::instance().append(message);
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Host names, user names and folders are the user's business alone: the file is made 0600, and
// one that is there already becomes so.
bool openPrivately(QFile& file) {
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace

ConnectionLog& ConnectionLog::instance() {
    static ConnectionLog log;
    return log;
}

QString ConnectionLog::defaultFolder() {
    return StateFolder::path();
}

void ConnectionLog::start(const QString& folder) {
    {
        const QMutexLocker lock(&m_mutex);
        m_file.close();
        m_path = QDir(folder).filePath(QStringLiteral("connection.log"));
        m_file.setFileName(m_path);
        if (StateFolder::makePrivate(folder))
            openPrivately(m_file);
    }
    if (!g_active.exchange(true)) {
        g_previousHandler = qInstallMessageHandler(handleMessage);
        g_previousFilter = QLoggingCategory::installFilter(filterCategories);
    }
}

void ConnectionLog::stop() {
    if (g_active.exchange(false)) {
        // Putting the earlier filter back applies it anew, which turns the category off.
        QLoggingCategory::installFilter(g_previousFilter);
        qInstallMessageHandler(g_previousHandler);
    }
    const QMutexLocker lock(&m_mutex);
    m_file.close();
}

QString ConnectionLog::filePath() const {
    const QMutexLocker lock(&m_mutex);
    return m_path;
}

QStringList ConnectionLog::lines() const {
    const QMutexLocker lock(&m_mutex);
    return QStringList(m_lines.begin(), m_lines.end());
}

void ConnectionLog::clear() {
    {
        const QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }
    emit cleared();
}

void ConnectionLog::append(const QString& text) {
    // One message is one line, whoever reads the file (cat, tail, an editor) or the window: a
    // line break, a CR, a terminal's escape sequence or a bidirectional override that a server
    // put into its text shows as an escape, so it can neither fake a line nor act on the reader's
    // terminal.
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) +
        ServerText::escaped(text);
    {
        const QMutexLocker lock(&m_mutex);
        m_lines.push_back(line);
        while (m_lines.size() > std::size_t(MaxLines))
            m_lines.pop_front();
        writeToFile(line.toUtf8() + '\n');
    }
    emit lineAdded(line);
}

void ConnectionLog::writeToFile(const QByteArray& bytes) {
    if (!m_file.isOpen())
        return;
    if (m_file.size() > 0 && m_file.size() + bytes.size() > MaxFileBytes)
        rotate();
    m_file.write(bytes);
    m_file.flush();
}

void ConnectionLog::rotate() {
    m_file.close();
    // connection.log.1 becomes .2, and so on; the oldest goes.
    QFile::remove(m_path + QStringLiteral(".%1").arg(KeptFiles));
    for (int i = KeptFiles - 1; i >= 1; --i)
        QFile::rename(m_path + QStringLiteral(".%1").arg(i),
                      m_path + QStringLiteral(".%1").arg(i + 1));
    QFile::rename(m_path, m_path + QStringLiteral(".1"));
    openPrivately(m_file);
}
