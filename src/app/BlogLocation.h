#pragma once

#include <QString>

// Where the blog lives. Run from a folder of its own (the portable folder of tools/run), the
// program keeps the blog beside itself; installed into a system folder, each user gets a blog
// folder in the per-user data folder.
namespace BlogLocation {

// Gives the program the names that the per-user folders are built from: the application name
// "morvane", no organisation, so the per-user data folder is $XDG_DATA_HOME/morvane (by default
// ~/.local/share/morvane). Also names the desktop entry, which Wayland matches windows against.
void setProgramNames();

// The per-user blog folder: the per-user data folder's blog/, ending in "/".
QString perUserBlogFolder();

// Whether the program, run from programDir, keeps the blog there: the folder must be writable to
// this user, grant someone write at all (root passes every access check, so a folder made
// read-only by its owner would otherwise count as writable for root), and be none of the
// system's program folders (/usr/bin, /usr/local/bin and the one this build installs into),
// which never hold the data of one user, even when root runs the program.
bool programFolderHoldsBlog(const QString& programDir);

// The blog folder, ending in "/": programDir when it holds the blog, else the per-user blog
// folder, which is made when missing. A folder that cannot be made shows when the start-up
// sequence creates the first blog file in it.
QString chooseBlogFolder(const QString& programDir);

} // namespace BlogLocation
