#pragma once

#include <QString>
#include <QStringList>

// Local files that a command deletes or replaces go to the desktop's Trash (the one file
// managers show) where there is one, so that a clean-up or a download that went wrong can be
// undone from there. Where the file system has no Trash, a deleted file is removed as before.
// One Trash object gathers what one command sent there, for the message at its end.
class Trash {
public:
    // Moves the file to the Trash; false (the file stays where it was) when no Trash takes it.
    bool moveToTrash(const QString& path);
    // Moves the file to the Trash, or removes it where there is none. False when it is still
    // there.
    bool discard(const QString& path);
    // Puts the file that went to the Trash last back where it came from, its entry in the
    // Trash gone: for a replacement that failed after the old file was moved away.
    bool putBackLast();

    // The names (as given) of the files that went to the Trash, and where they went.
    const QStringList& movedFiles() const { return m_moved; }
    const QStringList& pathsInTrash() const { return m_inTrash; }

    // "<count> local file(s) <what> went to the Trash (<folder>): a, b." Empty when none went.
    QString report(const QString& what) const;

private:
    QStringList m_moved;
    QStringList m_inTrash;
};

// Replaces target with the complete file fresh (in the same folder): a target whose content
// differs goes to the Trash first (an identical one is simply replaced). When the rename fails
// the old file is put back and false returned; fresh then stays for the caller to remove.
bool replaceKeepingOld(const QString& fresh, const QString& target, Trash& trash);
