#pragma once

#include <QString>
#include <cstdint>

class FtpClient;
struct TConfig;

// Menu items whose enabling commands change.
enum class MenuItem { M12, M15, M16, M20, M30, M50, M60 };

// What commands need of the main window. The window implements it with Qt; tests implement it
// with a recorder that answers questions from a script and keeps everything it was told.
class Shell {
public:
    virtual ~Shell() = default;

    // Status bar: panel 0 takes progress texts, panel 1 the picture name and page address.
    virtual void Status(const QString& text) = 0;
    virtual void StatusPanel1(const QString& text) = 0;

    // A plain message box titled with the application title.
    virtual void Message(const QString& text) = 0;
    // A "Confirm" box; true for OK (or Yes).
    virtual bool ConfirmOkCancel(const QString& text) = 0;
    virtual bool ConfirmYesNo(const QString& text) = 0;
    // The "Information" box.
    virtual void Information(const QString& text) = 0;

    virtual void EnableItem(MenuItem item, bool enabled) = 0;
    virtual bool IsItemEnabled(MenuItem item) const = 0;

    // Lets pending window events through so that the window keeps painting.
    virtual void ProcessMessages() = 0;
    virtual void SetWaitCursor(bool wait) = 0;

    // The progress box.
    virtual void ProgressCaption(const QString& caption) = 0;
    virtual void ProgressAction(const QString& text) = 0;
    virtual void ProgressRange(int minimum, int maximum) = 0;
    virtual void ProgressPosition(int position) = 0;
    virtual void ProgressShow() = 0;
    virtual void ProgressHide() = 0;

    // The transfer bar below the article, driven by the FTP client's work events.
    virtual void TransferBegin(std::int64_t expected) = 0;
    virtual void TransferProgress(std::int64_t done) = 0;
    virtual void TransferEnd() = 0;

    // The web view and the desktop's browser.
    virtual void Navigate(const QString& url) = 0;
    virtual void OpenInBrowser(const QString& url) = 0;

    // Configuration file dialogs, both starting in the blog folder; empty when cancelled.
    virtual QString AskOpenConfigFile() = 0;
    virtual QString AskSaveConfigFile() = 0;

    // The window caption, and the posting defaults shown by the sliders and alignment buttons.
    virtual void SetCaption(const QString& caption) = 0;
    virtual void ShowPostingDefaults(int widthPos, int qualityPos, const QString& imgFloat) = 0;

    // The alignment buttons alone, selected as ShowPostingDefaults selects them; the sliders
    // stay where they are. The posting dialog sets them when it is confirmed.
    virtual void ShowAlignment(const QString& imgFloat) { (void)imgFloat; }
    // The file name that the load dialog holds: the path last chosen there, "*.ini" until one
    // has been chosen. The configuration dialogs ask for a file first while it names none.
    virtual QString OpenConfigFileName() const { return QStringLiteral("*.ini"); }

    // The FTP client that the window owns; every publishing command talks to the server through
    // it, so that a connection opened by one step is the one the next step uses. nullptr where
    // there is none: publishing commands then end with an error.
    virtual FtpClient* Ftp() { return nullptr; }
};
