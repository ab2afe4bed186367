#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Connection Log": the last lines of the connection log (every command sent to a server and its
// reply, TLS and SSH details, with the password masked), updated live while commands run. A
// window of its own beside the main window; Copy puts the lines on the clipboard, Clear empties
// the view (the log file keeps them).
class ConnectionLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionLogWindow(QWidget* parent = nullptr);

    QPlainTextEdit* logView;
    // Where the log file is.
    QLabel* fileLabel;
    QPushButton* copyButton;
    QPushButton* clearButton;
    QPushButton* closeButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
