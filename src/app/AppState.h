#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The configuration record: FTP account, the configuration's name, the public address and the
// posting defaults. Its file form is written and read by the config module.
struct TConfig {
    QString host;
    QString subdir;
    QString user;
    QString pw;
    QString tag;
    QString PubURL;
    std::int32_t ImgWidthPos = 0;
    std::int32_t ImgSharpPos = 0;
    QString ImgFloat;
    QString CSSfile;

    bool operator==(const TConfig&) const = default;
};

// Headline, article and picture path of the last saved post.
struct TPosting {
    QString Header;
    QString Body;
    QString Image;
};

// The process-wide run-time state. One instance is made in main() and handed by reference to
// every command; tests make their own against a temporary folder.
struct AppState {
    TConfig Config;
    TPosting LastPost;
    QString AppDir; // the blog folder, always ending in "/"
    QString DisplayImagePath;
    QString ImageName;
    int NewImageNeeded = 1;
    int PreviewMode = 0;
    int UploadOk = 0;
    int Cancelled = 0;

    // Hidden string lists of the main window: remote names and local pictures.
    QStringList ListBox_Remote;
    QStringList ListBox1;

    // Set while a command that shows the progress box runs; other commands are refused then.
    bool Busy = false;

    // Publishing state that makes a retried post upload idempotent: the headline and article of
    // the post that the last post upload stored in file0.htm while its upload did not complete.
    bool PendingUpload = false;
    QString PendingHeader;
    QString PendingBody;
};
