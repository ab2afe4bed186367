#pragma once

#include "app/AppState.h"
#include "app/Shell.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

// A Shell for tests: it keeps every status text, message and question it is given, answers
// questions from a script, and can run a hook when a given status text appears (for example to
// press Cancel at that moment).
class RecorderShell : public Shell {
public:
    RecorderShell() {
        for (MenuItem item : {MenuItem::M12, MenuItem::M15, MenuItem::M16, MenuItem::M20,
                              MenuItem::M30, MenuItem::M50, MenuItem::M60})
            enabled[item] = false;
        enabled[MenuItem::M50] = true;
        enabled[MenuItem::M60] = true;
    }

    // Everything in the order it happened, as "kind: text" lines.
    QStringList events;
    QStringList statuses;
    QStringList panel1;
    QStringList messages;
    QStringList questions;
    QStringList informations;
    QStringList navigations;
    QStringList browserUrls;
    QMap<MenuItem, bool> enabled;

    // Answers to questions, taken in order; true for OK/Yes. When empty, questions get false.
    QList<bool> answers;
    QString openFileAnswer;
    QString saveFileAnswer;
    int processMessagesCount = 0;

    // Runs when a status text equal to the key is shown.
    QMap<QString, std::function<void()>> onStatus;

    QString caption;
    int widthPos = 0, qualityPos = 0;
    QString imgFloat;

    // Progress box and transfer bar as they stand, and their history.
    QString progressCaption, progressAction;
    int progressMin = 0, progressMax = 100, progressPos = 0;
    bool progressVisible = false;
    QList<int> progressPositions;
    std::int64_t transferMax = 0, transferPos = 0;
    QList<std::int64_t> transferHistory;
    bool waitCursor = false;

    void Status(const QString& text) override {
        statuses.append(text);
        events.append(QStringLiteral("status: ") + text);
        if (auto it = onStatus.find(text); it != onStatus.end())
            it.value()();
    }
    void StatusPanel1(const QString& text) override {
        panel1.append(text);
        events.append(QStringLiteral("panel1: ") + text);
    }
    void Message(const QString& text) override {
        messages.append(text);
        events.append(QStringLiteral("message: ") + text);
    }
    bool ConfirmOkCancel(const QString& text) override { return Ask(text); }
    bool ConfirmYesNo(const QString& text) override { return Ask(text); }
    void Information(const QString& text) override {
        informations.append(text);
        events.append(QStringLiteral("information: ") + text);
    }
    void EnableItem(MenuItem item, bool on) override {
        enabled[item] = on;
        events.append(QStringLiteral("enable: %1 %2").arg(int(item)).arg(on));
    }
    bool IsItemEnabled(MenuItem item) const override { return enabled.value(item); }
    void ProcessMessages() override { ++processMessagesCount; }
    void SetWaitCursor(bool wait) override { waitCursor = wait; }
    void ProgressCaption(const QString& text) override { progressCaption = text; }
    void ProgressAction(const QString& text) override { progressAction = text; }
    void ProgressRange(int minimum, int maximum) override {
        progressMin = minimum;
        progressMax = maximum;
    }
    void ProgressPosition(int position) override {
        progressPos = position;
        progressPositions.append(position);
    }
    void ProgressShow() override { progressVisible = true; }
    void ProgressHide() override { progressVisible = false; }
    void TransferBegin(std::int64_t expected) override {
        transferMax = expected;
        transferPos = 0;
    }
    void TransferProgress(std::int64_t done) override {
        transferPos = done;
        transferHistory.append(done);
    }
    void TransferEnd() override { transferPos = 0; }
    void Navigate(const QString& url) override { navigations.append(url); }
    void OpenInBrowser(const QString& url) override { browserUrls.append(url); }
    QString AskOpenConfigFile() override { return openFileAnswer; }
    QString AskSaveConfigFile() override { return saveFileAnswer; }
    void SetCaption(const QString& text) override { caption = text; }
    void ShowPostingDefaults(int width, int quality, const QString& floatText) override {
        widthPos = width;
        qualityPos = quality;
        imgFloat = floatText;
    }

    // Alignments selected alone (the posting dialog's OK), and the load dialog's file name.
    QStringList alignments;
    QString openFileName = QStringLiteral("*.ini");
    void ShowAlignment(const QString& floatText) override {
        alignments.append(floatText);
        events.append(QStringLiteral("alignment: ") + floatText);
    }
    QString OpenConfigFileName() const override { return openFileName; }

    // The FTP client that publishing commands use; tests point it at their own.
    FtpClient* ftp = nullptr;
    FtpClient* Ftp() override { return ftp; }

private:
    bool Ask(const QString& text) {
        questions.append(text);
        events.append(QStringLiteral("question: ") + text);
        return answers.isEmpty() ? false : answers.takeFirst();
    }
};
