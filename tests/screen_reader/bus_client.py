#!/usr/bin/python3
"""A screen reader's client on the accessibility bus (AT-SPI), asking as a real one does.

It listens to what a screen reader listens to (showing and focus changes, children changed, name
and text changes). For each event it reads the object the event names as a screen reader does
(name, role, states, index in its parent) and COUNTS it, over the bus: its child count, a
table's rows and columns, a text's length. It lets the program move on (some hundreds of
milliseconds) and then ASKS that object by those numbers: each child it counted, -1 and one past
the count (GetChildAtIndex), the cell past the last row (GetRowExtentAt, GetColumnExtentAt,
IsSelected, GetRowColumnExtentsAtIndex), the text at the offsets it counted (GetText,
GetCharacterExtents, GetTextAtOffset). Every call goes to the program as a D-Bus method call on the
object's bus name and path, one round trip at a time, as libatspi sends it.

With --cues it also takes turns with the program's walk (tests/screen_reader, cueTheClient): on
"count <n>" it walks every showing object of the program from its root and counts each; on
"ask <n>" it asks every object it counted then. Each turn is answered in the file "done".

It runs until it is ended (SIGTERM, SIGINT) and then prints its counts, and writes them as JSON to
--report when given.
"""
import argparse
import json
import os
import random
import signal
import threading
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

import pyatspi  # noqa: E402

ACCESSIBLE = "org.a11y.atspi.Accessible"
TABLE = "org.a11y.atspi.Table"
TEXT = "org.a11y.atspi.Text"
PROPERTIES = "org.freedesktop.DBus.Properties"
ROOT = "/org/a11y/atspi/accessible/root"
NULL_PATH = "/org/a11y/atspi/null"
REGISTRY = "org.a11y.atspi.Registry"
STATE_SHOWING = 25  # ATSPI_STATE_SHOWING
ATSPI_TEXT_BOUNDARY_CHAR = 0
ATSPI_TEXT_BOUNDARY_WORD_START = 1
ATSPI_TEXT_BOUNDARY_LINE_START = 5
CALL_MS = 10000

# Heard and asked on events (the listener's counts) and on the turns at the program's cue.
LISTENER_KEYS = ("events", "let_pass", "counted", "asked", "answered", "gone", "questions", "refused", "no_reply")
TURN_KEYS = ("counted", "asked", "answered", "gone", "questions", "refused", "no_reply", "turns_counted",
             "turns_asked", "turn_objects")
first_refusals = []

# The program sends hundreds of events a second while it is driven fast; reading and counting the
# object an event names costs some eight round trips. The listener counts as many as it can in time
# and lets the others pass, so that it does not fall behind the program.
COUNTS_PER_SECOND = 200
budget = {"left": COUNTS_PER_SECOND, "since": time.monotonic()}


class NoReply(Exception):
    pass


class Refused(Exception):
    pass


class ProgramGone(Exception):
    """The program has left the bus (it ended, or died)."""


class Bus:
    def __init__(self):
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                  GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, CALL_MS, None)
        address = reply.unpack()[0]
        self.connection = Gio.DBusConnection.new_for_address_sync(
            address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    trace = False

    def call(self, name, path, interface, method, signature=None, args=None):
        if self.trace:
            print("bus client: %s %s.%s%s" % (path, interface, method, args if args is not None else "()"), flush=True)
        parameters = GLib.Variant(signature, args) if signature else None
        try:
            reply = self.connection.call_sync(name, path, interface, method, parameters, None,
                                              Gio.DBusCallFlags.NONE, CALL_MS, None)
        except GLib.Error as e:
            text = e.message or ""
            if e.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT) or "NoReply" in text:
                raise NoReply("%s.%s on %s: %s" % (interface, method, path, text))
            if "ServiceUnknown" in text or "NameHasNoOwner" in text or "Disconnected" in text or "closed" in text.lower():
                raise ProgramGone(text)
            raise Refused("%s.%s%s on %s: %s" % (interface, method, args if args is not None else "()", path, text))
        return reply.unpack() if reply is not None else ()

    def property(self, name, path, interface, prop):
        return self.call(name, path, PROPERTIES, "Get", "(ss)", (interface, prop))[0]


class Asker:
    """Counts and asks over one connection of its own, keeping its own tally."""

    def __init__(self, keys, trace=False):
        self.bus = Bus()
        self.bus.trace = trace
        self.tally = dict.fromkeys(keys, 0)

    def count(self, name, path, read=False):
        """What a client learns of an object in its first round trips; with `read`, it also reads
        it as a screen reader does when an event names it: its name, role, states and index in
        its parent."""
        bus = self.bus
        c = {"name": name, "path": path, "children": bus.property(name, path, ACCESSIBLE, "ChildCount")}
        interfaces = bus.call(name, path, ACCESSIBLE, "GetInterfaces")[0]
        if read:
            bus.property(name, path, ACCESSIBLE, "Name")
            bus.call(name, path, ACCESSIBLE, "GetRoleName")
            bus.call(name, path, ACCESSIBLE, "GetState")
            bus.call(name, path, ACCESSIBLE, "GetIndexInParent")
        if TABLE in interfaces:
            c["rows"] = bus.property(name, path, TABLE, "NRows")
            c["columns"] = bus.property(name, path, TABLE, "NColumns")
        if TEXT in interfaces:
            c["characters"] = bus.property(name, path, TEXT, "CharacterCount")
        self.tally["counted"] += 1
        return c

    def ask(self, c):
        """Asks an object counted earlier again, by what was counted."""
        self.tally["asked"] += 1
        first = True
        for interface, method, signature, args in questions(c):
            try:
                self.bus.call(c["name"], c["path"], interface, method, signature, args)
            except Refused as e:
                if first:
                    # The object is gone: the program answers an error for its path.
                    self.tally["gone"] += 1
                    return
                self.tally["refused"] += 1
                if len(first_refusals) < 10:
                    first_refusals.append(str(e))
            if first:
                self.tally["answered"] += 1
                first = False
            self.tally["questions"] += 1


def questions(c):
    """The calls a client makes later by what it counted: (interface, method, signature, args)."""
    n = c["children"]
    for i in sorted({-1, 0, n - 1, n, n + 1} | set(range(min(n, 6)))):
        yield ACCESSIBLE, "GetChildAtIndex", "(i)", (i,)
    if "rows" in c:
        rows, columns = c["rows"], c["columns"]
        yield TABLE, "GetRowExtentAt", "(ii)", (rows, 0)
        yield TABLE, "GetRowExtentAt", "(ii)", (-1, 0)
        yield TABLE, "GetColumnExtentAt", "(ii)", (rows, columns)
        yield TABLE, "IsSelected", "(ii)", (rows, columns)
        if rows > 0 and columns > 0:
            yield TABLE, "GetRowExtentAt", "(ii)", (rows - 1, 0)
            yield TABLE, "IsSelected", "(ii)", (rows - 1, columns - 1)
        for index in sorted({-1, rows * columns - 1, rows * columns, rows * columns + 1}):
            yield TABLE, "GetRowColumnExtentsAtIndex", "(i)", (index,)
    if "characters" in c:
        length = c["characters"]
        yield TEXT, "GetText", "(ii)", (0, length)
        yield TEXT, "GetText", "(ii)", (length, length + 1)
        for offset in sorted({0, length - 1, length, length + 1}):
            yield TEXT, "GetCharacterExtents", "(iu)", (offset, 0)
            for boundary in (ATSPI_TEXT_BOUNDARY_CHAR, ATSPI_TEXT_BOUNDARY_WORD_START, ATSPI_TEXT_BOUNDARY_LINE_START):
                yield TEXT, "GetTextAtOffset", "(iu)", (offset, boundary)


listener = None


def may_count():
    now = time.monotonic()
    if now - budget["since"] >= 1.0:
        budget["left"] = COUNTS_PER_SECOND
        budget["since"] = now
    if budget["left"] <= 0:
        return False
    budget["left"] -= 1
    return True


# Objects counted, to be asked at their time: (due, counted).
pending = []


def address_of(accessible):
    try:
        return accessible.app.bus_name, accessible.path
    except Exception:
        return None


def on_event(event):
    listener.tally["events"] += 1
    targets = [event.source]
    if event.type.startswith("object:children-changed") and isinstance(event.any_data, pyatspi.Accessible):
        targets.append(event.any_data)
    for target in targets:
        address = address_of(target) if target is not None else None
        if not address or not address[0] or address[1] in (ROOT, NULL_PATH):
            continue
        if not may_count():
            listener.tally["let_pass"] += 1
            continue
        try:
            c = listener.count(*address, read=True)
        except Refused:
            continue
        except NoReply:
            listener.tally["no_reply"] += 1
            continue
        except ProgramGone:
            continue
        pending.append((time.monotonic() + random.uniform(0.2, 0.8), c))


def ask_those_due():
    now = time.monotonic()
    due = [c for at, c in pending if at <= now]
    pending[:] = [(at, c) for at, c in pending if at > now]
    for c in due:
        try:
            listener.ask(c)
        except NoReply:
            listener.tally["no_reply"] += 1
        except ProgramGone:
            pass
    return True


# --- Turns at the program's cue ------------------------------------------------------------------
# On a thread of their own, with a connection of their own, so that a listener busy with the
# program's events never keeps the walk waiting for its turn.


def program_names(asker):
    """The bus names of the applications on the bus other than this client."""
    own = {a.bus.connection.get_unique_name() for a in (listener, asker)}
    apps = asker.bus.call(REGISTRY, ROOT, ACCESSIBLE, "GetChildren")[0]
    return [name for name, path in apps if name and name not in own]


def walk_and_count(asker, limit=4000):
    """Counts every showing object of the program from its root, as a review of the window does."""
    counted = []
    for name in program_names(asker):
        todo = [ROOT]
        while todo and len(counted) < limit:
            path = todo.pop()
            try:
                if path != ROOT:
                    states = asker.bus.call(name, path, ACCESSIBLE, "GetState")[0]
                    if not (states[0] >> STATE_SHOWING) & 1:
                        continue
                c = asker.count(name, path)
                counted.append(c)
                for i in range(min(c["children"], 200)):
                    child = asker.bus.call(name, path, ACCESSIBLE, "GetChildAtIndex", "(i)", (i,))[0]
                    if child and child[1] != NULL_PATH:
                        todo.append(child[1])
            except Refused:
                continue
    return counted


def take_turns(folder, asker, stopping):
    last = None
    counted = []
    while not stopping.wait(0.05):
        try:
            with open(os.path.join(folder, "cue")) as f:
                cue = f.read().strip()
        except OSError:
            continue
        if not cue or cue == last:
            continue
        last = cue
        what = cue.split()[0]
        try:
            if what == "count":
                counted = walk_and_count(asker)
                asker.tally["turns_counted"] += 1
                asker.tally["turn_objects"] += len(counted)
            elif what == "ask":
                for c in counted:
                    asker.ask(c)
                counted = []
                asker.tally["turns_asked"] += 1
        except NoReply:
            asker.tally["no_reply"] += 1
        except ProgramGone:
            pass
        done = os.path.join(folder, "done")
        with open(done + ".new", "w") as f:
            f.write(cue + " done\n")
        os.replace(done + ".new", done)


def report(path, turns):
    counts = dict(listener.tally)
    for key in ("counted", "asked", "answered", "gone", "questions", "refused", "no_reply"):
        counts[key] += turns.tally[key] if turns else 0
    for key in ("turns_counted", "turns_asked", "turn_objects"):
        counts[key] = turns.tally[key] if turns else 0
    text = ("bus client: %(events)d events (%(let_pass)d let pass), %(counted)d objects counted; "
            "%(asked)d asked again later: %(answered)d answered %(questions)d questions (%(refused)d refused), "
            "%(gone)d gone; %(no_reply)d calls unanswered within 10 s; turns at the walk's cue: %(turns_counted)d counted "
            "(%(turn_objects)d objects), %(turns_asked)d asked" % counts)
    print(text, flush=True)
    for line in first_refusals:
        print("bus client: refused: " + line, flush=True)
    if path:
        with open(path + ".new", "w") as f:
            json.dump(counts, f)
        os.replace(path + ".new", path)


def main():
    global listener
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cues", help="the folder of the program's cues")
    parser.add_argument("--report", help="where to write the counts (JSON) at the end")
    parser.add_argument("--ready", help="a file written once the client listens")
    parser.add_argument("--trace", action="store_true", help="print every call before it is made")
    options = parser.parse_args()
    random.seed(20261218)
    listener = Asker(LISTENER_KEYS, options.trace)
    turns = None
    stopping = threading.Event()
    if options.cues:
        turns = Asker(TURN_KEYS, options.trace)
        threading.Thread(target=take_turns, args=(options.cues, turns, stopping), daemon=True).start()

    def stop(*_):
        stopping.set()
        report(options.report, turns)
        pyatspi.Registry.stop()
        return GLib.SOURCE_REMOVE

    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_HIGH, number, stop)
    pyatspi.Registry.registerEventListener(
        on_event,
        "object:state-changed:showing",
        "object:state-changed:focused",
        "object:state-changed:checked",
        "object:children-changed",
        "object:property-change:accessible-name",
        "object:text-changed",
        "focus",
    )
    GLib.timeout_add(50, ask_those_due)
    if options.ready:
        with open(options.ready, "w") as f:
            f.write("listening\n")
    print("bus client: listening", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
