#!/usr/bin/python3
# Reads and drives one process's windows through the accessibility bus, where no input
# events can be sent (a native Wayland client): waits for a window, presses a button.
#   atspi.py window PID TITLE SECONDS     a window titled TITLE is showing
#   atspi.py box PID CAPTION SECONDS      a box (dialog) titled CAPTION is showing; prints
#                                         its size "WIDTH HEIGHT" and its text
#   atspi.py press PID WINDOW BUTTON      presses the push button BUTTON in window WINDOW
#   atspi.py closed PID CAPTION SECONDS   no box titled CAPTION is showing any more
# Exits 1 with a message when the condition does not come true in time.
import sys
import time

import pyatspi


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:   # an application that went away while being read
            continue
    return None


def showing_windows(pid, title, role=None):
    app = application(pid)
    if app is None:
        return []
    found = []
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is None or window.name != title:
            continue
        if role and window.getRoleName() != role:
            continue
        if window.getState().contains(pyatspi.STATE_SHOWING):
            found.append(window)
    return found


def find(node, role, name):
    if node.getRoleName() == role and node.name == name:
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            hit = find(child, role, name)
            if hit is not None:
                return hit
    return None


def texts(node):
    out = []
    if node.getRoleName() == "label" and node.name:
        out.append(node.name)
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            out.extend(texts(child))
    return out


def wait(seconds, condition, message):
    end = time.monotonic() + seconds
    while True:
        try:
            result = condition()
        except Exception:   # the tree changes under the reader; read it again
            result = None
        if result:
            return result
        if time.monotonic() >= end:
            sys.exit("atspi: " + message)
        time.sleep(0.1)


def main(argv):
    command, pid, title = argv[1], int(argv[2]), argv[3]
    if command == "window":
        wait(float(argv[4]), lambda: showing_windows(pid, title), f'no window "{title}" is showing')
    elif command == "box":
        box = wait(float(argv[4]), lambda: showing_windows(pid, title, "dialog"),
                   f'no box "{title}" is showing')[0]
        extents = box.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        print(extents.width, extents.height)
        print(" | ".join(texts(box)))
    elif command == "press":
        window = wait(5, lambda: showing_windows(pid, title), f'no window "{title}" is showing')[0]
        button = find(window, "push button", argv[4])
        if button is None:
            sys.exit(f'atspi: no button "{argv[4]}" in "{title}"')
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            sys.exit(f'atspi: the button "{argv[4]}" cannot be pressed ({names})')
        action.doAction(names.index("Press"))
    elif command == "closed":
        wait(float(argv[4]), lambda: not showing_windows(pid, title, "dialog"),
             f'the box "{title}" is still showing')
    else:
        sys.exit("atspi: unknown command " + command)


if __name__ == "__main__":
    main(sys.argv)
