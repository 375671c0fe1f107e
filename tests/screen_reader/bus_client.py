#!/usr/bin/python3
"""A screen reader's client on the accessibility bus (AT-SPI), asking as a real one does.

It listens to what a screen reader listens to (showing and focus changes, children changed, name
and text changes). For each event it reads the object the event names as a screen reader does
(name, role, states, parent, extents, actions) and COUNTS it, over the bus: its child count, a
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
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

import pyatspi  # noqa: E402

ACCESSIBLE = "org.a11y.atspi.Accessible"
TABLE = "org.a11y.atspi.Table"
TEXT = "org.a11y.atspi.Text"
COMPONENT = "org.a11y.atspi.Component"
ACTION = "org.a11y.atspi.Action"
PROPERTIES = "org.freedesktop.DBus.Properties"
ROOT = "/org/a11y/atspi/accessible/root"
NULL_PATH = "/org/a11y/atspi/null"
STATE_SHOWING = 25  # ATSPI_STATE_SHOWING
CALL_MS = 10000

counts = {
    "events": 0,            # events heard
    "let_pass": 0,          # of those, not counted: more came in a second than the client reads
    "counted": 0,           # objects counted
    "asked": 0,             # objects asked again later
    "answered": 0,          # of those, answered
    "gone": 0,              # of those, gone by then (the program answered an error)
    "questions": 0,         # questions put to the objects that answered
    "refused": 0,           # of those, answered with an error
    "no_reply": 0,          # calls the program never answered (it died, or hung)
    "turns_counted": 0,     # turns taken at the program's cue
    "turns_asked": 0,
    "turn_objects": 0,      # objects counted on those turns
    "home_scroll_areas": 0, # scroll panes counted with two children or more on a counting turn
}
first_refusals = []

# The program sends hundreds of events a second while it is driven fast; counting costs some
# round trips each. The client counts as many as it can in time and lets the others pass.
COUNTS_PER_SECOND = 120
budget = {"left": COUNTS_PER_SECOND, "since": time.monotonic()}


class NoReply(Exception):
    pass


class Refused(Exception):
    pass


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
            if (e.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT) or "NoReply" in text
                    or "ServiceUnknown" in text or "Disconnected" in text or "closed" in text.lower()):
                raise NoReply("%s.%s on %s: %s" % (interface, method, path, text))
            raise Refused("%s.%s%s on %s: %s" % (interface, method, args if args is not None else "()", path, text))
        return reply.unpack() if reply is not None else ()

    def property(self, name, path, interface, prop):
        return self.call(name, path, PROPERTIES, "Get", "(ss)", (interface, prop))[0]


bus = None


def count(name, path, read=False):
    """What a client learns of an object in its first round trips; with `read`, it also reads it
    as a screen reader does when an event names it: its name, role, states, description, parent and
    index there, extents and actions."""
    c = {"name": name, "path": path, "children": bus.property(name, path, ACCESSIBLE, "ChildCount")}
    interfaces = bus.call(name, path, ACCESSIBLE, "GetInterfaces")[0]
    if read:
        bus.property(name, path, ACCESSIBLE, "Name")
        bus.property(name, path, ACCESSIBLE, "Description")
        bus.property(name, path, ACCESSIBLE, "Parent")
        bus.call(name, path, ACCESSIBLE, "GetRoleName")
        bus.call(name, path, ACCESSIBLE, "GetState")
        bus.call(name, path, ACCESSIBLE, "GetIndexInParent")
        if COMPONENT in interfaces:
            bus.call(name, path, COMPONENT, "GetExtents", "(u)", (0,))
        if ACTION in interfaces:
            bus.call(name, path, ACTION, "GetActions")
    if TABLE in interfaces:
        c["rows"] = bus.property(name, path, TABLE, "NRows")
        c["columns"] = bus.property(name, path, TABLE, "NColumns")
    if TEXT in interfaces:
        c["characters"] = bus.property(name, path, TEXT, "CharacterCount")
    counts["counted"] += 1
    return c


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
        for offset in sorted({length - 1, length, length + 1}):
            yield TEXT, "GetCharacterExtents", "(iu)", (offset, 0)
            yield TEXT, "GetTextAtOffset", "(iu)", (offset, 1)


def ask(c):
    """Asks an object counted earlier again, by what was counted."""
    counts["asked"] += 1
    first = True
    for interface, method, signature, args in questions(c):
        try:
            bus.call(c["name"], c["path"], interface, method, signature, args)
        except Refused as e:
            if first:
                # The object is gone: the program answers an error for its path.
                counts["gone"] += 1
                return
            counts["refused"] += 1
            if len(first_refusals) < 10:
                first_refusals.append(str(e))
        if first:
            counts["answered"] += 1
            first = False
        counts["questions"] += 1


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
    counts["events"] += 1
    targets = [event.source]
    if event.type.startswith("object:children-changed") and isinstance(event.any_data, pyatspi.Accessible):
        targets.append(event.any_data)
    for target in targets:
        address = address_of(target) if target is not None else None
        if not address or not address[0] or address[1] in (ROOT, NULL_PATH):
            continue
        if not may_count():
            counts["let_pass"] += 1
            continue
        try:
            c = count(*address, read=True)
        except (Refused, NoReply):
            continue
        pending.append((time.monotonic() + random.uniform(0.2, 0.8), c))


def ask_those_due():
    now = time.monotonic()
    due = [c for at, c in pending if at <= now]
    pending[:] = [(at, c) for at, c in pending if at > now]
    for c in due:
        try:
            ask(c)
        except NoReply:
            counts["no_reply"] += 1
    return True


# --- Turns at the program's cue ------------------------------------------------------------------

turn = {"last": None, "counted": []}


def program_names():
    """The bus names of the applications on the bus other than this client."""
    names = []
    desktop = pyatspi.Registry.getDesktop(0)
    own = bus.connection.get_unique_name()
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        address = address_of(app) if app is not None else None
        if address and address[0] and address[0] != own and app.get_process_id() != os.getpid():
            names.append(address[0])
    return names


def walk_and_count(limit=4000):
    """Counts every showing object of the program from its root, as a review of the window does."""
    counted = []
    for name in program_names():
        todo = [(name, ROOT)]
        while todo and len(counted) < limit:
            name_, path = todo.pop()
            try:
                if path != ROOT:
                    states = bus.call(name_, path, ACCESSIBLE, "GetState")[0]
                    if not (states[0] >> STATE_SHOWING) & 1:
                        continue
                c = count(name_, path)
                role = bus.call(name_, path, ACCESSIBLE, "GetRoleName")[0]
                if role == "scroll pane" and c["children"] >= 2:
                    counts["home_scroll_areas"] += 1
                counted.append(c)
                for i in range(min(c["children"], 200)):
                    child = bus.call(name_, path, ACCESSIBLE, "GetChildAtIndex", "(i)", (i,))[0]
                    if child and child[1] != NULL_PATH:
                        todo.append((child[0], child[1]))
            except Refused:
                continue
    return counted


def take_turns(folder):
    try:
        with open(os.path.join(folder, "cue")) as f:
            cue = f.read().strip()
    except OSError:
        return True
    if not cue or cue == turn["last"]:
        return True
    turn["last"] = cue
    what = cue.split()[0]
    try:
        if what == "count":
            turn["counted"] = walk_and_count()
            counts["turns_counted"] += 1
            counts["turn_objects"] += len(turn["counted"])
        elif what == "ask":
            for c in turn["counted"]:
                ask(c)
            turn["counted"] = []
            counts["turns_asked"] += 1
    except NoReply:
        counts["no_reply"] += 1
    done = os.path.join(folder, "done")
    with open(done + ".new", "w") as f:
        f.write(cue + " done\n")
    os.replace(done + ".new", done)
    return True


def report(path):
    text = ("bus client: %(events)d events (%(let_pass)d let pass), %(counted)d objects counted; "
            "%(asked)d asked again later: %(answered)d answered %(questions)d questions (%(refused)d refused), "
            "%(gone)d gone; %(no_reply)d calls unanswered; turns: %(turns_counted)d counted (%(turn_objects)d objects, "
            "%(home_scroll_areas)d scroll panes with a bar), %(turns_asked)d asked" % counts)
    print(text, flush=True)
    for line in first_refusals:
        print("bus client: refused: " + line, flush=True)
    if path:
        with open(path + ".new", "w") as f:
            json.dump(counts, f)
        os.replace(path + ".new", path)


def main():
    global bus
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cues", help="the folder of the program's cues")
    parser.add_argument("--report", help="where to write the counts (JSON) at the end")
    parser.add_argument("--ready", help="a file written once the client listens")
    parser.add_argument("--trace", action="store_true", help="print every call before it is made")
    options = parser.parse_args()
    random.seed(20261218)
    bus = Bus()
    bus.trace = options.trace

    def stop(*_):
        report(options.report)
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
    if options.cues:
        GLib.timeout_add(50, take_turns, options.cues)
    if options.ready:
        with open(options.ready, "w") as f:
            f.write("listening\n")
    print("bus client: listening", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
