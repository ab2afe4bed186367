/*
 * The constructor takes the running flag in AppState only if it is free, and the destructor gives
 * it back; runCommand puts a command inside that scope and turns what it throws into a message
 * box.
 */
#include "core/CommandLock.h"

#include "core/AppState.h"
#include "core/CommandError.h"
#include "core/Shell.h"

CommandLock::CommandLock(AppState& state, WindowStatus& window)
    : m_state(state), m_window(window), m_acquired(!state.commandRunning) {
    if (!m_acquired)
        return;
    m_state.commandRunning = true;
    m_window.setCommandsLocked(true);
}

CommandLock::~CommandLock() {
    // A refused lock leaves the flag and the window alone, since both still belong to the command
    // that is running.
    if (!m_acquired)
        return;
    m_window.setCommandsLocked(false);
    m_state.commandRunning = false;
}

bool runCommand(AppState& state, Shell& shell, const std::function<void()>& command) {
    const CommandLock lock(state, shell);
    if (!lock.acquired())
        return false;
    try {
        command();
    } catch (const CommandError& error) {
        // The box is shown with the lock still held, so no second command can start behind it.
        shell.showMessage(error.message());
    } catch (const std::exception& error) {
        shell.showMessage(QString::fromLocal8Bit(error.what()));
    }
    return true;
}
