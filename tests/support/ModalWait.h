#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

// The modal dialog or box that a command opened, waited for up to two seconds while events go
// through; null when none came.
inline QWidget* WaitForModal() {
    QWidget* modal = nullptr;
    for (int tries = 0; tries < 100 && !modal; ++tries) {
        modal = QApplication::activeModalWidget();
        if (!modal)
            QTest::qWait(20);
    }
    return modal;
}
