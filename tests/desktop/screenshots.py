#!/usr/bin/env python3
"""Screenshots of every window of the real program in a desktop session.

    tests/desktop/session.sh /usr/bin/python3 tests/desktop/screenshots.py \\
        KORVEX FOLDER_MAKER OUTPUT_FOLDER

Takes the whole screen (ImageMagick's import) with the main window after a
load, the open dialog, the progress window during an extraction, the save dialog, the replace
question, the viewer, the find window and the hex viewer, into OUTPUT_FOLDER
as main.png, open-dialog.png, progress.png, save-dialog.png, replace-question.png, viewer.png,
find.png (and find-none.png with its "No block matches"), hex.png (then
hex-find.png with its find bar) and find-in-blocks.png. QT_SCALE_FACTOR in the
environment scales the program. A tool for looking at the windows, not a
test: it checks nothing beyond reaching each window.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import program_test  # noqa: E402
from program_test import MAIN_TITLE, Failure, Program  # noqa: E402


def shoot(folder, name):
    time.sleep(0.7)  # painted and settled
    subprocess.run(["import", "-window", "root", os.path.join(folder, name)], check=True)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    korvex, folder_maker, output = sys.argv[1:]
    os.makedirs(output, exist_ok=True)
    program = Program(korvex, folder_maker)
    try:
        main_window = program.load()
        shoot(output, "main.png")

        program.key("o", "Control_L")
        dialog = program.window("Open archive")
        program_test.until(lambda: program.focused(dialog), "no open dialog")
        shoot(output, "open-dialog.png")
        program.key("Escape")
        program_test.until(lambda: program.focused(main_window), "the open dialog did not close")

        # The first row saved once, so that saving it again asks.
        program.key("Home")
        program.key("Menu")
        time.sleep(0.3)
        program.key("Return")
        dialog = program.window("Extract block to file")
        program_test.until(lambda: program.focused(dialog), "no save dialog")
        shoot(output, "save-dialog.png")
        program.key("Return")
        program_test.until(lambda: program.focused(main_window), "the extraction did not end", 30)
        program.key("Menu")
        time.sleep(0.3)
        program.key("Return")
        dialog = program.window("Extract block to file")
        program_test.until(lambda: program.focused(dialog), "no save dialog")
        program.key("Return")
        time.sleep(0.5)
        shoot(output, "replace-question.png")
        program.key("Escape")  # No
        time.sleep(0.3)
        program.key("Escape")  # the dialog again: cancel
        program_test.until(lambda: program.focused(main_window), "the dialog did not close")

        # The large second row, in 64-byte pieces: seconds of progress.
        program.key("Down")
        program.key("Menu")
        time.sleep(0.3)
        program.key("Return")
        dialog = program.window("Extract block to file")
        program_test.until(lambda: program.focused(dialog), "no save dialog")
        program.key("Return")
        program.window("Processing")
        shoot(output, "progress.png")
        program.key("Escape")  # Cancel
        program_test.until(lambda: "aborted" in program.log_text(), "no cancel", 30)
        program_test.until(lambda: program.focused(main_window), "no keyboard after the cancel")

        program.window(MAIN_TITLE)
        time.sleep(0.3)
        program.open_viewer()
        shoot(output, "viewer.png")
        program.key("Escape")
        program_test.until(lambda: program.focused(main_window), "the viewer did not close")

        program.key("f", "Control_L")
        program.window("Find block")
        program_test.type_text(program, "notes.txt")
        program.key("Return")
        shoot(output, "find.png")
        program_test.type_text(program, "zz")
        program.key("Return")
        shoot(output, "find-none.png")
        program.key("Escape")
        program_test.until(lambda: program.focused(main_window), "the find window did not close")

        program.key("Home")
        program.key("Menu")
        time.sleep(0.3)
        for _ in range(4):
            program.key("Down")
        program.key("Return")
        program.window(program_test.VIEWER_TITLE + " (hex)")
        shoot(output, "hex.png")
        hex_window = program.window(program_test.VIEWER_TITLE + " (hex)")
        program.key("f", "Control_L")
        time.sleep(0.3)
        program_test.type_text(program, "zz")
        program.key("Return")
        shoot(output, "hex-find.png")
        program.key("Escape")  # the bar
        program.key("Escape")  # the viewer
        program_test.until(lambda: not program.focused(hex_window), "the hex viewer did not close")
        program_test.until(lambda: program.focused(main_window), "no keyboard after the viewer")

        # Ctrl+Shift+F, a search to its end.
        shift = program.x.keysym_to_keycode(program_test.XK.string_to_keysym("Shift_L"))
        program_test.xtest.fake_input(program.x, program_test.X.KeyPress, shift)
        program.key("f", "Control_L")
        program_test.xtest.fake_input(program.x, program_test.X.KeyRelease, shift)
        program.x.sync()
        finder = program.window("Find in blocks")
        program_test.until(lambda: program.focused(finder), "no Find in blocks window")
        program_test.type_text(program, "a")
        program.key("Return")
        time.sleep(1.0)
        shoot(output, "find-in-blocks.png")
    except Failure as failure:
        print(f"stopped: {failure}", file=sys.stderr)
        return 1
    finally:
        program.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
