#!/usr/bin/env python3
"""Reads and drives the real program through the accessibility bus, as a screen reader does.

tests/test_atspi.cpp runs this on a private X server (DISPLAY) inside a private D-Bus
session (dbus-run-session), which starts the accessibility bus when it is first asked for.
The walk starts the program (the command after the last "--"), then prints one line per
check, "ok WHAT" or "FAIL WHAT: DETAIL", and exits 0 only when every check passed.

Every question to the program runs under a time-out. A program that stops answering fails
the check that asked, every check after it is reported as not reached, and the walk ends.
"""

import argparse
import ctypes
import faulthandler
import os
import signal
import subprocess
import sys
import time

QUERY_SECONDS = 10  # one question, the AddressSanitizer build included
START_SECONDS = 60  # the program's windows on the bus
WAIT_SECONDS = 20  # something the program does on its own (a load, a timer, an action)


class Stopped(Exception):
    """The program did not answer a question within QUERY_SECONDS."""


def die_with_parent():
    # The program ends with the walk, however it ends.
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Walk:
    def __init__(self):
        self.failures = 0
        self.stopped = None

    def check(self, what, good, detail=""):
        if good:
            print("ok", what, flush=True)
        else:
            self.failures += 1
            print("FAIL", what + ":", detail, flush=True)
        return good

    def ask(self, what, question, *args):
        """One question to the program, under the time-out."""
        if self.stopped:
            raise Stopped(self.stopped)
        # Should the bus library itself never return, the walk still ends.
        faulthandler.dump_traceback_later(3 * QUERY_SECONDS, exit=True)
        try:
            return question(*args)
        except GLib.Error as e:
            if "reply" in str(e).lower() or "timeout" in str(e).lower():
                self.stopped = what
                raise Stopped(what) from e
            raise
        finally:
            faulthandler.cancel_dump_traceback_later()

    def wait_for(self, what, condition, seconds=WAIT_SECONDS):
        """Asks until the answer holds; the last answer is returned either way."""
        deadline = time.monotonic() + seconds
        while True:
            answer = condition()
            if answer or time.monotonic() > deadline:
                return answer
            time.sleep(0.05)

    def section(self, name, body, *args):
        """A part of the walk; what goes wrong in it is reported and the walk goes on."""
        if self.stopped:
            self.check(name, False, "not reached: the program stopped answering (" + self.stopped + ")")
            return None
        try:
            return body(*args)
        except Stopped as e:
            self.check(name, False, "the program did not answer within %d s when asked %s" % (QUERY_SECONDS, e))
        except Exception as e:  # a missing control, a vanished object: this part fails
            self.check(name, False, "%s: %s" % (type(e).__name__, e))
        return None


# What is read of an object, each a question of its own.
def role(w, o):
    return w.ask("a role", o.getRoleName)


def name(w, o):
    return w.ask("a name", lambda: o.name)


def description(w, o):
    return w.ask("a description", lambda: o.description)


def has_state(w, o, state):
    return w.ask("a state", lambda: o.getState().contains(state))


def children(w, o):
    return w.ask("the children", lambda: [o.getChildAtIndex(i) for i in range(o.childCount)])


def actions(w, o):
    def names():
        try:
            a = o.queryAction()
        except NotImplementedError:
            return []
        return [a.getName(i) for i in range(a.nActions)]
    return w.ask("the actions", names)


def do(w, o, action):
    def press():
        a = o.queryAction()
        for i in range(a.nActions):
            if a.getName(i) == action:
                return a.doAction(i)
        raise LookupError("no action " + action)
    return w.ask("to " + action, press)


def labels(w, o):
    def targets():
        found = []
        for r in o.getRelationSet():
            if r.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                found += [r.getTarget(i).name for i in range(r.getNTargets())]
        return sorted(found)
    return w.ask("the labels", targets)


# Unnamed containers hold controls; they are not controls a reader stops at.
CONTAINERS = {"filler", "panel", "tool bar", "scroll bar", "menu bar"}


def controls(w, window):
    """Every control that shows in the window, menus and the list's rows apart."""
    found = []
    pending = children(w, window)
    while pending:
        o = pending.pop(0)
        if o is None or not has_state(w, o, pyatspi.STATE_SHOWING):
            continue
        r, n = role(w, o), name(w, o)
        if r == "menu bar":
            continue
        if not (r in CONTAINERS and n == ""):
            found.append(o)
        if r not in ("list", "text"):  # rows and the output area's parts are read on their own
            pending += children(w, o)
    return found


def find(w, root, wanted_role, wanted_name, showing=True):
    for o in [root] + children(w, root):
        if o is None:
            continue
        if role(w, o) == wanted_role and name(w, o) == wanted_name \
                and (not showing or has_state(w, o, pyatspi.STATE_SHOWING)):
            return o
    for o in children(w, root):
        if o is not None and role(w, o) != "list":
            found = find(w, o, wanted_role, wanted_name, showing)
            if found is not None:
                return found
    return None


def check_table(w, window, where, table):
    """Each control of the table is there once with its description and actions, and
    nothing else shows: no phantom, no control without a name where it should have one."""
    seen = {}
    for o in controls(w, window):
        seen.setdefault((role(w, o), name(w, o)), []).append(o)
    for (r, n, d, acts) in table:
        found = seen.pop((r, n), [])
        wrong = []
        if len(found) != 1:
            wrong.append("found %d times" % len(found))
        else:
            if description(w, found[0]) != d:
                wrong.append("description %r, expected %r" % (description(w, found[0]), d))
            if actions(w, found[0]) != acts:
                wrong.append("actions %r, expected %r" % (actions(w, found[0]), acts))
        w.check("%s: %s %r" % (where, r, n[:60]), not wrong, "; ".join(wrong))
    w.check(where + ": no other control", not seen, repr(sorted(seen)))


def menu_bar_items(w, window):
    bar = find(w, window, "menu bar", "")
    return [name(w, m) for m in children(w, bar)]


def choose_menu(w, window, item):
    bar = find(w, window, "menu bar", "")
    target = find(w, bar, "menu item", item, showing=False)
    if target is None:
        raise LookupError("no menu item " + item)
    do(w, target, "Press")


def window_named(w, app, *titles):
    for o in children(w, app):
        if o is not None and name(w, o) in titles and has_state(w, o, pyatspi.STATE_SHOWING):
            return o
    return None


def opened(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def main():
    parser = argparse.ArgumentParser()
    for option in ("--scratch", "--url", "--version", "--row", "--phrase", "--opened"):
        parser.add_argument(option, required=True)
    split = sys.argv.index("--", 1)
    options = parser.parse_args(sys.argv[1:split])
    program = sys.argv[split + 1:]
    with open(options.row, encoding="utf-8") as f:
        row = f.read().rstrip("\n")
    with open(options.phrase, encoding="utf-8") as f:
        phrase = f.read()
    url, version = options.url, options.version

    if not os.environ.get("DISPLAY"):
        print("FAIL the walk: no X server (DISPLAY) given", flush=True)
        return 1
    global pyatspi, GLib
    import pyatspi  # after DISPLAY: the library finds the bus through the session
    from gi.repository import GLib
    pyatspi.setTimeout(QUERY_SECONDS * 1000, QUERY_SECONDS * 1000)

    log = open(os.path.join(options.scratch, "program.log"), "w")
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    proc = subprocess.Popen(program, env=env, stdout=log, stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
    w = Walk()
    try:
        walk(w, proc, url, version, options.row, row, phrase, options.opened)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        log.close()
        with open(log.name, encoding="utf-8", errors="replace") as f:
            print("--- the program's output\n" + f.read() + "---", flush=True)
    print("the walk ended with %d failed checks" % w.failures, flush=True)
    return 0 if w.failures == 0 else 1


def walk(w, proc, url, version, row_file, row, phrase, opened_file):
    desktop = pyatspi.Registry.getDesktop(0)

    def application():
        for a in children(w, desktop):
            if a is not None and w.ask("a process", a.get_process_id) == proc.pid:
                return a
        return None
    app = w.wait_for("the program", application, START_SECONDS)
    if not w.check("the program is on the accessibility bus", app is not None, "not within %d s" % START_SECONDS):
        return
    # Every answer fresh from the program, none from the library's cache.
    app.set_cache_mask(pyatspi.cache.NONE)
    # Titled by the file once it is dropped.
    titles = ("Tarlowen", "Tarlowen: " + os.path.basename(row_file))
    main_window = w.wait_for("the main window", lambda: window_named(w, app, *titles), START_SECONDS)
    if not w.check("the main window shows", main_window is not None, "no frame named " + " or ".join(titles)):
        return
    output = None

    def main_window_table():
        lines = find(w, main_window, "list", "Lines")
        w.wait_for("the dropped file's row", lambda: w.ask("the rows", lambda: lines.childCount) == 1)
        rows = children(w, lines)
        w.check("list: one item per row, and nothing else", len(rows) == 1, "%d children" % len(rows))
        if rows:
            w.check("list: the row is an item named by its text",
                    (role(w, rows[0]), name(w, rows[0])) == ("list item", row),
                    "%s %r" % (role(w, rows[0]), name(w, rows[0])[:80]))
        check_table(w, main_window, "main window", [
            ("panel", "Options", "", []),
            ("radio button", "Beginning", "", ["Toggle", "SetFocus"]),
            ("radio button", "End", "", ["Toggle", "SetFocus"]),
            ("text", "Phrase", "", ["SetFocus"]),
            ("link", url, "Click to go to developer's website", ["Press"]),
            ("text", "Output", "", ["SetFocus"]),
            ("list", "Lines", "R=1", ["SetFocus"]),
            ("filler", "Drag and drop a text file (.txt, .rtf)", "Drag and drop a text file (.txt, .rtf)", []),
            # Disabled until the window is ready: nothing to press.
            ("push button", "Export", "Click to export the result as a text file", []),
            ("push button", "Tarlowen", "", []),
            ("label", "", "", []),  # the preview, empty until a phrase is typed
            ("push button", "Preferences", "Click to open Preferences", ["Press"]),
            ("push button", "Clear", "Click to clean up the mess", ["Press"]),
            ("push button", "Append", "Switch to Tarlowen", ["Press"]),
            ("push button", "Delete", "Switch to Brisquel", ["Press"]),
        ])
        items = menu_bar_items(w, main_window)
        w.check("main window: the menu bar's items", items == ["File", "Edit", "Style", "Help"], repr(items))

    def follow_link(window, where, times):
        do(w, find(w, window, "link", url), "Press")
        w.wait_for("the address opened", lambda: len(opened(opened_file)) >= times)
        w.check(where + ": the link's Press opens its address", opened(opened_file) == [url] * times,
                repr(opened(opened_file)))

    # Chooses the menu item and waits for the window of that title; None when none shows.
    def open_window(item, title, where):
        choose_menu(w, main_window, item)
        window = w.wait_for("the " + where, lambda: window_named(w, app, title))
        return window if w.check(where + " shows", window is not None, "no frame named " + title) else None

    def about_window():
        about = open_window("About Tarlowen", "About Tarlowen", "About window")
        if about is None:
            return
        check_table(w, about, "About window", [
            ("label", "Tarlowen is programmed and distributed by", "", []),
            ("label", "Quorvane", "", []),
            ("link", url, "Click to go to the website", ["Press"]),
            ("label", "About Tarlowen\n\nVersion " + version, "", []),
            ("push button", "Close", "", ["Press", "SetFocus"]),
        ])
        items = menu_bar_items(w, about)
        w.check("About window: the menu bar's items", items == ["File", "Edit", "Style", "Help"], repr(items))
        follow_link(about, "About window", 2)
        do(w, find(w, about, "push button", "Close"), "Press")
        w.check("About window: Close closes it",
                w.wait_for("the About window gone", lambda: window_named(w, app, "About Tarlowen") is None), "")

    def run_action():
        nonlocal output
        do(w, find(w, main_window, "radio button", "End"), "Toggle")
        field = find(w, main_window, "text", "Phrase")
        w.ask("to type", lambda: field.queryEditableText().insertText(0, phrase, len(phrase)))
        # What a reader asks at the caret after typing.
        units(field, [0, "end"], "0 and the end")
        preview = find(w, main_window, "label", phrase[:90] + "...")
        if w.check("main window: the preview shows the phrase's start", preview is not None, "no such label"):
            w.check("main window: the preview's description is the phrase's length",
                    description(w, preview) == "N=%d" % len(phrase), repr(description(w, preview)))
        go = find(w, main_window, "push button", "Tarlowen")
        ready = w.wait_for("the action button", lambda: has_state(w, go, pyatspi.STATE_SENSITIVE))
        if not w.check("main window: the action button is ready", ready, "still disabled"):
            return
        do(w, go, "Press")
        output = find(w, main_window, "text", "Output")
        text = output.queryText()
        w.wait_for("the output", lambda: w.ask("the length", lambda: text.characterCount) >= 6000)
        line = w.ask("the output's text", text.getText, 0, 6000)
        w.check("output: one line of 6,000 characters, the row and the phrase", line == row + phrase,
                "%d characters" % len(line))

    def extents():
        text = output.queryText()
        for offset in (4095, 5900):
            box = w.ask("the extents", text.getCharacterExtents, offset, pyatspi.DESKTOP_COORDS)
            box = (box.x, box.y, box.width, box.height) if hasattr(box, "x") else tuple(box)
            w.check("output: the extents of offset %d, out of view, are not all zero" % offset, any(box), repr(box))

    def units(target, offsets, where):
        text = target.queryText()
        length = w.ask("the length", lambda: text.characterCount)
        whole = w.ask("the text", text.getText, 0, length)
        offsets = [length if o == "end" else o for o in offsets]
        for kind, boundary in (("character", pyatspi.TEXT_BOUNDARY_CHAR), ("word", pyatspi.TEXT_BOUNDARY_WORD_START),
                               ("sentence", pyatspi.TEXT_BOUNDARY_SENTENCE_START),
                               ("line", pyatspi.TEXT_BOUNDARY_LINE_START)):
            wrong = []
            for offset in offsets:
                s, start, end = w.ask("the %s at %d" % (kind, offset), text.getTextAtOffset, offset, boundary)
                holds = start <= offset <= end and (offset < end or end == length)
                # On a blank, Qt's own text views answer the word before it, or nothing.
                if kind == "word" and offset < length and whole[offset].isspace():
                    holds = holds or (end == offset and start <= offset)
                if not holds or s != whole[start:end]:
                    wrong.append("%d: [%d, %d) %r" % (offset, start, end, s[:20]))
            w.check("%s: the %s at %s holds the offset" % (name(w, target), kind, where), not wrong, "; ".join(wrong))

    def preferences_window():
        prefs = open_window("Preferences...", "Preferences", "Preferences window")
        if prefs is None:
            return
        check_table(w, prefs, "Preferences window", [
            ("panel", "Settings", "", []),  # the tab panel: named by its page, no focus of its own
            ("panel", "Window position",
             "Control the position of each window.  If you set each of the horizontal and vertical positions "
             "to 0, then the application window will open at the top left corner of the desktop.  Other "
             "windows will follow accordingly.", []),
            ("label", "H:", "", []),
            ("label", "V:", "", []),
            ("push button", "Default", "", ["Press", "SetFocus"]),
            ("text", "H", "", ["SetFocus"]),
            ("text", "V", "", ["SetFocus"]),
            ("label", "Changes will take effect after a restart", "", []),
            ("check box", "Run update notification upon startup",
             "Check this box if you want to run the update notification function automatically when the "
             "application starts up", ["Toggle", "SetFocus"]),
            ("page tab list", "Settings", "", ["SetFocus"]),
            ("page tab", "Settings", "", ["Press"]),
            ("page tab", "System files", "", ["Press"]),
            ("push button", "Close", "In order to ensure stability, the application will shut down and restart "
             "itself", ["Press", "SetFocus"]),
        ])
        for field, label in (("H", "H:"), ("V", "V:")):
            found = labels(w, find(w, prefs, "text", field))
            w.check("Preferences window: %s is labelled by %r and its group" % (field, label),
                    found == sorted([label, "Window position"]), repr(found))
        panel = find(w, prefs, "panel", "Settings")
        w.check("Preferences window: the tab panel takes no focus of its own",
                not has_state(w, panel, pyatspi.STATE_FOCUSABLE), "focusable")
        items = menu_bar_items(w, prefs)
        w.check("Preferences window: the menu bar's items", items == ["File", "Edit", "Style", "Help"], repr(items))

    def quit_program():
        window = window_named(w, app, "Preferences") or main_window
        choose_menu(w, window, "Quit")
        try:
            code = proc.wait(WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            code = None
        w.check("File > Quit ends the program with status 0", code == 0, "status %r" % code)

    w.section("main window", main_window_table)
    w.section("main window's link", follow_link, main_window, "main window", 1)
    w.section("About window", about_window)
    w.section("the action", run_action)
    if output is None:
        w.check("output", False, "no output to read")
        return
    w.section("output's extents", extents)
    w.section("output's units", units, output, [0] + list(range(4090, 4101)), "0 and 4,090-4,100")
    # Last of the questions about the output: at the end of the text a program once stopped answering.
    w.section("output's units at the end", units, output, ["end"], "the end")
    w.section("Preferences window", preferences_window)
    w.section("quitting", quit_program)


if __name__ == "__main__":
    sys.exit(main())
