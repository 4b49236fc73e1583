#!/usr/bin/python3
"""Prints, as JSON, every text entry that assistive technology sees in the applications on
this session's accessibility bus: its role, name, description, states and object attributes;
with --boxes also its box in the window as [left, top, right, bottom] (the page's own pixels).
With --focused, every object holding the focus instead, by its role and name (what a screen
reader announces). Run with the system's Python (it needs GObject introspection and the AT-SPI
typelib)."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

ENTRY_ROLES = {Atspi.Role.ENTRY, Atspi.Role.PASSWORD_TEXT, Atspi.Role.SPIN_BUTTON}


def box_of(node):
    try:
        extents = node.get_extents(Atspi.CoordType.WINDOW)
    except Exception:  # no component interface, or the node is gone
        return None
    return [extents.x, extents.y, extents.x + extents.width, extents.y + extents.height]


def entries(node, depth, out, focused_only=False, boxes=False):
    if node is None or depth > 80:
        return
    try:
        role = node.get_role()
    except Exception:  # a node gone while walking
        return
    if focused_only:
        try:
            if node.get_state_set().contains(Atspi.StateType.FOCUSED):
                out.append({"role": node.get_role_name(), "name": node.get_name() or ""})
        except Exception:
            return
    elif role in ENTRY_ROLES:
        states = node.get_state_set()
        entry = {
            "role": node.get_role_name(),
            "name": node.get_name() or "",
            "description": node.get_description() or "",
            "invalid": states.contains(Atspi.StateType.INVALID_ENTRY),
            "focused": states.contains(Atspi.StateType.FOCUSED),
            "attributes": dict(node.get_attributes() or {}),
        }
        if boxes:
            entry["box"] = box_of(node)
        out.append(entry)
    for i in range(node.get_child_count()):
        entries(node.get_child_at_index(i), depth + 1, out, focused_only, boxes)


def main():
    Atspi.init()
    desktop = Atspi.get_desktop(0)
    out = []
    for i in range(desktop.get_child_count()):
        entries(desktop.get_child_at_index(i), 0, out, "--focused" in sys.argv[1:], "--boxes" in sys.argv[1:])
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
