#!/usr/bin/python3
"""A screen reader's client on the accessibility bus (AT-SPI), for scripts/screen-reader-bus.

It listens to what a screen reader listens to (showing and focus changes, children changed, name
and text changes) and, on every event, reads the event's object as a screen reader does: its
name, role, states, extents and actions, its parent and its index there, and its children. Each
of those is a call to the program over the bus, answered later than the event was sent, when
what the object describes may be gone. It runs until it is ended and prints its counts.
"""
import signal
import time
import sys

import pyatspi

counts = {"events": 0, "objects": 0, "failed": 0, "skipped": 0}

# The program sends hundreds of events a second while it is driven fast, more than a client can
# read back over the bus. Reading every one would leave the client minutes behind, asking only
# about objects long gone; so it reads as many as it can in time (a budget per second) and lets
# the others pass, which keeps its reads on what the program shows now.
READS_PER_SECOND = 150
budget = {"left": READS_PER_SECOND, "since": time.monotonic()}


def may_read():
    now = time.monotonic()
    if now - budget["since"] >= 1.0:
        budget["left"] = READS_PER_SECOND
        budget["since"] = now
    if budget["left"] <= 0:
        return False
    budget["left"] -= 1
    return True


def read(obj, depth=1):
    if obj is None:
        return
    counts["objects"] += 1
    try:
        _ = obj.name
        _ = obj.getRoleName()
        _ = obj.getState().getStates()
        _ = obj.description
        parent = obj.parent
        if parent is not None:
            _ = parent.name
            _ = parent.getRoleName()
            _ = obj.getIndexInParent()
        try:
            _ = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        except NotImplementedError:
            pass
        try:
            action = obj.queryAction()
            _ = [action.getName(i) for i in range(action.nActions)]
        except NotImplementedError:
            pass
        count = obj.childCount
        for i in range(min(count, 200)):
            child = obj.getChildAtIndex(i)
            if child is None:
                continue
            if depth > 0:
                read(child, depth - 1)
    except Exception as e:  # an object gone by the time it is asked: the program answers an error
        counts["failed"] += 1
        if counts["failed"] == 1:
            print("screen-reader-listener: first failed read (an object already gone): %s" % (e,), flush=True)


def on_event(event):
    counts["events"] += 1
    if counts["events"] % 1000 == 0:
        print("screen-reader-listener: %(events)d events (%(skipped)d let pass), %(objects)d objects read, "
              "%(failed)d failed reads" % counts, time.strftime("%H:%M:%S"), flush=True)
    if not may_read():
        counts["skipped"] += 1
        return
    read(event.source)
    if event.type.startswith("object:children-changed") and isinstance(event.any_data, pyatspi.Accessible):
        read(event.any_data, 0)


def stop(*_):
    print("screen-reader-listener: %(events)d events (%(skipped)d let pass), %(objects)d objects read, "
          "%(failed)d failed reads" % counts, flush=True)
    pyatspi.Registry.stop()
    sys.exit(0)


signal.signal(signal.SIGTERM, stop)
signal.signal(signal.SIGINT, stop)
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
print("screen-reader-listener: listening", flush=True)
pyatspi.Registry.start()
