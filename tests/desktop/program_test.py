#!/usr/bin/env python3
"""The real program in a desktop session, as a user and a screen reader meet it.

    program_test.py KORVEX FOLDER_MAKER CHECK

KORVEX is the program, FOLDER_MAKER writes its archive and korvex.ini into a
fresh folder (korvex_desktop_folder), CHECK one of: geometry, viewer-keys,
accessibility. Runs inside tests/desktop/session.sh: keys go through the X
server (XTEST), window geometry and state come from the X server and the
window manager, names and roles from the accessibility bus (AT-SPI).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402
from Xlib import X, XK, Xatom, display  # noqa: E402
from Xlib.error import XError  # noqa: E402
from Xlib.ext import xtest  # noqa: E402
from Xlib.protocol import event  # noqa: E402

MAIN_TITLE = "Korvex v1.1 - by Tavrin"
VIEWER_TITLE = "Korvex v1.1 - notes.txt"
DPI = 96  # Qt's logical dots per inch on an X server without Xft.dpi


def twips(value):
    return int(value * DPI / 1440 + 0.5)


class Failure(Exception):
    pass


def until(condition, what, timeout=5.0):
    """Polls condition until it returns something true; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except (XError, GLib.Error):
            value = None
        if value:
            return value
        # Events from the accessibility bus reach their listeners meanwhile.
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)
        if time.monotonic() > deadline:
            raise Failure(f"{what} (after {timeout:g} s)")
        time.sleep(0.02)


class Program:
    """A copy of korvex in a folder of its own, started on the test session."""

    def __init__(self, korvex, folder_maker):
        self.folder = tempfile.mkdtemp(prefix="korvex-program-")
        shutil.copy(korvex, os.path.join(self.folder, "korvex"))
        subprocess.run([folder_maker, self.folder], check=True)
        enable_accessibility()
        environment = dict(os.environ, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        self.process = subprocess.Popen([os.path.join(self.folder, "korvex")], env=environment)
        self.x = display.Display()
        self.root = self.x.screen().root

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.x.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    # The X server and the window manager.

    def atom(self, name):
        return self.x.intern_atom(name)

    def property(self, window, name, kind):
        reply = window.get_full_property(self.atom(name), kind)
        return None if reply is None else reply.value

    def wm_state(self, window):
        value = self.property(window, "WM_STATE", self.atom("WM_STATE"))
        return value[0] if value else 0  # 0 withdrawn, 1 normal, 3 iconic

    def title(self, window):
        value = self.property(window, "_NET_WM_NAME", self.atom("UTF8_STRING"))
        if value is None:
            return None
        return value.decode("utf-8", "replace") if isinstance(value, bytes) else value

    def client_windows(self):
        """The program's managed windows (clients inside the frames)."""
        found = []

        def walk(window, depth):
            for child in window.query_tree().children:
                pid = self.property(child, "_NET_WM_PID", Xatom.CARDINAL)
                if pid and pid[0] == self.process.pid and self.wm_state(child):
                    found.append(child)
                elif depth < 3:
                    walk(child, depth + 1)

        walk(self.root, 0)
        return found

    def find_window(self, title):
        for window in self.client_windows():
            if self.title(window) == title and self.wm_state(window) == 1:
                if window.get_attributes().map_state == X.IsViewable:
                    return window
        return None

    def window(self, title, timeout=10.0):
        """The named window once it is on screen with its frame known."""
        return until(
            lambda: (w := self.find_window(title)) and self.extents(w) and w,
            f'no window "{title}" on screen',
            timeout,
        )

    def extents(self, window):
        value = self.property(window, "_NET_FRAME_EXTENTS", Xatom.CARDINAL)
        return tuple(value) if value is not None and len(value) == 4 else None

    def frame(self, window):
        """The outer rectangle (x, y, width, height): client area and frame."""
        geometry = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        left, right, top, bottom = self.extents(window)
        return (-origin.x - left, -origin.y - top,
                geometry.width + left + right, geometry.height + top + bottom)

    def screen_area(self):
        area = self.property(self.root, "_NET_WORKAREA", Xatom.CARDINAL)
        if area:
            return tuple(area[:4])
        geometry = self.root.get_geometry()
        return (0, 0, geometry.width, geometry.height)

    def focused(self, window):
        focus = self.x.get_input_focus().focus
        return focus == window or (hasattr(focus, "id") and focus.id == window.id)

    def key(self, name, modifier=None):
        code = self.x.keysym_to_keycode(XK.string_to_keysym(name))
        held = self.x.keysym_to_keycode(XK.string_to_keysym(modifier)) if modifier else 0
        if held:
            xtest.fake_input(self.x, X.KeyPress, held)
        xtest.fake_input(self.x, X.KeyPress, code)
        xtest.fake_input(self.x, X.KeyRelease, code)
        if held:
            xtest.fake_input(self.x, X.KeyRelease, held)
        self.x.sync()
        time.sleep(0.05)

    def request_outer_size(self, window, width, height):
        """Asks the window manager, as a user's drag does, for an outer size."""
        left, right, top, bottom = self.extents(window)
        flags = (1 << 10) | (1 << 11) | (2 << 12)  # width, height, from a pager
        message = event.ClientMessage(
            window=window, client_type=self.atom("_NET_MOVERESIZE_WINDOW"),
            data=(32, [flags, 0, 0, width - left - right, height - top - bottom]))
        self.root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.x.sync()

    def settled_frame(self, window):
        """The outer rectangle once it has not changed for 300 ms (at most 3 s):
        what the user sees after the window manager and the program are done."""
        deadline = time.monotonic() + 3
        last = self.frame(window)
        since = time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            outer = self.frame(window)
            if outer != last:
                last, since = outer, time.monotonic()
            elif time.monotonic() - since >= 0.3:
                break
        return last

    # The accessibility bus.

    def application(self):
        def find():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            return None

        return until(find, "the program is not on the accessibility bus", 10)

    def accessible_window(self, title, timeout=10.0):
        def find():
            app = self.application()
            for i in range(app.get_child_count()):
                child = app.get_child_at_index(i)
                if child is not None and child.get_name() == title:
                    return child
            return None

        return until(find, f'no window "{title}" on the accessibility bus', timeout)

    def log_text(self):
        log = find_all(self.accessible_window(MAIN_TITLE), lambda a: a.get_role_name() == "text")
        return text_of(log[0]) if log else ""

    # Steps of a user.

    def load(self):
        """ "Go" from the keyboard (it has the focus at start); waits for the
        summary in the log and for the keyboard to be back on the list."""
        main = self.window(MAIN_TITLE)
        until(lambda: self.focused(main), "the main window does not have the keyboard")
        self.key("space")
        until(lambda: "--- File info loaded ---" in self.log_text(), "the load did not end", 60)
        until(lambda: self.focused(main), "the main window did not get the keyboard back")
        time.sleep(0.3)
        return main

    def open_viewer(self):
        """The first row (notes.txt), the menu key, "View block as text..."."""
        self.key("Home")
        self.key("Menu")
        time.sleep(0.3)
        self.key("Down")
        self.key("Return")
        return self.window(VIEWER_TITLE)


def enable_accessibility():
    """What a screen reader does on start: turn the accessibility bus on."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 5000, None)


def find_all(accessible, test, depth=0):
    found = []
    if accessible is None or depth > 8:
        return found
    try:
        if test(accessible):
            found.append(accessible)
        count = accessible.get_child_count()
    except GLib.Error:
        return found
    for i in range(min(count, 50)):
        found += find_all(accessible.get_child_at_index(i), test, depth + 1)
    return found


def text_of(accessible):
    if "Text" not in accessible.get_interfaces():
        return accessible.get_name() or ""
    return Atspi.Text.get_text(accessible, 0, Atspi.Text.get_character_count(accessible))


def describe(accessible):
    return f'{accessible.get_role_name()} "{accessible.get_name()}"'


def centre_offset(outer, area):
    """Twice the offset of outer's centre from area's centre, per axis."""
    return ((2 * outer[0] + outer[2]) - (2 * area[0] + area[2]),
            (2 * outer[1] + outer[3]) - (2 * area[1] + area[3]))


def check_geometry(program, faults):
    main = program.window(MAIN_TITLE)
    outer = program.settled_frame(main)
    area = program.screen_area()
    dx, dy = centre_offset(outer, area)
    if abs(dx) > 2 or abs(dy) > 2:
        faults.append(f"the main window's frame {outer} is not centred on the screen {area}: "
                      f"its centre is off by ({dx / 2:g}, {dy / 2:g}) px")

    program.load()
    viewer = program.open_viewer()
    placed = program.settled_frame(viewer)
    owner = program.frame(main)
    dx, dy = centre_offset(placed, owner)
    if abs(dx) > 2 or abs(dy) > 2:
        faults.append(f"the viewer's frame {placed} is not centred on the main window's "
                      f"frame {owner}: off by ({dx / 2:g}, {dy / 2:g}) px")

    smallest = (twips(5000), twips(4000))  # 333 x 267
    for asked, expected in [
        (smallest, smallest),                       # exactly the smallest: unchanged
        ((200, 150), smallest),                     # both too small: back to the smallest
        ((200, 400), (smallest[0], 400)),           # only the width springs back
        ((500, 150), (500, smallest[1])),           # only the height springs back
    ]:
        program.request_outer_size(viewer, *asked)
        got = program.settled_frame(viewer)[2:]
        if tuple(got) != tuple(expected):
            faults.append(f"the viewer asked for the outer size {asked[0]} x {asked[1]} became "
                          f"{got[0]} x {got[1]}, expected {expected[0]} x {expected[1]}")


def check_viewer_keys(program, faults):
    main = program.load()
    viewer = program.open_viewer()
    until(lambda: program.focused(viewer), "the viewer did not get the keyboard")
    program.key("Escape")
    try:
        until(lambda: program.find_window(VIEWER_TITLE) is None, "Escape did not close the viewer",
              3)
    except Failure as failure:
        faults.append(str(failure))
    if program.wm_state(main) != 1:
        faults.append("the main window is not on screen after the viewer closed")


def check_roles_and_relations(window, progress, faults):
    """The windows' roles, the progress bar's name and label."""
    if window.get_role_name() != "frame":
        faults.append(f'the main window has the role "{window.get_role_name()}", not "frame"')
    if progress.get_role_name() != "dialog":
        faults.append(f'the progress window has the role "{progress.get_role_name()}", not "dialog"')
    bars = find_all(progress, lambda a: a.get_role_name() == "progress bar")
    if not bars:
        return
    bar = bars[0]
    if not bar.get_name():
        faults.append("the progress bar has no name")
    labelled = [relation for relation in bar.get_relation_set()
                if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY]
    targets = [relation.get_target(i) for relation in labelled
               for i in range(relation.get_n_targets())]
    if not any(re.fullmatch(r"\d+%", text_of(t) or "") for t in targets):
        faults.append("the progress bar is not labelled by the percentage "
                      f"(labelled by: {[describe(t) for t in targets]})")


def check_column_headers(window, when, faults):
    """The block list's column headers as a screen reader asks for them."""
    tables = find_all(window, lambda a: a.get_name() == "Blocks")
    if not tables or "Table" not in tables[0].get_interfaces():
        faults.append(f"the block list has no table interface {when}")
        return
    headers = []
    for column in range(Atspi.Table.get_n_columns(tables[0])):
        header = Atspi.Table.get_column_header(tables[0], column)
        headers.append(header.get_name() if header is not None else None)
    if headers != ["Filename", "Block", "File Size"]:
        faults.append(f"the block list's column headers are {headers} {when}")


def check_table_and_path_list(window, faults):
    """The block list's column headers, the path list's selected item."""
    check_column_headers(window, "with the archive loaded", faults)
    boxes = find_all(window, lambda a: a.get_role_name() == "combo box")
    items = find_all(boxes[0], lambda a: a.get_role_name() in ("list item", "table cell")) if boxes else []
    selected = [a for a in items if a.get_state_set().contains(Atspi.StateType.SELECTED)]
    if not selected or not (selected[0].get_name() or "").endswith("desktop.cfs"):
        faults.append("the path list marks no current item selected (items: "
                      f"{[(describe(a), a.get_state_set().contains(Atspi.StateType.SELECTED)) for a in items]})")


def check_block_list_selection(program, window, faults):
    """Rows taken with Shift+Down, as the block list's table reports them."""
    tables = find_all(window, lambda a: a.get_name() == "Blocks")
    if not tables or "Table" not in tables[0].get_interfaces():
        return
    table = tables[0]
    program.key("Home")
    program.key("Down", "Shift_L")
    program.key("Down", "Shift_L")
    try:
        until(lambda: list(Atspi.Table.get_selected_rows(table)) == [0, 1, 2],
              "the block list does not report rows 0 to 2 as selected", 3)
    except Failure as failure:
        faults.append(f"{failure} (reported: {list(Atspi.Table.get_selected_rows(table))})")
        return
    unselected = [(row, column) for row in range(4) for column in range(3)
                  if Atspi.Table.get_accessible_at(table, row, column).get_state_set().contains(
                      Atspi.StateType.SELECTED) != (row <= 2)]
    if unselected or not Atspi.Table.is_row_selected(table, 1) or Atspi.Table.is_row_selected(table, 3):
        faults.append(f"the block list's cells disagree with its selected rows at {unselected}")
    program.key("Home")
    try:
        until(lambda: list(Atspi.Table.get_selected_rows(table)) == [0],
              "after Home the block list does not report row 0 alone as selected", 3)
    except Failure as failure:
        faults.append(str(failure))


class Announcements:
    """What a screen reader hears of the log: the text inserted into it, and
    what is announced for it to speak wherever the keyboard is."""

    EVENTS = ("object:text-changed:insert", "object:announcement")

    def __init__(self):
        self.inserted = []
        self.announced = []
        self.listener = Atspi.EventListener.new(self.heard)
        for event in self.EVENTS:
            self.listener.register(event)

    def heard(self, event):
        try:
            if event.source is None or event.source.get_name() != "Log":
                return
            if event.type.startswith("object:announcement"):
                self.announced.append(str(event.any_data))
            else:
                self.inserted.append(str(event.any_data))
        except GLib.Error:
            pass

    def close(self):
        for event in self.EVENTS:
            self.listener.deregister(event)


def check_accessibility(program, faults):
    window = program.accessible_window(MAIN_TITLE)
    announcements = Announcements()

    def expect(role, name, where, roles=None):
        roles = roles or (role,)
        matches = find_all(where, lambda a: a.get_role_name() in roles)
        if not any(a.get_name() == name for a in matches):
            seen = ", ".join(describe(a) for a in matches) or "none"
            faults.append(f'no {role} named "{name}" (seen: {seen})')

    expect("combo box", "Archive", window)
    expect("push button", "Go", window)
    expect("list", "Blocks", window, ("tree", "tree table", "table", "list"))
    expect("text", "Log", window)
    check_column_headers(window, "before any archive is loaded", faults)

    # The progress window during a long extraction of row 2.
    program.load()
    try:
        until(lambda: any("--- File info loaded ---" in text for text in announcements.inserted),
              "the new log entry did not reach the log's text", 3)
    except Failure as failure:
        faults.append(f"{failure} (heard: {announcements.inserted[:3]})")
    try:
        until(lambda: any("--- File info loaded ---" in text for text in announcements.announced),
              "the new log entry was not announced for speaking", 3)
    except Failure as failure:
        faults.append(f"{failure} (announced: {announcements.announced[:3]})")
    announcements.close()
    check_table_and_path_list(window, faults)
    check_block_list_selection(program, window, faults)
    program.key("Home")
    program.key("Down")
    program.key("Menu")
    time.sleep(0.3)
    program.key("Return")
    dialog = program.window("Extract block to file")
    until(lambda: program.focused(dialog), "the save dialog did not get the keyboard")
    program.key("Return")
    progress = program.accessible_window("Processing", 15)
    try:
        bars = until(lambda: find_all(progress, lambda a: a.get_role_name() == "progress bar"),
                     "no progress bar", 3)
    except Failure:
        bars = []
    if not bars:
        seen = ", ".join(describe(a) for a in find_all(progress, lambda a: True))
        faults.append(f"no progress bar in the progress window (seen: {seen})")
    else:
        value = bars[0]
        if "Value" not in value.get_interfaces():
            faults.append("the progress bar has no value")
        else:
            # The label is read between two readings of the bar: what it says
            # then lies between them while the extraction goes on.
            first = Atspi.Value.get_current_value(value)
            labels = find_all(progress, lambda a: a.get_role_name() == "label"
                              and re.fullmatch(r"\d+%", text_of(a) or ""))
            label_text = text_of(labels[0]) if labels else ""
            second = Atspi.Value.get_current_value(value)
            if not labels:
                seen = ", ".join(describe(a) for a in find_all(progress, lambda a: True))
                faults.append(f'no label with the percentage in the progress window (seen: {seen})')
            else:
                shown = int(re.fullmatch(r"(\d+)%", label_text).group(1)) if re.fullmatch(
                    r"\d+%", label_text) else -1
                if not int(first) <= shown <= int(second):
                    faults.append(f"the label says {shown}% while the bar's value went from "
                                  f"{first} to {second}")
            if Atspi.Value.get_maximum_value(value) != 100 or Atspi.Value.get_minimum_value(value) != 0:
                faults.append("the progress bar's range is not 0 to 100")
            try:
                until(lambda: Atspi.Value.get_current_value(value) > second,
                      "the progress bar's value does not move", 10)
            except Failure as failure:
                faults.append(str(failure))
    check_roles_and_relations(window, progress, faults)
    # Cancel, so the viewer can be opened.
    program.key("Escape")
    until(lambda: "aborted" in program.log_text(), "Escape did not cancel the extraction", 30)

    main = program.window(MAIN_TITLE)
    until(lambda: program.focused(main), "the main window did not get the keyboard back")
    time.sleep(0.3)
    program.open_viewer()
    viewer = program.accessible_window(VIEWER_TITLE)
    expect("text", "Block text", viewer)
    if viewer.get_role_name() != "frame":
        faults.append(f'the viewer has the role "{viewer.get_role_name()}", not "frame"')


def read_selection(program, name):
    """The text another program gets when it pastes the selection NAME
    (PRIMARY for a middle click, CLIPBOARD for Ctrl+V), or None."""
    x = program.x
    requestor = program.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    target = program.atom("UTF8_STRING")
    into = program.atom("KORVEX_TEST_PASTE")
    requestor.convert_selection(program.atom(name), target, into, X.CurrentTime)
    x.flush()
    deadline = time.monotonic() + 3
    text = None
    while time.monotonic() < deadline:
        if x.pending_events():
            reply = x.next_event()
            if reply.type == X.SelectionNotify and reply.requestor == requestor:
                if reply.property != X.NONE:
                    value = requestor.get_full_property(into, X.AnyPropertyType, sizehint=1 << 20)
                    if value is not None:
                        data = value.value
                        text = data.decode("utf-8", "replace") if isinstance(data, bytes) else str(data)
                break
        else:
            time.sleep(0.01)
    requestor.destroy()
    x.flush()
    return text


def click(program, x, y, button=1, count=1):
    xtest.fake_input(program.x, X.MotionNotify, x=x, y=y)
    for _ in range(count):
        xtest.fake_input(program.x, X.ButtonPress, button)
        xtest.fake_input(program.x, X.ButtonRelease, button)
    program.x.sync()
    time.sleep(0.1)


def check_viewer_mouse(program, faults):
    program.load()
    viewer = program.open_viewer()
    until(lambda: program.focused(viewer), "the viewer did not get the keyboard")
    origin = viewer.translate_coords(program.root, 0, 0)
    left, top = -origin.x, -origin.y
    # A double click on the first word of the first line ("Line 1 of ...").
    click(program, left + 12, top + 12, count=2)
    try:
        until(lambda: read_selection(program, "PRIMARY") == "Line",
              "a double click did not put its word into the primary selection", 3)
    except Failure as failure:
        faults.append(f"{failure} (it holds {read_selection(program, 'PRIMARY')!r})")
    # A drag across the start of the second line.
    y = top + 12 + 15
    xtest.fake_input(program.x, X.MotionNotify, x=left + 8, y=y)
    xtest.fake_input(program.x, X.ButtonPress, 1)
    program.x.sync()
    time.sleep(0.05)
    xtest.fake_input(program.x, X.MotionNotify, x=left + 120, y=y)
    program.x.sync()
    time.sleep(0.05)
    xtest.fake_input(program.x, X.ButtonRelease, 1)
    program.x.sync()
    try:
        until(lambda: (read_selection(program, "PRIMARY") or "").startswith("Line 2 "),
              "a mouse drag did not put its text into the primary selection", 3)
    except Failure as failure:
        faults.append(f"{failure} (it holds {read_selection(program, 'PRIMARY')!r})")

    # The right-click menu, by what its commands do: Copy first (enabled
    # with the selection), then Select All. The menu is an X window of its
    # own over the viewer.
    def open_menu():
        click(program, left + 60, top + 60, button=3)
        # Qt's menus are not on the accessibility bus as they open and
        # reuse their X windows: the menu is given time to open, and judged
        # by what its commands do.
        time.sleep(0.5)

    try:
        open_menu()
        program.key("Down")  # from Copy to Select All
        program.key("Return")
        until(lambda: len(read_selection(program, "PRIMARY") or "") > 10000,
              "Select All from the menu did not select the whole text", 3)
        open_menu()
        program.key("Return")  # Copy
        until(lambda: len(read_selection(program, "CLIPBOARD") or "") > 10000,
              "Copy from the menu did not put the text on the clipboard", 3)
    except Failure as failure:
        faults.append(str(failure))
    # The text's breaks are CR LF; pasted elsewhere its lines end in LF alone.
    for name in ("PRIMARY", "CLIPBOARD"):
        pasted = read_selection(program, name) or ""
        if "\r" in pasted or not pasted.startswith("Line 1 ") or "\nLine 2 " not in pasted:
            faults.append(f"the {name} selection does not have LF line ends: {pasted[:120]!r}")


def type_text(program, text):
    names = {".": "period"}
    for c in text:
        program.key(names.get(c, c))


def overlaps(a, b):
    """Whether two rectangles (x, y, width, height) share a pixel."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def inside(inner, outer):
    return (outer[0] <= inner[0] and outer[1] <= inner[1]
            and inner[0] + inner[2] <= outer[0] + outer[2]
            and inner[1] + inner[3] <= outer[1] + outer[3])


def check_find_placement(program, main, find, faults):
    """Find block beside the main window: on the screen's work area, over no
    part of the block list (where the row it finds is shown), no empty band
    below its controls."""
    placed = program.settled_frame(find)
    owner = program.frame(main)
    area = program.screen_area()
    if not inside(placed, area):
        faults.append(f"the find window's frame {placed} is not within the work area {area}")
    tables = find_all(program.accessible_window(MAIN_TITLE), lambda a: a.get_name() == "Blocks")
    if tables:
        box = Atspi.Component.get_extents(tables[0], Atspi.CoordType.SCREEN)
        blocks = (box.x, box.y, box.width, box.height)
        if overlaps(placed, blocks):
            faults.append(f"the find window's frame {placed} covers the block list at {blocks}")
    else:
        faults.append("no block list on the accessibility bus")
    # The screen has room beside the main window: the window stands there.
    if overlaps(placed, owner):
        faults.append(f"the find window's frame {placed} overlaps the main window's {owner}")
    accessible = program.accessible_window("Find block")
    window_box = Atspi.Component.get_extents(accessible, Atspi.CoordType.SCREEN)
    bottoms = [Atspi.Component.get_extents(a, Atspi.CoordType.SCREEN)
               for a in find_all(accessible, lambda a: a.get_role_name() in ("text", "push button", "label"))]
    if bottoms:
        lowest = max(b.y + b.height for b in bottoms)
        band = window_box.y + window_box.height - lowest
        if band > twips(120):
            faults.append(f"the find window has {band} px of empty band below its controls")
    if os.environ.get("KORVEX_SHOT"):
        subprocess.run(["import", "-window", "root", os.environ["KORVEX_SHOT"]], check=False)


def check_find_and_hex(program, faults):
    main = program.load()
    program.key("End")  # the last row
    program.key("f", "Control_L")
    find = program.window("Find block")
    until(lambda: program.focused(find), "the find window did not get the keyboard")
    check_find_placement(program, main, find, faults)
    role = program.accessible_window("Find block").get_role_name()
    if role != "dialog":
        faults.append(f'the find window has the role "{role}", not "dialog"')
    type_text(program, "notes.txt")  # XTEST keys without Shift
    program.key("Return")
    time.sleep(0.3)
    program.key("Escape")
    try:
        until(lambda: program.find_window("Find block") is None,
              "Escape did not close the find window", 3)
    except Failure as failure:
        faults.append(str(failure))
    until(lambda: program.focused(main), "the main window did not get the keyboard back")
    # The row found is the current one: its text view and its hex view.
    program.key("Menu")
    time.sleep(0.3)
    program.key("Down")
    program.key("Return")
    viewer = program.window(VIEWER_TITLE)
    until(lambda: program.focused(viewer), "the viewer of the row found did not open")
    program.key("Escape")
    until(lambda: program.find_window(VIEWER_TITLE) is None, "the viewer did not close", 3)
    until(lambda: program.focused(main), "the main window did not get the keyboard back")
    program.key("Menu")
    time.sleep(0.3)
    for _ in range(4):  # past the separator to "View block as hex..."
        program.key("Down")
    program.key("Return")
    hex_title = VIEWER_TITLE + " (hex)"
    hex_viewer = program.window(hex_title)
    until(lambda: program.focused(hex_viewer), "the hex viewer did not get the keyboard")
    accessible = program.accessible_window(hex_title)
    if accessible.get_role_name() != "frame":
        faults.append(f'the hex viewer has the role "{accessible.get_role_name()}", not "frame"')
    texts = find_all(accessible, lambda a: a.get_name() == "Block bytes")
    if not texts:
        faults.append("the hex view has no accessible text named Block bytes")
    elif not text_of(texts[0]).startswith("00000000  "):
        faults.append("the hex view's accessible text is not its lines: "
                      + repr(text_of(texts[0])[:80]))
    program.key("Escape")
    try:
        until(lambda: program.find_window(hex_title) is None, "Escape did not close the hex viewer",
              3)
    except Failure as failure:
        faults.append(str(failure))


CHECKS = {
    "viewer-mouse": check_viewer_mouse,
    "geometry": check_geometry,
    "viewer-keys": check_viewer_keys,
    "find-hex": check_find_and_hex,
    "accessibility": check_accessibility,
}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CHECKS:
        print(__doc__, file=sys.stderr)
        return 2
    korvex, folder_maker, check = sys.argv[1:]
    program = Program(korvex, folder_maker)
    faults = []
    try:
        CHECKS[check](program, faults)
    except Failure as failure:
        faults.append(f"stopped: {failure}")
    finally:
        program.close()
    for fault in faults:
        print(f"FAIL: {check}: {fault}")
    if not faults:
        print(f"PASS: {check}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
