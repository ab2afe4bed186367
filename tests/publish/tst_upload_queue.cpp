// The upload queue's scheduling and failure rules, step by step: which connection sends which
// file and in what order, the extra connections' wait for the lead's login, retries, a refused,
// silent or dropped connection, Cancel, nothing sent twice or lost, and the page last.
//
// The connections here are scripted (ScriptedSite): each one's login, transfers and failures
// follow the row, and a step may be held until another connection has reached a given point, so
// that every row runs the same way each time. They stand in for the servers only to pin the
// timing that the queue's rules depend on. The same paths run against real servers on loopback
// (pyftpdlib, vsftpd, Pure-FTPd, sshd, paramiko) in tests/publish_site/tst_parallel_upload.cpp
// (several connections, a server's limit, a wrong password tried once, a dropped connection, an
// extra connection that fails before its first file, Cancel, the SFTP batches) and
// tst_publish_record.cpp, and tests/publish/tst_publish.cpp pins the commands that the FTP
// client sends for them.

#include "RecorderShell.h"
#include "TempBlog.h"
#include "publish/Session.h"
#include "publish/SiteConnection.h"
#include "publish/UploadQueue.h"
#include "publish/Uploader.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// How long a held step waits at most for what it waits for: a row that never releases it fails
// with "held too long" instead of hanging.
constexpr auto kLongestHold = 10s;

// What every scripted connection does, in one order, and the rules of the row they follow.
//
// The log's lines are "<who> <what> [<file>]", who being "lead" or the slot of an extra
// connection (0, 1, ...): connecting, greeted, login, refused (the login), nodir (the blog
// directory could not be entered), abandoned (a silent server given up), put <file> (a transfer
// begins), sent, failed (a reply that refuses it), dropped (the connection was lost under it),
// aborted (Cancel), list, closed.
class ScriptedServer {
public:
    // A step held until the log holds an event: who's login ("login") or the transfer of a file
    // (on any connection). forMs >= 0: the step goes on after that long all the same.
    struct Hold {
        QString who;
        QString step;
        QString event;
        int forMs = -1;
    };

    // Parses the row's script, one rule a line:
    //   "<who> login <outcome>..."  the outcomes of who's logins in turn: ok, refuse, nodir,
    //                                silent (no answer until given up); the last one repeats
    //   "<file> fail <outcome>..."  the outcomes of the file's transfers in turn: ok, a reply
    //                                code (426 transient, 550 refused), drop; then ok
    //   "<who> login until <event>" who's login holds until the event (" for <ms>": at most)
    //   "<file> until <event>"      the file's transfer holds until the event
    //   "cancel at <file>"          Cancel is pressed as the file's transfer begins
    //   "<who> cd <path> fail"      who cannot enter the directory path
    explicit ScriptedServer(const QStringList& script) {
        for (const QString& rule : script) {
            const QStringList words = rule.split(QLatin1Char(' '));
            if (words.size() >= 3 && words[0] == QLatin1String("cancel")) {
                m_cancelAt = words[2];
                continue;
            }
            const qsizetype until = words.indexOf(QStringLiteral("until"));
            if (until >= 0) {
                Hold hold;
                hold.step = words[1] == QLatin1String("login") ? words[1] : words[0];
                hold.who = hold.step == QLatin1String("login") ? words[0] : QString();
                const qsizetype forAt = words.indexOf(QStringLiteral("for"));
                const qsizetype end = forAt < 0 ? words.size() : forAt;
                hold.event = words.mid(until + 1, end - until - 1).join(QLatin1Char(' '));
                if (forAt >= 0)
                    hold.forMs = words.value(forAt + 1).toInt();
                m_holds.append(hold);
            } else if (words.value(1) == QLatin1String("login")) {
                m_logins[words[0]] = words.mid(2);
            } else if (words.value(1) == QLatin1String("fail")) {
                m_failures[words[0]] = words.mid(2);
            } else if (words.value(1) == QLatin1String("cd")) {
                m_refusedDirectories.insert(words[0] + QLatin1Char(' ') + words.value(2));
            } else {
                qFatal("unknown script rule: %s", qPrintable(rule));
            }
        }
    }

    // Called when Cancel is pressed (see "cancel at").
    std::function<void()> cancel;

    void note(const QString& line) {
        {
            const std::lock_guard lock(m_mutex);
            m_log.append(line);
        }
        m_changed.notify_all();
    }
    QStringList log() const {
        const std::lock_guard lock(m_mutex);
        return m_log;
    }
    // Wakes the holds, which look at their connection's abort request.
    void wake() {
        { const std::lock_guard lock(m_mutex); }
        m_changed.notify_all();
    }

    // Waits until the log holds event, or until stop() is true; false after longest.
    bool waitFor(const QString& event, const std::function<bool()>& stop = {},
                 std::chrono::milliseconds longest = kLongestHold) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, longest,
                                  [&] { return m_log.contains(event) || (stop && stop()); });
    }

    // Holds who's step (a login, or a file's transfer) as the row says; false when stop() came
    // first.
    bool hold(const QString& who, const QString& step, const std::function<bool()>& stop) {
        for (const Hold& hold : std::as_const(m_holds)) {
            if (hold.step != step || (!hold.who.isEmpty() && hold.who != who))
                continue;
            std::unique_lock lock(m_mutex);
            const auto ready = [&] { return m_log.contains(hold.event) || stop(); };
            if (hold.forMs >= 0) {
                m_changed.wait_for(lock, std::chrono::milliseconds(hold.forMs), ready);
            } else if (!m_changed.wait_for(lock, kLongestHold, ready)) {
                m_log.append(who + QStringLiteral(" held too long at ") + step);
                throw SiteError(QStringLiteral("held too long"));
            }
        }
        return !stop();
    }

    // The outcome of who's next login, and of the file's next transfer.
    QString nextLogin(const QString& who) { return next(m_logins, who); }
    QString nextTransfer(const QString& file) { return next(m_failures, file); }
    bool cancelsAt(const QString& file) const { return file == m_cancelAt; }
    bool refusesDirectory(const QString& who, const QString& path) const {
        return m_refusedDirectories.contains(who + QLatin1Char(' ') + path);
    }

    // The files that the server holds, as sent.
    void store(const QString& name, const QByteArray& bytes) {
        const std::lock_guard lock(m_mutex);
        m_files[name] = bytes;
    }
    void erase(const QString& name) {
        const std::lock_guard lock(m_mutex);
        m_files.remove(name);
    }
    QMap<QString, QByteArray> files() const {
        const std::lock_guard lock(m_mutex);
        return m_files;
    }

    // Connections logged in and not closed yet.
    std::atomic<int> open = 0;

private:
    QString next(QMap<QString, QStringList>& outcomes, const QString& key) {
        const std::lock_guard lock(m_mutex);
        QStringList& list = outcomes[key];
        if (list.isEmpty())
            return QStringLiteral("ok");
        // A login's last outcome stands for all that follow; a transfer's list runs out.
        if (list.size() == 1 && &outcomes == &m_logins)
            return list.front();
        return list.takeFirst();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_log;
    QList<Hold> m_holds;
    QMap<QString, QStringList> m_logins;
    QMap<QString, QStringList> m_failures;
    QString m_cancelAt;
    QSet<QString> m_refusedDirectories;
    QMap<QString, QByteArray> m_files;
};

// One connection to the scripted server, in one directory of it.
class ScriptedSite : public RemoteSite {
public:
    ScriptedSite(ScriptedServer& server, const QString& who) : m_server(server), m_who(who) {}

    void setAccount(const SiteAccount&) override {}
    void setWorkEvents(WorkEvents events) override { m_events = std::move(events); }

    void connect() override {
        // A new connection replaces an open one.
        if (m_connected)
            --m_server.open;
        m_connected = false;
        note(QStringLiteral("connecting"));
        const QString outcome = m_server.nextLogin(m_who);
        if (outcome == QLatin1String("silent")) {
            // Nothing comes back until the connection is given up; a test that never gives it
            // up ends well after its holds have failed.
            if (!m_server.waitFor(
                    QString(), [this] { return m_abort.load(); }, 3 * kLongestHold)) {
                note(QStringLiteral("never given up"));
                throw SiteError(QStringLiteral("never given up"));
            }
            note(QStringLiteral("abandoned"));
            throw SiteAborted(QStringLiteral("Cancelled."));
        }
        note(QStringLiteral("greeted"));
        if (loginEvents().greeted)
            loginEvents().greeted();
        if (!m_server.hold(m_who, QStringLiteral("login"), [this] { return m_abort.load(); }))
            throw SiteAborted(QStringLiteral("Cancelled."));
        if (loginEvents().beforeLogin)
            loginEvents().beforeLogin();
        if (outcome == QLatin1String("refuse")) {
            note(QStringLiteral("refused"));
            throw ConnectFailure(QStringLiteral("The server refused the login."),
                                 QStringLiteral("530 Login incorrect."), 530);
        }
        m_connected = true;
        ++m_server.open;
        note(QStringLiteral("login"));
        m_noDirectory = outcome == QLatin1String("nodir");
        if (loginEvents().loggedIn)
            loginEvents().loggedIn();
    }
    bool connected() override { return m_connected; }
    void disconnect() override {
        if (m_connected)
            --m_server.open;
        m_connected = false;
        note(QStringLiteral("closed"));
    }

    void changeDir(const QString& path) override {
        requireConnection();
        if (m_noDirectory || m_server.refusesDirectory(m_who, path)) {
            note(QStringLiteral("nodir"));
            throw SiteError(QStringLiteral("550 No such directory."), 550);
        }
    }
    QString loginFolder() override { return QStringLiteral("/"); }
    QString serverPath(const QString& path) const override { return path; }
    void makeDir(const QString&) override { requireConnection(); }
    void remove(const QString& name) override {
        requireConnection();
        m_server.erase(name);
    }
    void rename(const QString&, const QString&) override {
        throw SiteError(QStringLiteral("502 No renames here."), 502);
    }
    void list(QStringList& names) override { names = listFiles(); }
    QStringList listFiles() override {
        QStringList names;
        for (const RemoteFile& file : listFileDetails())
            names.append(file.name);
        return names;
    }
    QList<RemoteFile> listFileDetails() override {
        requireConnection();
        note(QStringLiteral("list"));
        QList<RemoteFile> files;
        const QMap<QString, QByteArray> stored = m_server.files();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            files.append({it.key(), it.value().size(), QStringLiteral("20261230000000")});
        return files;
    }
    bool listingComplete() override { return true; }
    std::int64_t size(const QString&) override { return -1; }
    void get(const QString&, const QString&) override {
        throw SiteError(QStringLiteral("550 Nothing to fetch here."), 550);
    }

    void put(const QString& localPath, const QString& remoteName, ContentDigest* sent) override {
        requireConnection();
        note(QStringLiteral("put ") + remoteName);
        if (m_server.cancelsAt(remoteName) && m_server.cancel)
            m_server.cancel();
        const bool go = m_server.hold(m_who, remoteName, [this] { return m_abort.load(); });
        if (!go || m_abort) {
            note(QStringLiteral("aborted ") + remoteName);
            throw SiteAborted(QStringLiteral("Cancelled."));
        }
        const QString outcome = m_server.nextTransfer(remoteName);
        if (outcome == QLatin1String("drop")) {
            m_connected = false;
            --m_server.open;
            note(QStringLiteral("dropped ") + remoteName);
            throw SiteError(QStringLiteral("The connection was lost."));
        }
        if (outcome != QLatin1String("ok")) {
            note(QStringLiteral("failed ") + remoteName);
            throw SiteError(outcome + QStringLiteral(" Transfer refused."), outcome.toInt());
        }
        QFile file(localPath);
        if (!file.open(QIODevice::ReadOnly))
            throw CommandError(QStringLiteral("cannot read ") + localPath);
        const QByteArray bytes = file.readAll();
        m_events.started(bytes.size());
        if (sent)
            sent->add(bytes.constData(), bytes.size());
        m_events.progressed(bytes.size());
        m_events.finished();
        m_server.store(remoteName, bytes);
        note(QStringLiteral("sent ") + remoteName);
    }
    void setTransferType(TransferType type) override { m_type = type; }
    TransferType transferType() const override { return m_type; }
    bool offersDigests() const override { return false; }
    std::optional<FileDigest> digest(const QString&) override { return std::nullopt; }

    void abort() override { m_abort = true; }
    void requestAbort() override {
        m_abort = true;
        m_server.wake();
    }
    void clearAbortRequest() override { m_abort = false; }

private:
    void note(const QString& what) { m_server.note(m_who + QLatin1Char(' ') + what); }
    void requireConnection() {
        if (m_abort)
            throw SiteAborted(QStringLiteral("Cancelled."));
        if (!m_connected)
            throw SiteError(QStringLiteral("Not connected."));
    }

    ScriptedServer& m_server;
    const QString m_who;
    WorkEvents m_events;
    TransferType m_type = TransferType::Binary;
    std::atomic<bool> m_abort = false;
    bool m_connected = false;
    bool m_noDirectory = false;
};

// The extra connections of the queue, on the scripted server, each taking portion at once.
class ScriptedConnections : public Publish::UploadConnectionFactory {
public:
    ScriptedConnections(ScriptedServer& server, Publish::UploadPortion portion)
        : m_server(server), m_portion(portion) {}

    std::unique_ptr<Publish::Session> make(int slot) override {
        return std::make_unique<Publish::Session>(
            std::make_unique<ScriptedSite>(m_server, QString::number(slot)));
    }
    Publish::UploadPortion portion(Publish::Session&) override { return m_portion; }

private:
    ScriptedServer& m_server;
    Publish::UploadPortion m_portion;
};

// What each connection did, one line each ("lead: login list a b"): its logins (login, refused,
// nodir, abandoned) and transfers (the file's name when it arrived, with "!" when the server
// refused it, "~" when the connection dropped under it, "^" when Cancel stopped it). Connections
// that did nothing of that are left out.
QStringList Summary(const QStringList& log) {
    QStringList order;
    QMap<QString, QStringList> steps;
    for (const QString& line : log) {
        const QStringList words = line.split(QLatin1Char(' '));
        const QString& who = words[0];
        const QString& what = words.value(1);
        const QString file = words.value(2);
        QString token;
        if (what == QLatin1String("login") || what == QLatin1String("refused") ||
            what == QLatin1String("nodir") || what == QLatin1String("abandoned"))
            token = what;
        else if (what == QLatin1String("sent"))
            token = file;
        else if (what == QLatin1String("failed"))
            token = file + QLatin1Char('!');
        else if (what == QLatin1String("dropped"))
            token = file + QLatin1Char('~');
        else if (what == QLatin1String("aborted"))
            token = file + QLatin1Char('^');
        if (token.isEmpty())
            continue;
        if (!steps.contains(who))
            order.append(who);
        steps[who].append(token);
    }
    // The lead first, then the extra connections by slot.
    std::sort(order.begin(), order.end(), [](const QString& a, const QString& b) {
        if ((a == QLatin1String("lead")) != (b == QLatin1String("lead")))
            return a == QLatin1String("lead");
        return a < b;
    });
    QStringList lines;
    for (const QString& who : std::as_const(order))
        lines.append(who + QStringLiteral(": ") + steps[who].join(QLatin1Char(' ')));
    return lines;
}

// The account of a blog on the scripted server, with extras extra connections that take portion
// files at once.
void Account(TempBlog& blog, int extras, int portion) {
    Configuration& config = blog.state.config;
    config.host = QStringLiteral("scripted.example");
    config.user = QStringLiteral("blogger");
    config.password = QStringLiteral("secret");
    config.directory = QStringLiteral("blog");
    config.connections = extras + 1;
    // Over SFTP an extra connection is worth making only for a large queue.
    config.protocol = portion > 1 ? SiteProtocol::Sftp : SiteProtocol::Ftp;
}

// A file of the blog folder to queue, "name" or "name=kilobytes" (1 KiB when not given).
Publish::QueuedFile QueueFile(TempBlog& blog, const QString& spec) {
    const QStringList parts = spec.split(QLatin1Char('='));
    const int kib = parts.size() > 1 ? parts[1].toInt() : 1;
    // Each file's bytes its own, so that one sent for another shows.
    blog.write(parts[0], QByteArray(kib * 1024, char('a' + qHash(parts[0]) % 26)));
    return {blog.path(parts[0]), parts[0], RemoteSite::TransferType::Binary,
            QStringLiteral("sending ") + parts[0], -1};
}

// Sets up lead, the lead connection, for the command's connect: its extra connections on the
// scripted server connect beside it, and Cancel reaches them all.
void Connect(ScriptedServer& server, TempBlog& blog, Publish::Session& lead, int portion) {
    server.cancel = [&lead] { lead.requestCancel(); };
    lead.setUploadConnections(std::make_shared<ScriptedConnections>(
        server, Publish::UploadPortion{portion, portion > 1 ? 2 * 1024 * 1024 : 0}));
    lead.connectUploadsEarly(blog.state);
}

} // namespace

class TestUploadQueue : public QObject {
    Q_OBJECT

private slots:
    void scheduling_data() {
        // How many extra connections the account allows, and how much each connection takes
        // at once (1: one file, as over FTP; more: a batch of up to 2 MiB, as over SFTP).
        QTest::addColumn<int>("extras");
        QTest::addColumn<int>("portion");
        // The files queued, "name" or "name=kilobytes" (1 KiB when not given).
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("script");
        // Events that the command waits for before it queues the files, and before it has the
        // lead send its share.
        QTest::addColumn<QStringList>("beforeQueue");
        QTest::addColumn<QStringList>("beforeFinish");
        // What each connection did (see Summary).
        QTest::addColumn<QStringList>("expected");
        // Events that happen in this order.
        QTest::addColumn<QStringList>("order");
        // The retry texts that the window shows.
        QTest::addColumn<QStringList>("retries");
        // The failure that the queue throws; empty when every file arrived (the page then goes).
        QTest::addColumn<QString>("error");
        // Where the listing that confirms the files sent is taken: "extra" (on an extra
        // connection while the lead sends the page), "lead", or "" when no page goes.
        QTest::addColumn<QString>("confirmedOn");

        const QStringList abcd = {"a", "b", "c", "d"};
        QTest::newRow("no extra connection: the lead sends all in the order queued")
            << 0 << 1 << abcd << QStringList() << QStringList() << QStringList()
            << QStringList{"lead: login a b c d index.htm"} << QStringList() << QStringList()
            << QString() << "lead";
        QTest::newRow("an extra connection takes the first file, the lead the rest")
            << 1 << 1 << abcd << QStringList{"a until lead sent d"} << QStringList{"0 login"}
            << QStringList{"0 put a"} << QStringList{"lead: login b c d index.htm", "0: login a"}
            << QStringList{"lead sent d", "0 sent a", "lead sent index.htm"} << QStringList()
            << QString() << "extra";
        QTest::newRow("two extra connections take a file each as they come free")
            << 2 << 1 << QStringList{"a", "b", "c", "d", "e"}
            << QStringList{"1 login until 0 put a", "a until lead sent e", "b until 0 sent a"}
            << QStringList{"0 login"} << QStringList{"0 put a", "1 put b"}
            << QStringList{"lead: login c d e index.htm", "0: login a", "1: login b"}
            << QStringList{"lead sent e", "0 sent a", "1 sent b", "lead sent index.htm"}
            << QStringList() << QString() << "extra";
        // The lead's login waits a moment for the extra connection's, which must not come.
        QTest::newRow("the extra connections log in only after the lead")
            << 1 << 1 << abcd
            << QStringList{"lead login until 0 login for 500", "a until lead sent d"}
            << QStringList{"0 login"} << QStringList{"0 put a"}
            << QStringList{"lead: login b c d index.htm", "0: login a"}
            << QStringList{"lead greeted", "0 greeted", "lead login", "0 login"} << QStringList()
            << QString() << "extra";
        // They are given up once the files are on the server, before the page goes.
        QTest::newRow("silent servers hold up nothing and are given up")
            << 2 << 1 << abcd
            << QStringList{"0 login silent", "1 login silent", "index.htm until 0 abandoned",
                           "index.htm until 1 abandoned"}
            << QStringList{"0 connecting", "1 connecting"} << QStringList()
            << QStringList{"lead: login a b c d index.htm", "0: abandoned", "1: abandoned"}
            << QStringList() << QStringList() << QString() << "lead";
        QTest::newRow("a refused connection tries again after the lead, then the others send")
            << 2 << 1 << abcd
            << QStringList{"lead login until 1 greeted", "1 login refuse", "a until lead sent d"}
            << QStringList{"0 login", "1 closed"} << QStringList{"0 put a"}
            << QStringList{"lead: login b c d index.htm", "0: login a", "1: refused refused"}
            << QStringList{"lead login", "1 refused", "lead sent d"} << QStringList() << QString()
            << "extra";
        QTest::newRow("a refused login that works once the lead is in")
            << 1 << 1 << abcd
            << QStringList{"lead login until 0 greeted", "0 login refuse ok", "a until lead sent d"}
            << QStringList{"0 login"} << QStringList{"0 put a"}
            << QStringList{"lead: login b c d index.htm", "0: refused login a"}
            << QStringList{"lead login", "0 refused", "0 login"} << QStringList() << QString()
            << "extra";
        QTest::newRow("a connection that cannot enter the blog directory is not used")
            << 1 << 1 << abcd << QStringList{"lead login until 0 greeted", "0 login nodir"}
            << QStringList{"0 closed"} << QStringList()
            << QStringList{"lead: login a b c d index.htm", "0: login nodir login nodir"}
            << QStringList() << QStringList() << QString() << "lead";
        QTest::newRow("a transient failure is tried again on a new connection")
            << 0 << 1 << QStringList{"a", "b", "c"} << QStringList{"b fail 426"} << QStringList()
            << QStringList() << QStringList{"lead: login a b! login b c index.htm"} << QStringList()
            << QStringList{"retry 1 of 2: b"} << QString() << "lead";
        QTest::newRow("a transfer that keeps failing fails the queue")
            << 0 << 1 << QStringList{"a", "b", "c"} << QStringList{"b fail 426 426 426"}
            << QStringList() << QStringList() << QStringList{"lead: login a b! login b! login b!"}
            << QStringList() << QStringList{"retry 1 of 2: b", "retry 2 of 2: b"}
            << "426 Transfer refused."
            << "";
        QTest::newRow("a refused transfer fails the queue at once")
            << 0 << 1 << QStringList{"a", "b", "c"} << QStringList{"b fail 550"} << QStringList()
            << QStringList() << QStringList{"lead: login a b!"} << QStringList() << QStringList()
            << "550 Transfer refused."
            << "";
        QTest::newRow("an extra connection's transient failure is tried again there")
            << 1 << 1 << abcd << QStringList{"a fail 426", "a until lead sent d"}
            << QStringList{"0 login"} << QStringList{"0 put a"}
            << QStringList{"lead: login b c d index.htm", "0: login a! login a"} << QStringList()
            << QStringList{"retry 1 of 2: a"} << QString() << "extra";
        QTest::newRow("a connection dropped under a file sends it again")
            << 1 << 1 << abcd << QStringList{"a fail drop", "a until lead sent d"}
            << QStringList{"0 login"} << QStringList{"0 put a"}
            << QStringList{"lead: login b c d index.htm", "0: login a~ login a"} << QStringList()
            << QStringList{"retry 1 of 2: a"} << QString() << "extra";
        QTest::newRow("a dropped extra connection that cannot log in again fails the queue")
            << 1 << 1 << abcd
            << QStringList{"0 login ok refuse", "a fail drop", "a until lead sent d"}
            << QStringList{"0 login"} << QStringList{"0 put a"}
            << QStringList{"lead: login b c d", "0: login a~ refused refused"} << QStringList()
            << QStringList{"retry 1 of 2: a"} << "The connection was lost."
            << "";
        QTest::newRow("after an extra connection's failure no connection takes another file")
            << 1 << 1 << abcd
            << QStringList{"a fail 550", "a until lead put b", "b until nothing for 300"}
            << QStringList{"0 login"} << QStringList{"0 put a"}
            << QStringList{"lead: login b", "0: login a!"} << QStringList() << QStringList()
            << "550 Transfer refused."
            << "";
        QTest::newRow("Cancel stops every connection's transfer")
            << 1 << 1 << abcd << QStringList{"cancel at c", "a until lead aborted c"}
            << QStringList{"0 login"} << QStringList{"0 put a"}
            << QStringList{"lead: login b c^", "0: login a^"} << QStringList() << QStringList()
            << "Cancelled."
            << "";
        // 600 KiB each: a batch of 2 MiB takes three; a queue of 6 MiB is worth one extra
        // connection (4 MiB each) but not a second.
        QStringList large;
        for (int i = 1; i <= 10; ++i)
            large.append(QStringLiteral("p%1=600").arg(i, 2, 10, QLatin1Char('0')));
        QTest::newRow("batches: no extra connection for a small queue")
            << 2 << 64 << abcd << QStringList() << QStringList() << QStringList()
            << QStringList{"lead: login a b c d index.htm"} << QStringList() << QStringList()
            << QString() << "lead";
        QTest::newRow("batches: a large queue takes an extra connection, each its share")
            << 2 << 64 << large << QStringList{"p01 until lead sent p10"} << QStringList()
            << QStringList{"0 put p01"}
            << QStringList{"lead: login p04 p05 p06 p07 p08 p09 p10 index.htm",
                           "0: login p01 p02 p03"}
            << QStringList() << QStringList() << QString() << "extra";
        // 4.2 MiB: one extra connection. Of the four files that its first batch leaves, the
        // lead takes half; of the two left then, the extra connection one.
        QTest::newRow("batches: as the queue drains each takes its share of what is left")
            << 2 << 64 << large.mid(0, 7)
            << QStringList{"p01 until lead put p04", "p04 until 0 put p06",
                           "p06 until lead put p07"}
            << QStringList() << QStringList{"0 put p01"}
            << QStringList{"lead: login p04 p05 p07 index.htm", "0: login p01 p02 p03 p06"}
            << QStringList() << QStringList() << QString() << "extra";
    }

    // A command's upload through the queue as the commands run it: the lead connects (the
    // extra connections beside it), lists the blog directory, queues the files, sends its
    // share, and then sends the page while the files sent are confirmed.
    void scheduling() {
        QFETCH(int, extras);
        QFETCH(int, portion);
        QFETCH(QStringList, files);
        QFETCH(QStringList, script);
        QFETCH(QStringList, beforeQueue);
        QFETCH(QStringList, beforeFinish);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, order);
        QFETCH(QStringList, retries);
        QFETCH(QString, error);
        QFETCH(QString, confirmedOn);

        TempBlog blog;
        Account(blog, extras, portion);
        QList<Publish::QueuedFile> queued;
        for (const QString& file : std::as_const(files))
            queued.append(QueueFile(blog, file));
        blog.write(QStringLiteral("index.htm"), "<html>the page</html>");

        ScriptedServer server(script);
        RecorderShell shell;
        {
            Publish::Session lead(std::make_unique<ScriptedSite>(server, QStringLiteral("lead")));
            // The command's scope first, as every command has it: it starts the record anew.
            const Publish::ConnectionScope scope(lead);
            Connect(server, blog, lead, portion);
            QVERIFY(Publish::connectToSite(blog.state, shell, lead));
            Publish::Uploader uploader(blog.state, shell, lead, QStringLiteral("/blog/"));
            for (const QString& event : std::as_const(beforeQueue))
                QVERIFY2(server.waitFor(event), qPrintable(event));
            uploader.queue(queued);
            for (const QString& event : std::as_const(beforeFinish))
                QVERIFY2(server.waitFor(event), qPrintable(event));

            QStringList started;
            QString thrown;
            try {
                uploader.finishQueued(
                    [&](const Publish::QueuedFile& file) { started.append(file.remoteName); });
                uploader.confirmSentBeside(QStringLiteral("index.htm"), [&] {
                    uploader.send(blog.path(QStringLiteral("index.htm")),
                                  QStringLiteral("index.htm"));
                });
            } catch (const SiteError& failure) {
                thrown = failure.message();
            }
            if (thrown != error)
                qInfo("%s", qPrintable(server.log().join(QLatin1Char('\n'))));
            QCOMPARE(thrown, error);

            // Each file taken is announced once, as it starts.
            QStringList distinct = started;
            distinct.removeDuplicates();
            QCOMPARE(distinct, started);
            if (error.isEmpty()) {
                std::sort(started.begin(), started.end());
                QStringList names;
                for (const Publish::QueuedFile& file : std::as_const(queued))
                    names.append(file.remoteName);
                std::sort(names.begin(), names.end());
                QCOMPARE(started, names);
            }
        }
        const QStringList log = server.log();
        const QByteArray dump = log.join(QLatin1Char('\n')).toLocal8Bit();
        if (Summary(log) != expected)
            qInfo("%s", dump.constData());
        QCOMPARE(Summary(log), expected);
        qsizetype at = -1;
        for (const QString& event : std::as_const(order)) {
            const qsizetype found = log.indexOf(event, at + 1);
            QVERIFY2(found > at, qPrintable(event + QStringLiteral(" out of order:\n") + dump));
            at = found;
        }
        QStringList retried;
        for (const QString& status : std::as_const(shell.statuses))
            if (status.startsWith(QLatin1String("retry ")))
                retried.append(status);
        QCOMPARE(retried, retries);

        // Nothing went twice, and what the server holds is what was sent.
        QStringList sent;
        for (const QString& line : log)
            if (line.contains(QLatin1String(" sent ")))
                sent.append(line.section(QLatin1Char(' '), 2));
        QStringList once = sent;
        once.removeDuplicates();
        QCOMPARE(sent, once);
        const QMap<QString, QByteArray> stored = server.files();
        QCOMPARE(QStringList(stored.keys()), [&] {
            std::sort(sent.begin(), sent.end());
            return sent;
        }());
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QVERIFY2(it.value() == blog.read(it.key()), qPrintable(it.key()));
        if (error.isEmpty()) {
            // Every file arrived, and the page after all of them.
            QCOMPARE(stored.size(), qsizetype(queued.size() + 1));
            QVERIFY(log.indexOf(QRegularExpression(QStringLiteral("^\\S+ sent index\\.htm$"))) >
                    log.lastIndexOf(QRegularExpression(QStringLiteral("^\\S+ sent (?!index)"))));
        }

        // The files sent are confirmed by one listing after the lead's own, on an extra
        // connection where one is free.
        const qsizetype leadListings = log.count(QStringLiteral("lead list"));
        qsizetype extraListings = 0;
        for (const QString& line : log)
            if (!line.startsWith(QLatin1String("lead ")) && line.endsWith(QLatin1String(" list")))
                ++extraListings;
        const QString confirmed = extraListings == 1 && leadListings == 1 ? QStringLiteral("extra")
                                  : extraListings == 0 && leadListings == 2 ? QStringLiteral("lead")
                                                                            : QString();
        QVERIFY2(confirmed == confirmedOn, dump.constData());
        // No connection stays open.
        QCOMPARE(server.open.load(), 0);
    }

    void anotherDirectory_data() {
        QTest::addColumn<bool>("sentBefore");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("error");
        QTest::newRow("before its first file: not used")
            << false << QStringList{"lead: login s1 s2", "0: login nodir"} << QString();
        QTest::newRow("after its first file: the queue fails")
            << true << QStringList{"lead: login", "0: login a nodir"} << "550 No such directory.";
    }

    // An extra connection that cannot enter the directory of the next files is dropped, the
    // lead sending them, as long as it has sent nothing; once it has, its failure is the
    // queue's, as a failed transfer is.
    void anotherDirectory() {
        QFETCH(bool, sentBefore);
        QFETCH(QStringList, expected);
        QFETCH(QString, error);
        TempBlog blog;
        Account(blog, 1, 1);
        ScriptedServer server({QStringLiteral("0 cd /blog/css/ fail")});
        RecorderShell shell;
        QString thrown;
        {
            Publish::Session lead(std::make_unique<ScriptedSite>(server, QStringLiteral("lead")));
            // The command's scope first, as every command has it: it starts the record anew.
            const Publish::ConnectionScope scope(lead);
            Connect(server, blog, lead, 1);
            QVERIFY(Publish::connectToSite(blog.state, shell, lead));
            QVERIFY(server.waitFor(QStringLiteral("0 login")));
            const auto started = [](const Publish::QueuedFile&) {};
            Publish::Uploader page(blog.state, shell, lead, QStringLiteral("/blog/"));
            if (sentBefore) {
                page.queue({QueueFile(blog, QStringLiteral("a"))});
                QVERIFY(server.waitFor(QStringLiteral("0 sent a")));
                page.finishQueued(started);
            }
            lead.site().changeDir(QStringLiteral("/blog/css/"));
            Publish::Uploader css(blog.state, shell, lead, QStringLiteral("/blog/css/"));
            css.queue(
                {QueueFile(blog, QStringLiteral("s1")), QueueFile(blog, QStringLiteral("s2"))});
            // The extra connection has given up on entering it.
            QVERIFY(server.waitFor(QStringLiteral("0 closed")));
            try {
                css.finishQueued(started);
            } catch (const SiteError& failure) {
                thrown = failure.message();
            }
        }
        QCOMPARE(thrown, error);
        QCOMPARE(Summary(server.log()), expected);
        QCOMPARE(server.open.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestUploadQueue)
#include "tst_upload_queue.moc"
