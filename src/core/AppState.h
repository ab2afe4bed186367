#pragma once

#include "core/Configuration.h"

#include <QString>
#include <QStringList>

// Headline and article of the last saved post.
struct SavedPost {
    QString headline;
    QString article;
};

// The process-wide run-time state. One instance is made in main() and handed by reference to
// every command; tests make their own against a temporary folder.
struct AppState {
    Configuration config;
    // The passphrase of the SFTP key file as the user gave it in this session; never saved.
    QString keyPassphrase;
    SavedPost lastSaved;
    // The blog folder, always ending in "/".
    QString blogDir;
    // The working copy of the last dropped picture.
    QString displayPicturePath;
    // The post picture's name without ".jpg"; a new one is made at the next SAVE LOCAL while
    // newPictureNeeded is set.
    QString pictureName;
    bool newPictureNeeded = true;

    // The published post (0 for file0.htm .. 9) loaded into the editor to be corrected, -1 while
    // a new post is written; and the picture that post showed when it was loaded.
    int editedPost = -1;
    QString editedPicture;
    // The bytes of that post file as they were loaded: the post is found by them again wherever
    // the posts have moved since (a new post came in, another window deleted one).
    QByteArray editedRow;

    // Set while a command runs; see CommandLock.
    bool commandRunning = false;

    // Publishing state that makes a retried post upload idempotent: the headline and article of
    // the post that the last post upload stored in file0.htm while its upload did not complete.
    bool pendingUpload = false;
    QString pendingHeadline;
    QString pendingArticle;
};
