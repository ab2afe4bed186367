#pragma once

#include "RecorderShell.h"

// The recorder with the load dialog's memory of the main window: a chosen file becomes the
// dialog's file name. It also counts how often each file dialog was shown.
class ConfigShell : public RecorderShell {
public:
    int openAsked = 0;
    int saveAsked = 0;

    QString askOpenConfigFile() override {
        ++openAsked;
        const QString path = RecorderShell::askOpenConfigFile();
        if (!path.isEmpty())
            openFileName = path;
        return path;
    }
    QString askSaveConfigFile() override {
        ++saveAsked;
        return RecorderShell::askSaveConfigFile();
    }
};
