#pragma once

#include "ui/MainWindow.h"
#include "ui/PicturePanel.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTest>

// The window starts a command's job and returns to its events at once: these wait, with events
// going through, until the command has ended and let go of the command lock.
inline bool WaitForCommandEnd(const MainWindow& form, int timeoutMs = 60000) {
    QElapsedTimer waited;
    waited.start();
    while (form.commandRunning() && waited.elapsed() < timeoutMs)
        QTest::qWait(5);
    return !form.commandRunning();
}

// Triggers action and waits until the command it started has ended.
inline bool TriggerAndWait(const MainWindow& form, QAction* action, int timeoutMs = 60000) {
    action->trigger();
    return WaitForCommandEnd(form, timeoutMs);
}

// Drops files on the window's picture panel and waits until the picture's reading has ended.
inline bool DropAndWait(const MainWindow& form, const QStringList& files, int timeoutMs = 60000) {
    form.picturePanel->handleDrop(files);
    return WaitForCommandEnd(form, timeoutMs);
}
