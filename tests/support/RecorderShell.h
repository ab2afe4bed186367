#pragma once

#include "core/AppState.h"
#include "core/Shell.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// A Shell for tests: it keeps every status text, message and question it is given, answers
// questions from a script, and can run a hook when a given status text appears (for example to
// press Cancel at that moment).
class RecorderShell : public Shell {
public:
    RecorderShell() {
        for (MenuCommand item :
             {MenuCommand::SaveConfig, MenuCommand::SyncFromServer, MenuCommand::UploadComplete,
              MenuCommand::UploadPost, MenuCommand::SaveLocal, MenuCommand::OnlineFrame,
              MenuCommand::BrowserView})
            enabled[item] = false;
        enabled[MenuCommand::OnlineFrame] = true;
        enabled[MenuCommand::BrowserView] = true;
    }

    // Everything in the order it happened, as "kind: text" lines.
    QStringList events;
    QStringList statuses;
    QStringList detailStatuses;
    QStringList messages;
    QStringList questions;
    QStringList informations;
    QStringList navigations;
    QStringList browserUrls;
    QMap<MenuCommand, bool> enabled;

    // Answers to questions, taken in order; true for OK/Yes. When empty, questions get false.
    QList<bool> answers;
    // Standing answers to the questions that start with a key, given every time such a question
    // comes, before and without taking from answers.
    QMap<QString, bool> standingAnswers;
    QString openFileAnswer;
    QString saveFileAnswer;
    int eventsLetThrough = 0;

    // Runs when a status text equal to the key is shown.
    QMap<QString, std::function<void()>> onStatus;

    QString caption;
    int widthStep = 0, qualityStep = 0;
    QString alignmentShown;

    // Progress box and transfer bar as they stand, and their history.
    QString progressCaption, progressAction;
    int progressMin = 0, progressMax = 100, progressPos = 0;
    bool progressVisible = false;
    QList<int> progressPositions;
    std::int64_t transferMax = 0, transferPos = 0;
    QList<std::int64_t> transferHistory;
    int progressShown = 0;
    bool commandsLocked = false;
    // Runs once, at the next time the command lets window events through.
    std::function<void()> onLetEventsThrough;

    void showStatus(const QString& text) override {
        statuses.append(text);
        events.append(QStringLiteral("status: ") + text);
        if (auto it = onStatus.find(text); it != onStatus.end())
            it.value()();
    }
    void showDetailStatus(const QString& text) override {
        detailStatuses.append(text);
        events.append(QStringLiteral("detailStatuses: ") + text);
    }
    void showMessage(const QString& text) override {
        messages.append(text);
        events.append(QStringLiteral("message: ") + text);
    }
    bool confirmOkCancel(const QString& text) override { return Ask(text); }
    bool confirmYesNo(const QString& text) override { return Ask(text); }
    // Questions asked with No as their default, also kept in questions.
    QStringList defaultNoQuestions;
    bool confirmYesNoDefaultNo(const QString& text) override {
        defaultNoQuestions.append(text);
        return Ask(text);
    }
    // Password questions: the reasons given, and the answers, taken in order; when none is left
    // the question is cancelled.
    QStringList passwordReasons;
    QStringList passwordAnswers;
    std::optional<QString> askPassword(const QString& reason) override {
        passwordReasons.append(reason);
        events.append(QStringLiteral("password: ") + reason);
        if (passwordAnswers.isEmpty())
            return std::nullopt;
        return passwordAnswers.takeFirst();
    }
    void showInformation(const QString& text) override {
        informations.append(text);
        events.append(QStringLiteral("information: ") + text);
    }
    void setCommandEnabled(MenuCommand item, bool on) override {
        enabled[item] = on;
        events.append(QStringLiteral("enable: %1 %2").arg(int(item)).arg(on));
    }
    void setCommandsLocked(bool locked) override {
        commandsLocked = locked;
        events.append(QStringLiteral("locked: %1").arg(locked));
    }
    void letEventsThrough() override {
        ++eventsLetThrough;
        // A click that the user makes while the command lets events through.
        if (onLetEventsThrough)
            std::exchange(onLetEventsThrough, nullptr)();
    }
    void showProgress(const QString& caption, const QString& action, int minimum,
                      int maximum) override {
        progressCaption = caption;
        progressAction = action;
        progressMin = minimum;
        progressMax = maximum;
        progressPos = minimum;
        progressPositions.append(minimum);
        progressVisible = true;
        ++progressShown;
    }
    void setProgressAction(const QString& text) override { progressAction = text; }
    void setProgressRange(int minimum, int maximum) override {
        progressMin = minimum;
        progressMax = maximum;
    }
    void setProgressPosition(int position) override {
        progressPos = position;
        progressPositions.append(position);
    }
    void hideProgress() override { progressVisible = false; }
    void transferStarted(std::int64_t expected) override {
        transferMax = expected;
        transferPos = 0;
    }
    void transferProgressed(std::int64_t done) override {
        transferPos = done;
        transferHistory.append(done);
    }
    void transferFinished() override { transferPos = 0; }
    void showPage(const QString& url) override { navigations.append(url); }
    void openInBrowser(const QString& url) override { browserUrls.append(url); }
    QString askOpenConfigFile() override { return openFileAnswer; }
    QString askSaveConfigFile() override { return saveFileAnswer; }
    void setCaption(const QString& text) override { caption = text; }
    void showPostingDefaults(int width, int quality, const QString& alignment) override {
        widthStep = width;
        qualityStep = quality;
        alignmentShown = alignment;
    }

    // Alignments selected alone (the posting dialog's OK), and the load dialog's file name.
    QStringList alignments;
    QString openFileName = QStringLiteral("*.ini");
    void showAlignment(const QString& alignment) override {
        alignments.append(alignment);
        events.append(QStringLiteral("alignment: ") + alignment);
    }
    QString openConfigFileName() const override { return openFileName; }

private:
    bool Ask(const QString& text) {
        questions.append(text);
        events.append(QStringLiteral("question: ") + text);
        for (auto it = standingAnswers.cbegin(); it != standingAnswers.cend(); ++it)
            if (text.startsWith(it.key()))
                return it.value();
        return answers.isEmpty() ? false : answers.takeFirst();
    }
};
