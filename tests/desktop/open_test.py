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
    MAIN_TITLE, Atspi, Failure, Program, display, enable_accessibility, find_all, until)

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


def make_folder(folder_maker):
    folder = tempfile.mkdtemp(prefix="korvex-open-")
    subprocess.run([folder_maker, folder], check=True)
    return folder


def wait_loaded(program, faults, archive):
    try:
        until(lambda: f"{LOADED}\n{BLOCKS} blocks" in program.log_text(),
              f"{os.path.basename(archive)} was not loaded", 60)
    except Failure as failure:
        faults.append(f"{failure}; the log says: {program.log_text()!r}")
        return
    rows = program.rows()
    if rows != BLOCKS:
        faults.append(f"the list shows {rows} rows, expected {BLOCKS}")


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
        wait_loaded(program, faults, archive)
    finally:
        after = open(os.path.join(folder, "korvex.ini"), "rb").read()
        program.close()
    if after != before:
        faults.append("korvex.ini was changed")


def check_ctrl_o(korvex, folder_maker, build, faults):
    folder = make_folder(folder_maker)
    shutil.copy(korvex, os.path.join(folder, "korvex"))
    shutil.copy(os.path.join(folder, "desktop.cfs"), os.path.join(folder, "second.cfs"))
    program = Started(folder, [os.path.join(folder, "korvex")])
    try:
        main = program.window(MAIN_TITLE)
        until(lambda: program.focused(main), "the main window does not have the keyboard")
        program.key("o", "Control_L")
        dialog = program.window("Open archive")
        until(lambda: program.focused(dialog), "the open dialog did not get the keyboard")
        # It opens in the selected archive's folder: the name is enough.
        for key in "second":
            program.key(key)
        program.key("period")
        for key in "cfs":
            program.key(key)
        program.key("Return")
        until(lambda: program.find_window("Open archive") is None, "the open dialog stayed")
        wait_loaded(program, faults, os.path.join(folder, "second.cfs"))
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
        # "Go" loads the first path: the user's archive, not elsewhere.cfs.
        program.load()
        wait_loaded(program, faults, archive)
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
        program.window(MAIN_TITLE, 30)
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
