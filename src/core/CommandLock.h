#pragma once

#include <functional>

struct AppState;
class Shell;
class WindowStatus;

// One command at a time. Commands let window events through while they work, so a click can
// arrive in the middle of one; the command that holds this lock keeps every other command out
// until it ends, on every path. The window's commands are locked while it is held.
class CommandLock {
public:
    CommandLock(AppState& state, WindowStatus& window);
    ~CommandLock();
    CommandLock(const CommandLock&) = delete;
    CommandLock& operator=(const CommandLock&) = delete;

    // False when another command already held the lock: the caller must not run.
    bool acquired() const { return m_acquired; }

private:
    AppState& m_state;
    WindowStatus& m_window;
    bool m_acquired;
};

// Runs one command that the user started: under the command lock, with the top-level error
// handler that shows what the command threw in a message box and lets the program run on.
// Returns false when the command was refused because another one runs.
bool runCommand(AppState& state, Shell& shell, const std::function<void()>& command);
