/*
 * Shows a check's progress in a window while the check itself runs on the worker's thread. start()
 * hands the job to the worker. The job reports through the Relay, whose steps and questions come
 * back to the window's thread by way of the worker's queue. The job's end takes the same queue, so
 * finish() runs after every step has been shown. m_running and m_cancelled, touched on the
 * window's thread alone, decide whether the button and Escape stop the check or close the window.
 */
#include "ui/AccountCheckDialog.h"

#include "core/CommandError.h"
#include "core/Shell.h"
#include "ui/CommandWorker.h"
#include "ui/DialogFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Hands what the check's job reports to the window's thread through the worker: steps as queued
// calls, in the order they were made, and questions as requests whose answer the job waits for.
class AccountCheckDialog::Relay : public Publish::CheckListener {
public:
    Relay(AccountCheckDialog* window, CommandWorker& worker) : m_window(window), m_worker(worker) {}

    // The lambda captures the window itself, not the relay, and copies the text, since it runs
    // after this call has returned.
    void stepStarted(const QString& text) override {
        AccountCheckDialog* window = m_window;
        m_worker.post([window, text] { window->activityLabel->setText(text); });
    }
    void stepDone(const Publish::CheckStep& step) override {
        AccountCheckDialog* window = m_window;
        m_worker.post([window, step] { window->addStep(step); });
    }
    bool confirmDefaultNo(const QString& question) override {
        return m_worker.ask(DialogRequest{DialogRequest::Kind::YesNoDefaultNo, question}).yes;
    }
    std::optional<QString> askPassphrase(const QString& reason) override {
        return m_worker.ask(DialogRequest{DialogRequest::Kind::Password, reason}).text;
    }

private:
    AccountCheckDialog* m_window;
    CommandWorker& m_worker;
};

// The worker gets a null Shell, so a job here must report through the Relay: status or progress
// sent to the worker's own shell() would have no window to go to.
AccountCheckDialog::AccountCheckDialog(const QString& title, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_dialogs(dialogs), m_worker(std::make_unique<CommandWorker>(dialogs, nullptr, this)) {
    setObjectName(QStringLiteral("accountCheckDialog"));
    setWindowTitle(title);
    setFont(DialogFont::windowFont());
    setModal(true);

    stepsView = new QPlainTextEdit(this);
    stepsView->setObjectName(QStringLiteral("stepsView"));
    // Comes before the interaction flags, because setReadOnly sets flags of its own and would undo
    // them.
    stepsView->setReadOnly(true);
    // Keyboard users can still select and copy the steps.
    stepsView->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    stepsView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    stepsView->setAccessibleName(tr("Steps"));
    activityLabel = new QLabel(this);
    activityLabel->setObjectName(QStringLiteral("activityLabel"));
    activityLabel->setWordWrap(true);
    // Keeps Qt from reading markup into messages: a "<" in an error text shows as it is.
    activityLabel->setTextFormat(Qt::PlainText);
    closeButton = new QPushButton(tr("&Cancel"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (m_running)
            cancel();
        else
            accept();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(activityLabel, 1);
    buttons->addWidget(closeButton, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(stepsView, 1);
    layout->addLayout(buttons);
    setMinimumSize(420, 220);
    resize(480, 260);
}

AccountCheckDialog::~AccountCheckDialog() {
    // A check still running is stopped; the worker waits for it.
    if (m_running)
        m_clients->requestStop();
    // Reset by hand while all the other members still exist: it drops queued calls, wakes a job
    // waiting for an answer and joins the thread, so finish() can't reach a half-destroyed window.
    m_worker.reset();
}

// Must not be called while a check runs, as it replaces the clients and the relay that the running
// job uses.
void AccountCheckDialog::start(int timeoutMs, Job job, std::function<void()> whenDone) {
    m_clients = std::make_unique<Publish::CheckClients>(timeoutMs);
    m_relay = std::make_unique<Relay>(this, *m_worker);
    m_whenDone = std::move(whenDone);
    m_running = true;
    m_cancelled = false;
    stepsView->clear();
    closeButton->setText(tr("&Cancel"));
    closeButton->setEnabled(true);
    // Written on the job's thread and read in finish(). It needs no lock of its own, as the worker
    // queues the end, under its channel's lock, only after the job has returned.
    auto summary = std::make_shared<QString>();
    m_worker->start(
        [this, summary, job = std::move(job)] {
            try {
                *summary = job(*m_clients, *m_relay);
            } catch (const std::exception& error) {
                // A CommandError carries its text as a QString; other exceptions have only the
                // bytes of what().
                const auto* command = dynamic_cast<const CommandError*>(&error);
                *summary = command ? command->message() : QString::fromLocal8Bit(error.what());
            }
        },
        [this, summary](const std::exception_ptr&) { finish(*summary); });
    open();
}

void AccountCheckDialog::addStep(const Publish::CheckStep& step) {
    using Outcome = Publish::CheckStep::Outcome;
    const QString mark = step.outcome == Outcome::Passed    ? QStringLiteral("\u2713 ")
                         : step.outcome == Outcome::Warning ? QStringLiteral("\u26a0 ")
                                                            : QStringLiteral("\u2717 ");
    stepsView->appendPlainText(mark + step.text);
}

void AccountCheckDialog::finish(const QString& summary) {
    // Cleared first, or reject() below would take the check as still running and cancel it again
    // instead of closing.
    m_running = false;
    if (m_cancelled) {
        reject();
        return;
    }
    activityLabel->setText(summary);
    closeButton->setText(tr("&Close"));
    closeButton->setEnabled(true);
    if (m_whenDone)
        m_whenDone();
}

// Only asks for the stop and returns; the window stays open until the job ends and finish() sees
// m_cancelled.
void AccountCheckDialog::cancel() {
    m_cancelled = true;
    m_clients->requestStop();
    closeButton->setEnabled(false);
    activityLabel->setText(tr("Stopping..."));
}

void AccountCheckDialog::reject() {
    // Escape stops a running check first; the window closes once it has stopped.
    if (m_running) {
        cancel();
        return;
    }
    QDialog::reject();
}
