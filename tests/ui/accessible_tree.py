#!/usr/bin/python3
"""The program as a screen reader meets it.

    accessible_tree.py PROGRAM

Starts a virtual X display, a private D-Bus session with the accessibility bus of at-spi2-core
on it, and the program (copied into a temporary folder, which then holds its blog) with its
accessibility bridge on. Reads the program's accessible tree with pyatspi, as a screen reader
does, and fails on any focusable control without a name. It also checks what is spoken for the
sliders, the menu items and the picture panel, chooses a picture through the panel's button,
shows the preview page, and opens the FTP and posting configuration dialogs from the menu. On a
failure it prints the tree of the window concerned.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

TIMEOUT = 20.0
PICTURE_NAME = "Dec29-5849.jpg"
HEADLINE = "Read aloud"

failures = []
passed = []
processes = []
# The events a screen reader listens for, as (type, role, name of the source) when they came.
heard = []


def fail(text, dump_of=None):
    failures.append(text)
    print("FAIL: " + text, file=sys.stderr)
    if dump_of is not None:
        print(dump(dump_of), file=sys.stderr)


def start(command, **arguments):
    process = subprocess.Popen(command, **arguments)
    processes.append(process)
    return process


def listen_for_events():
    """Hears the changes a screen reader is told of: a state, a value or a name that changed.
    Listening also lets pyatspi keep what it read until such an event says otherwise, as a
    screen reader does."""
    import pyatspi

    def heard_event(event):
        try:
            heard.append((event.type, event.source.getRoleName(), event.source.name))
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(
        heard_event, "object:state-changed:enabled", "object:property-change:accessible-value",
        "object:property-change:accessible-name")


def deliver_events():
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def was_heard(event_type, role, name):
    return wait_for(lambda: (event_type, role, name) in heard)


def wait_for(find, timeout=TIMEOUT):
    """Polls find() until it gives something other than None or False; None after timeout.
    Events that arrive meanwhile are delivered."""
    deadline = time.monotonic() + timeout
    while True:
        deliver_events()
        try:
            found = find()
        except Exception:  # an object that went away under the query: ask again
            found = None
        if found is not None and found is not False:
            return found
        if time.monotonic() > deadline:
            return None
        time.sleep(0.1)


def read_fd_line(fd):
    data = b""
    while not data.endswith(b"\n"):
        chunk = os.read(fd, 256)
        if not chunk:
            break
        data += chunk
    os.close(fd)
    return data.decode().strip()


def start_display(env):
    read_end, write_end = os.pipe()
    start(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
           "1024x768x24"], pass_fds=[write_end], stderr=subprocess.DEVNULL, env=env)
    os.close(write_end)
    number = read_fd_line(read_end)
    if not number:
        raise RuntimeError("Xvfb did not start")
    return ":" + number


def start_session_bus(env):
    read_end, write_end = os.pipe()
    start(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_end],
          pass_fds=[write_end], stderr=subprocess.DEVNULL, env=env)
    os.close(write_end)
    address = read_fd_line(read_end)
    if not address:
        raise RuntimeError("dbus-daemon did not start")
    return address


def start_accessibility_bus(env):
    # The launcher owns org.a11y.Bus on the session bus and starts the accessibility bus, on
    # which the registry daemon is started when first asked for.
    start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
          stderr=subprocess.DEVNULL)
    ask = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
           "org.a11y.Bus.GetAddress"]
    if not wait_for(lambda: subprocess.run(ask, env=env, capture_output=True).returncode == 0):
        raise RuntimeError("the accessibility bus did not start")


# --- the tree ------------------------------------------------------------------------------

def states_of(accessible):
    import pyatspi
    return {pyatspi.stateToString(state) for state in accessible.getState().getStates()}


def children(accessible):
    try:
        count = accessible.childCount
    except Exception:
        return []
    found = []
    for index in range(count):
        try:
            child = accessible.getChildAtIndex(index)
        except Exception:
            child = None
        if child is not None:
            found.append(child)
    return found


def walk(accessible):
    yield accessible
    for child in children(accessible):
        yield from walk(child)


def value_text(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def describe(accessible):
    try:
        line = "%s %r" % (accessible.getRoleName(), accessible.name)
        if accessible.description:
            line += " description=%r" % accessible.description
        shown = sorted(states_of(accessible) & {"focusable", "focused", "showing"})
        line += " [%s]" % ",".join(shown)
        try:
            value = accessible.queryValue()
            line += " value=%g (%g..%g)" % (value.currentValue, value.minimumValue,
                                           value.maximumValue)
        except NotImplementedError:
            pass
        text = value_text(accessible)
        if text:
            line += " text=%r" % text[:60]
        return line
    except Exception as error:
        return "(gone: %s)" % error


def dump(accessible, depth=0):
    lines = ["  " * depth + describe(accessible)]
    for child in children(accessible):
        lines.append(dump(child, depth + 1))
    return "\n".join(lines)


def find(root, role=None, name=None, predicate=None):
    for accessible in walk(root):
        try:
            if role is not None and accessible.getRoleName() != role:
                continue
            if name is not None and accessible.name != name:
                continue
            if predicate is not None and not predicate(accessible):
                continue
            return accessible
        except Exception:
            continue
    return None


def window_named(application, name):
    for window in children(application):
        try:
            if window.name == name and "showing" in states_of(window):
                return window
        except Exception:
            continue
    return None


def press(accessible, action="Press"):
    actions = accessible.queryAction()
    for index in range(actions.nActions):
        if actions.getName(index) == action:
            return actions.doAction(index)
    raise RuntimeError("%s has no action %s" % (describe(accessible), action))


def labels_of(accessible):
    """The names of the labels that label accessible (its label's buddy is accessible)."""
    import pyatspi
    names = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for index in range(relation.getNTargets()):
                names.append(relation.getTarget(index).name)
    return names


def spoken_names(accessible):
    """What a screen reader can call accessible: its name, and the labels that label it
    without their colon (on this desktop a combo box's own name is its choice)."""
    return [accessible.name] + [label.rstrip(":") for label in labels_of(accessible)]


def check_names(window, what):
    """Every focusable control of window has a name, or a label that labels it. The list inside
    a combo box is exempt: its items carry the names, and the box itself is named. So are the
    cells and items of a list or table, which read as their content: a folder's empty size in a
    file dialog is read as empty."""
    nameless = []
    for accessible in walk(window):
        try:
            if "focusable" not in states_of(accessible):
                continue
            if any(name.strip() for name in spoken_names(accessible)):
                continue
            if accessible.getRoleName() in ("table cell", "list item", "tree item"):
                continue
            parent = accessible.parent
            if (accessible.getRoleName() == "list" and parent is not None
                    and parent.getRoleName() == "combo box"):
                continue
            nameless.append(describe(accessible))
        except Exception:
            continue
    check(not nameless,
          "%s: focusable controls without a name: %s" % (what, "; ".join(nameless)), window)


def check(condition, text, dump_of=None):
    if not condition:
        fail(text, dump_of)
    else:
        passed.append(text)
    return condition


# --- the program ---------------------------------------------------------------------------

def cancel_load_dialog(application):
    dialog = wait_for(lambda: window_named(application, "Load Configuration"))
    if not check(dialog is not None, "the load dialog did not open"):
        return False
    check_names(dialog, "the load dialog")
    press(find(dialog, "push button", "Cancel"))
    return wait_for(lambda: window_named(application, "Load Configuration") is None) is not None


def check_main_window(application, window, work):
    check_names(window, "the main window")

    # The sliders speak the label's values; a value set from outside moves them by steps.
    width = find(window, "slider", "Picture width")
    quality = find(window, "slider", "Picture quality")
    if check(width is not None and quality is not None, "the sliders are not named", window):
        check(value_text(width) == "200 px", "width slider reads %r" % value_text(width), window)
        check(width.queryValue().currentValue == 200, "width slider's number is not 200")
        check(value_text(quality) == "30 %", "quality slider reads %r" % value_text(quality))
        check(quality.queryValue().currentValue == 30, "quality slider's number is not 30")
        check(width.description == "Set proportional image width",
              "width slider's description is %r" % width.description)
        width.queryValue().currentValue = 260.0
        check(wait_for(lambda: value_text(width) == "250 px"),
              "width slider set to 260 reads %r, not the nearest step" % value_text(width))
        check(wait_for(lambda: find(window, "label", "Picture Width: 250px")),
              "the width label did not follow the slider", window)
        check(was_heard("object:property-change:accessible-value", "slider", "Picture width"),
              "no value change was told for the width slider: %r" % heard)

    # Menu items without the " |" that parts the menu bar's captions.
    bar = find(window, "menu bar")
    items = [item for item in walk(bar) if item.getRoleName() == "menu item"] if bar else []
    names = [item.name for item in items]
    check("SAVE LOCAL" in names, "no menu item SAVE LOCAL among %r" % names)
    check("File..." in names, "no menu item File... among %r" % names)
    check(not [name for name in names if "|" in name], "menu items with a \"|\": %r" % names)
    save_local = find(bar, "menu item", "SAVE LOCAL") if bar else None
    if save_local is not None:
        check(save_local.description == "Save post and display local preview",
              "SAVE LOCAL's description is %r" % save_local.description)

    headline = find(window, "text", "Headline")
    check(headline is not None and
          headline.description == "Double click to paste clipboard to header",
          "the headline has no name or no description", window)

    # The picture panel: a button that names its picture, and chooses one when pressed.
    panel = find(window, "push button", predicate=lambda item: item.name.startswith("Picture:"))
    if not check(panel is not None, "the picture panel is no button named Picture: ...", window):
        return
    check(panel.name == "Picture: none", "the empty panel is named %r" % panel.name)
    check("focusable" in states_of(panel), "the picture panel cannot take the focus")
    press(panel)
    chooser = wait_for(lambda: window_named(application, "Choose Picture"))
    if not check(chooser is not None, "pressing the panel opened no file dialog"):
        return
    check_names(chooser, "the picture's file dialog")
    field = find(chooser, "text", "File name:")
    field.queryEditableText().setTextContents(os.path.join(work, PICTURE_NAME))
    press(find(chooser, "push button", "Open"))
    check(wait_for(lambda: panel.name == "Picture: " + PICTURE_NAME),
          "the panel with a picture is named %r" % panel.name, window)
    check(was_heard("object:property-change:accessible-name", "push button",
                    "Picture: " + PICTURE_NAME), "no name change was told for the panel")

    # The post saved, its page reaches the screen reader through the web view.
    view = find(window, name="Preview")
    check(view is not None and view.description == "Preview in Internet Explorer",
          "the web view is not named", window)
    # SAVE LOCAL offers itself once both the headline and the article differ from the saved post.
    headline.queryEditableText().setTextContents(HEADLINE)
    find(window, "text", "Article").queryEditableText().setTextContents("Heard, not seen.")
    save = wait_for(lambda: "enabled" in states_of(save_local) and save_local)
    if not check(save is not None, "SAVE LOCAL stays disabled after typing a post", window):
        return
    check(was_heard("object:state-changed:enabled", "menu item", "SAVE LOCAL"),
          "SAVE LOCAL's enabling was not told: %r" % heard)

    def headline_on_page():
        document = find(view, "document web")
        return document is not None and find(
            document, predicate=lambda item: HEADLINE in item.name or
            HEADLINE in (value_text(item) or "")) is not None

    press(save_local)
    check(wait_for(headline_on_page, 30),
          "the saved post's page does not reach the screen reader", window)


def open_from_file_menu(application, window, item_name, dialog_name):
    item = find(window, "menu item", item_name)
    if not check(item is not None, "no menu item %s" % item_name, window):
        return None
    press(item)
    # Before a configuration dialog the program offers to load a configuration.
    load = wait_for(lambda: window_named(application, "Load Configuration") or
                    window_named(application, dialog_name), TIMEOUT)
    if load is not None and load.name == "Load Configuration":
        press(find(load, "push button", "Cancel"))
    dialog = wait_for(lambda: window_named(application, dialog_name))
    check(dialog is not None, "%s did not open" % dialog_name)
    return dialog


def check_dialogs(application, window):
    ftp = open_from_file_menu(application, window, "Edit FTP Config", "FTP Configuration")
    if ftp is not None:
        check_names(ftp, "the FTP dialog")
        for name in ("Config name", "Public URL", "Host", "Host sub directory", "User",
                     "Password", "Protocol", "Port", "Connections"):
            check(find(ftp, predicate=lambda item: name in spoken_names(item)) is not None,
                  "the FTP dialog has no %s" % name, ftp)
        press(find(ftp, "push button", "Cancel"))
        wait_for(lambda: window_named(application, "FTP Configuration") is None)

    posting = open_from_file_menu(application, window, "Edit Design Config",
                                  "Posting Configuration")
    if posting is not None:
        check_names(posting, "the posting dialog")
        width = find(posting, "slider", "Standard image width")
        check(width is not None and value_text(width).endswith(" px"),
              "the posting dialog's width slider does not read in px", posting)
        check(find(posting, "combo box",
                   predicate=lambda item: "Select CSS-File from subfolder ../CSS/"
                   in spoken_names(item)) is not None,
              "the style sheet choice has no name", posting)
        press(find(posting, "push button", "Cancel"))


def main():
    program = sys.argv[1]
    work = tempfile.mkdtemp(prefix="morvane-accessible-")
    try:
        home = os.path.join(work, "home")
        runtime = os.path.join(work, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                              "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM")}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=home + "/.local/share",
                   XDG_CONFIG_HOME=home + "/.config", XDG_CACHE_HOME=home + "/.cache",
                   XDG_STATE_HOME=home + "/.local/state")
        env["DISPLAY"] = start_display(env)
        env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(env)
        start_accessibility_bus(env)
        # pyatspi finds the accessibility bus through the session bus it is started on.
        os.environ.clear()
        os.environ.update(env)
        import pyatspi
        listen_for_events()

        subprocess.run(["convert", "-size", "160x120", "xc:orange",
                        os.path.join(work, PICTURE_NAME)], check=True)
        # Run from a folder of its own, the program keeps its blog beside itself.
        folder = os.path.join(work, "program")
        os.makedirs(folder)
        shutil.copy(program, os.path.join(folder, "morvane"))
        program_env = dict(env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           QT_ACCESSIBILITY="1", QTWEBENGINE_DISABLE_SANDBOX="1",
                           QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu",
                           # The names checked are the program's own texts as written.
                           LC_ALL="C.UTF-8", LANGUAGE="")
        log = open(os.path.join(work, "program.log"), "w")
        child = start([os.path.join(folder, "morvane")], env=program_env, stdout=log,
                      stderr=subprocess.STDOUT)

        def application():
            for candidate in pyatspi.Registry.getDesktop(0):
                if candidate is not None and candidate.get_process_id() == child.pid:
                    return candidate
            return None

        app = wait_for(application)
        if app is None:
            raise RuntimeError("the program did not appear on the accessibility bus")
        if cancel_load_dialog(app):
            window = wait_for(lambda: find(app, "frame", predicate=lambda item: item.name
                                          .startswith("Morvane") and "showing" in states_of(item)))
            if check(window is not None, "no main window:\n" + dump(app)):
                # The start-up ends with the blog files in place.
                wait_for(lambda: os.path.exists(os.path.join(folder, "header.htm")))
                check_main_window(app, window, work)
                check_dialogs(app, window)
        if child.poll() is not None:
            fail("the program ended with %s" % child.returncode)
        log.flush()
        if failures:
            print(open(os.path.join(work, "program.log")).read()[-3000:], file=sys.stderr)
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.terminate()
        for process in processes:
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("%d checks passed: every focusable control has a name; sliders, menu items, the "
          "picture panel and the page read as they should" % len(passed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
