#pragma once

#include <QString>

class ProgressDisplay;

// The progress box for the run of one command: shown with its caption, action text and range
// when made, hidden when it goes out of scope, whether the command ends normally or with an
// error.
class ProgressBox {
public:
    ProgressBox(ProgressDisplay& display, const QString& caption, const QString& action,
                int maximum);
    ~ProgressBox();
    ProgressBox(const ProgressBox&) = delete;
    ProgressBox& operator=(const ProgressBox&) = delete;

    void setAction(const QString& text);
    void setRange(int minimum, int maximum);
    void step(int position);
    // Hides the box before the command ends (a Cancel, or a failure the command reports itself).
    void hide();

private:
    ProgressDisplay& m_display;
    bool m_shown = true;
};
