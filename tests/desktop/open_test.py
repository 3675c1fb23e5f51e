#!/usr/bin/env python3
"""Opening archives in a desktop session, as a user and a file manager do.

    open_test.py KORVEX FOLDER_MAKER BUILD_DIR CHECK

KORVEX is the built program, FOLDER_MAKER writes an archive and korvex.ini
into a fresh folder (korvex_desktop_folder), BUILD_DIR the build to install
from, CHECK one of:

  arguments    korvex ARCHIVE lists the archive's rows at once
  ctrl-o       Ctrl+O opens the file dialog; the archive chosen there is loaded
  entry        the installed desktop entry, launched with a file, passes it on
  user-file    a settings file in the user's place is the one read
  normal-user  the installed program, started by a user who cannot write its
               folder, writes the default file into the user's place and starts
  bad-file     a settings file that cannot be used: the message on the screen
               with the keyboard, and the program ends once it is closed

Runs inside tests/desktop/session.sh, like program_test.py.
"""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_test import (  # noqa: E402
    MAIN_TITLE, Atspi, Failure, Program, XK, X, centre_offset, display, enable_accessibility,
    find_all, until, xtest)

LOADED = "--- File info loaded ---"
BLOCKS = 150002  # what korvex_desktop_folder writes
SKIP = 77


class Skip(Exception):
    pass


class Started(Program):
    """The program started with a command line of the test's choosing, in a
    folder made by the folder maker (the archive desktop.cfs, korvex.ini)."""

    def __init__(self, folder, command, environment=None, pid_of_window=False, cwd=None):
        self.folder = folder
        enable_accessibility()
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        env.update(environment or {})
        self.process = subprocess.Popen(command, env=env, cwd=cwd)
        self.x = display.Display()
        self.root = self.x.screen().root
        if pid_of_window:
            # Started through a launcher: the program is the launcher's child.
            self.launcher = self.process
            self.process = until(self.program_by_window, "no main window of a launched program",
                                 30)

    def program_by_window(self):
        class Found:
            def __init__(self, pid):
                self.pid = pid

            def poll(self):
                return None if os.path.exists(f"/proc/{self.pid}") else 0

        def walk(window, depth):
            for child in window.query_tree().children:
                pid = self.property(child, "_NET_WM_PID", 6)  # CARDINAL
                if pid and self.title(child) == MAIN_TITLE:
                    return Found(pid[0])
                if depth < 3:
                    found = walk(child, depth + 1)
                    if found:
                        return found
            return None

        return walk(self.root, 0)

    def close(self):
        if isinstance(self.process, subprocess.Popen):
            super().close()
            return
        try:
            os.kill(self.process.pid, 15)
        except ProcessLookupError:
            pass
        until(lambda: self.process.poll() is not None, "the launched program did not end", 10)
        self.x.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def rows(self):
        window = self.accessible_window(MAIN_TITLE)
        tables = find_all(window, lambda a: a.get_name() == "Blocks")
        if not tables:
            return -1
        table = tables[0]
        if "Table" in table.get_interfaces():
            return Atspi.Table.get_n_rows(table)
        return table.get_child_count()

    def current_path(self):
        """The path list's current entry, as a screen reader reads it."""
        window = self.accessible_window(MAIN_TITLE)
        boxes = find_all(window, lambda a: a.get_role_name() == "combo box")
        if not boxes:
            return None
        items = find_all(boxes[0], lambda a: a.get_role_name() in ("list item", "table cell"))
        selected = [a.get_name() for a in items
                    if a.get_state_set().contains(Atspi.StateType.SELECTED)]
        return selected[0] if len(selected) == 1 else selected

    def type_text(self, text):
        """Types text key by key through the X server, with Shift where the
        keyboard map needs it (capitals, "_", ...)."""
        shift = self.x.keysym_to_keycode(XK.string_to_keysym("Shift_L"))
        for c in text:
            keysym = XK.string_to_keysym(NAMES.get(c, c))
            keys = list(self.x.keysym_to_keycodes(keysym))
            if not keys:
                raise Failure(f"no key types {c!r}")
            code, index = min(keys, key=lambda k: k[1])
            if index % 2:
                xtest.fake_input(self.x, X.KeyPress, shift)
            xtest.fake_input(self.x, X.KeyPress, code)
            xtest.fake_input(self.x, X.KeyRelease, code)
            if index % 2:
                xtest.fake_input(self.x, X.KeyRelease, shift)
            self.x.sync()
            time.sleep(0.02)


NAMES = {"/": "slash", ".": "period", "-": "minus", "_": "underscore", " ": "space"}


def describe_focus(program):
    """The window that holds the keyboard, by its name and class, and the
    named windows it lies in."""
    focus = program.x.get_input_focus().focus
    if not hasattr(focus, "id"):
        return str(focus)
    parts = []
    window = focus
    for _ in range(4):
        try:
            name = window.get_wm_name()
            wm_class = window.get_wm_class()
            parts.append(f"0x{window.id:x} {name!r} {wm_class}")
            parent = window.query_tree().parent
        except Exception:  # noqa: BLE001 (gone meanwhile)
            break
        if parent is None or parent.id == program.root.id:
            break
        window = parent
    return " in ".join(parts)


def inside(outer, area):
    return (outer[0] >= area[0] and outer[1] >= area[1]
            and outer[0] + outer[2] <= area[0] + area[2]
            and outer[1] + outer[3] <= area[1] + area[3])


def wait_centred(program, window, area, what, on, faults, timeout=3.0):
    """Waits until the window's frame is centred on area (within a pixel);
    a fault when it is not by then. Returns the last frame seen. The window
    manager and the program may each take a moment under load before the
    last move of a new window is carried out."""
    seen = []

    def centred():
        seen.append(program.frame(window))
        dx, dy = centre_offset(seen[-1], area)
        return abs(dx) <= 2 and abs(dy) <= 2

    try:
        until(centred, f"{what} is not centred", timeout)
    except Failure:
        dx, dy = centre_offset(seen[-1], area)
        faults.append(f"{what}'s frame {seen[-1]} is not centred on {on} {area}: "
                      f"off by ({dx / 2:g}, {dy / 2:g}) px")
    return seen[-1]


def check_started(program, faults, keyboard=True, timeout=10.0):
    """The main window as a user meets it after start: on the screen whole
    and, unless a load starts at once (whose progress window takes it), with
    the keyboard without a click. Returns it."""
    main = program.window(MAIN_TITLE, timeout)
    if keyboard:
        try:
            until(lambda: program.focused(main),
                  "the main window did not get the keyboard at start")
        except Failure as failure:
            faults.append(f"{failure} (the keyboard is on {describe_focus(program)})")
    outer = program.settled_frame(main)
    area = program.screen_area()
    if not inside(outer, area):
        faults.append(f"the main window's frame {outer} is not inside the screen's work area {area}")
    return main


def make_folder(folder_maker):
    folder = tempfile.mkdtemp(prefix="korvex-open-")
    subprocess.run([folder_maker, folder], check=True)
    return folder


def wait_loaded(program, faults, archive, loads=1):
    """The loads-th load of the run has ended with all rows, archive is the
    path list's current entry, and the keyboard is back on the main window."""
    try:
        until(lambda: program.log_text().count(f"{LOADED}\n{BLOCKS} blocks") >= loads,
              f"{os.path.basename(archive)} was not loaded", 60)
    except Failure as failure:
        faults.append(f"{failure}; the log says: {program.log_text()!r}")
        return
    rows = program.rows()
    if rows != BLOCKS:
        faults.append(f"the list shows {rows} rows, expected {BLOCKS}")
    current = program.current_path()
    if current != archive:
        faults.append(f"the path list's current entry is {current!r}, not {archive!r}")
    try:
        # Looked up inside the wait: a window of the run may go while the
        # windows are walked.
        until(lambda: (main := program.find_window(MAIN_TITLE)) and program.focused(main),
              "the main window does not have the keyboard after the load")
    except Failure as failure:
        faults.append(f"{failure} (the keyboard is on {describe_focus(program)})")


def check_arguments(korvex, folder_maker, build, faults):
    folder = make_folder(folder_maker)
    shutil.copy(korvex, os.path.join(folder, "korvex"))
    # No path in the settings: the archive comes from the command line alone.
    with open(os.path.join(folder, "korvex.ini"), "wb") as settings:
        settings.write(b"outputdir=" + folder.encode() + b"\r\n")
    os.rename(os.path.join(folder, "desktop.cfs"), os.path.join(folder, "given.cfs"))
    archive = os.path.join(folder, "given.cfs")
    before = open(os.path.join(folder, "korvex.ini"), "rb").read()
    # Relative to the working folder, as a shell user types it.
    program = Started(folder, [os.path.join(folder, "korvex"), "given.cfs"], cwd=folder)
    try:
        check_started(program, faults, keyboard=False)
        wait_loaded(program, faults, archive)
    finally:
        after = open(os.path.join(folder, "korvex.ini"), "rb").read()
        program.close()
    if after != before:
        faults.append("korvex.ini was changed")


def open_dialog(program, faults):
    """Ctrl+O in the main window: the open dialog, with the keyboard, whole
    on the screen and centred on the main window by both frames."""
    main = program.window(MAIN_TITLE)
    program.key("o", "Control_L")
    dialog = program.window("Open archive")
    until(lambda: program.focused(dialog), "the open dialog did not get the keyboard")
    outer = wait_centred(program, dialog, program.frame(main), "the open dialog",
                         "the main window's frame", faults)
    area = program.screen_area()
    if not inside(outer, area):
        faults.append(f"the open dialog's frame {outer} is not inside the screen's work area {area}")
    return dialog


def choose(program, typed):
    program.type_text(typed)
    program.key("Return")
    until(lambda: program.find_window("Open archive") is None, "the open dialog stayed")


def check_ctrl_o(korvex, folder_maker, build, faults):
    folder = make_folder(folder_maker)
    shutil.copy(korvex, os.path.join(folder, "korvex"))
    shutil.copy(os.path.join(folder, "desktop.cfs"), os.path.join(folder, "second.cfs"))
    # A folder the dialog does not start in, reached by a typed full path.
    elsewhere = os.path.join(folder, "Other_Place")
    os.makedirs(elsewhere)
    shutil.copy(os.path.join(folder, "desktop.cfs"), os.path.join(elsewhere, "Third.cfs"))
    program = Started(folder, [os.path.join(folder, "korvex")])
    try:
        check_started(program, faults)
        open_dialog(program, faults)
        # It opens in the selected archive's folder: the name is enough.
        choose(program, "second.cfs")
        wait_loaded(program, faults, os.path.join(folder, "second.cfs"))
        open_dialog(program, faults)
        third = os.path.join(elsewhere, "Third.cfs")
        choose(program, third)
        wait_loaded(program, faults, third, loads=2)
    finally:
        program.close()


def install(build, prefix):
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)


def check_entry(korvex, folder_maker, build, faults):
    folder = make_folder(folder_maker)
    prefix = os.path.join(folder, "prefix")
    install(build, prefix)
    entry = os.path.join(prefix, "share", "applications", "korvex.desktop")
    if shutil.which("gio") is None:
        raise Skip("gio (libglib2.0-bin) is not installed: no launcher for the entry")
    archive = os.path.join(folder, "desktop.cfs")
    # The program's own folder is writable and empty: the default settings,
    # whose paths do not exist; the archive comes through %F alone.
    program = Started(folder, ["gio", "launch", entry, archive], pid_of_window=True)
    try:
        check_started(program, faults, keyboard=False)
        wait_loaded(program, faults, archive)
    finally:
        program.close()
        program.launcher.wait(10)


def check_user_file(korvex, folder_maker, build, faults):
    folder = make_folder(folder_maker)
    shutil.copy(korvex, os.path.join(folder, "korvex"))
    archive = os.path.join(folder, "desktop.cfs")
    # Beside the program a file naming another archive; the user's own file
    # names the real one and comes first.
    with open(os.path.join(folder, "korvex.ini"), "wb") as settings:
        settings.write(b"path1=" + folder.encode() + b"/elsewhere.cfs\r\n")
    config = os.path.join(folder, "config")
    os.makedirs(os.path.join(config, "korvex"))
    with open(os.path.join(config, "korvex", "korvex.ini"), "wb") as settings:
        settings.write(b"; mine\r\npath1=" + archive.encode() + b"\r\nbuffer=64\r\n")
    program = Started(folder, [os.path.join(folder, "korvex")], {"XDG_CONFIG_HOME": config})
    try:
        check_started(program, faults)
        # "Go" loads the first path: the user's archive, not elsewhere.cfs.
        program.load()
        wait_loaded(program, faults, archive)
    finally:
        program.close()


def check_bad_file(korvex, folder_maker, build, faults):
    folder = make_folder(folder_maker)
    shutil.copy(korvex, os.path.join(folder, "korvex"))
    with open(os.path.join(folder, "korvex.ini"), "wb") as settings:
        settings.write(b"buffer=1e10\r\n")  # outside the 32-bit range
    program = Started(folder, [os.path.join(folder, "korvex")])
    try:
        box = program.window("Korvex", 15)
        try:
            until(lambda: program.focused(box), "the message did not get the keyboard")
        except Failure as failure:
            faults.append(f"{failure} (the keyboard is on {describe_focus(program)})")
        area = program.screen_area()
        outer = wait_centred(program, box, area, "the message", "the screen's work area", faults)
        if not inside(outer, area):
            faults.append(f"the message's frame {outer} is not inside the screen's work area {area}")
        if until(lambda: [program.find_window(MAIN_TITLE)], "the windows could not be read")[0]:
            faults.append("the main window opened beside the message")
        program.key("Return")  # OK
        until(lambda: program.process.poll() is not None,
              "the program did not end when the message was closed", 10)
    finally:
        program.close()


def scratch_user():
    """An id no account has: a user of its own with nothing in /etc/passwd."""
    for uid in range(23456, 23556):
        try:
            pwd.getpwuid(uid)
        except KeyError:
            return uid
    raise Skip("no free user id")


def check_normal_user(korvex, folder_maker, build, faults):
    folder = make_folder(folder_maker)
    os.chmod(folder, 0o755)
    prefix = os.path.join(folder, "prefix")
    old_umask = os.umask(0o022)
    try:
        install(build, prefix)
    finally:
        os.umask(old_umask)
    program_folder = os.path.join(prefix, "lib", "korvex")
    os.chmod(program_folder, 0o555)
    home = os.path.join(folder, "home")
    runtime = os.path.join(folder, "runtime")
    os.makedirs(home)
    os.makedirs(runtime)
    os.chmod(runtime, 0o700)
    environment = {"HOME": home, "XDG_RUNTIME_DIR": runtime}
    command = [os.path.join(prefix, "bin", "korvex")]
    if os.geteuid() == 0:
        if shutil.which("setpriv") is None:
            raise Skip("setpriv (util-linux) is missing: no way to start a scratch user")
        uid = scratch_user()
        os.chown(home, uid, uid)
        os.chown(runtime, uid, uid)
        command = ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups"] + command
        probe = subprocess.run(command[:4] + ["test", "-w", program_folder])
        if probe.returncode == 0:
            raise Skip("the scratch user can write the program's folder here")
    elif os.access(program_folder, os.W_OK):
        raise Skip("the program's folder stays writable for this user")
    # Not the session's settings place, and no session bus of another user.
    env_removed = ["XDG_CONFIG_HOME", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"]
    saved = {name: os.environ.pop(name) for name in env_removed if name in os.environ}
    try:
        program = Started(folder, command, environment)
    finally:
        os.environ.update(saved)
    try:
        check_started(program, faults, timeout=30)
        check_user_place(home, build, program_folder, faults)
    except Failure as failure:
        faults.append(str(failure))
    finally:
        os.chmod(program_folder, 0o755)
        program.close()


def check_user_place(home, build, program_folder, faults):
    written = os.path.join(home, ".config", "korvex", "korvex.ini")
    reference = os.path.join(build, "data", "korvex.ini")
    if not os.path.isfile(written):
        faults.append(f"no default file in the user's place {written}")
    elif open(written, "rb").read() != open(reference, "rb").read():
        faults.append(f"{written} is not the default file: {open(written, 'rb').read()!r}")
    else:
        for made in (os.path.dirname(os.path.dirname(written)), os.path.dirname(written)):
            mode = os.stat(made).st_mode & 0o777
            if mode != 0o700:
                faults.append(f"{made} was made with mode {mode:o}, not 700")
    if os.path.lexists(os.path.join(program_folder, "korvex.ini")):
        faults.append("a korvex.ini appeared in the program's folder")


CHECKS = {
    "arguments": check_arguments,
    "ctrl-o": check_ctrl_o,
    "entry": check_entry,
    "user-file": check_user_file,
    "normal-user": check_normal_user,
    "bad-file": check_bad_file,
}


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in CHECKS:
        print(__doc__, file=sys.stderr)
        return 2
    korvex, folder_maker, build, check = sys.argv[1:]
    faults = []
    try:
        CHECKS[check](korvex, folder_maker, build, faults)
    except Skip as skip:
        print(f"SKIP: {check}: {skip}")
        return SKIP
    except Failure as failure:
        faults.append(f"stopped: {failure}")
    for fault in faults:
        print(f"FAIL: {check}: {fault}")
    if not faults:
        print(f"PASS: {check}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
