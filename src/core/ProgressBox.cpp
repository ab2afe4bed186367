/*
 * Passes each call straight to the display, keeping only a flag for whether the display still has
 * to be hidden.
 */
#include "core/ProgressBox.h"

#include "core/Shell.h"

ProgressBox::ProgressBox(ProgressDisplay& display, const QString& caption, const QString& action,
                         int maximum)
    : m_display(display) {
    m_display.showProgress(caption, action, 0, maximum);
}

ProgressBox::~ProgressBox() {
    hide();
}

void ProgressBox::setAction(const QString& text) {
    m_display.setProgressAction(text);
}

void ProgressBox::setRange(int minimum, int maximum) {
    m_display.setProgressRange(minimum, maximum);
}

void ProgressBox::step(int position) {
    m_display.setProgressPosition(position);
}

void ProgressBox::hide() {
    // A command may hide the box early and the destructor calls this again; the flag lets only the
    // first call reach the display.
    if (!m_shown)
        return;
    m_shown = false;
    m_display.hideProgress();
}
