#!/usr/bin/python3
# Walks the main window's accessibility tree, as a screen reader reads it.
#   a11y.py panel PID CHECKED     the seven mode radios are radio buttons, only CHECKED is
#                                 checked; the three fields carry their names; the status
#                                 bar's parts are readable
# Exits 1 with every difference found, printed one per line.
import os
import sys
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wayland"))
from atspi import application  # noqa: E402  (the process's application on the bus)

RADIOS = ["Adauga vârf", "Elimina vârf", "Determina grad ", "Deplasare vârf",
          "Adauga arc", "Elimina arc", "Anulare actiune"]
FIELDS = {"Cost arc:": "0", "Vârf start:": "0", "Fisier": "Corvalen.in"}
STATUS_PARTS = [" Win32 Application", " Rosu semnifica vârful arcului"]


def main_window(pid):
    app = application(pid)
    if app is None:
        return None
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == "Corvalen":
            return window
    return None


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def field_text(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def check_panel(window, checked):
    problems = []
    nodes = list(walk(window))
    radios = {n.name: n for n in nodes if n.getRoleName() == "radio button"}
    for name in RADIOS:
        radio = radios.get(name)
        if radio is None:
            roles = sorted({n.getRoleName() for n in nodes if n.name == name})
            problems.append(f'no radio button "{name}" (roles under that name: {roles})')
            continue
        is_checked = radio.getState().contains(pyatspi.STATE_CHECKED)
        if is_checked != (name == checked):
            problems.append(f'radio "{name}" checked={is_checked}, expected {name == checked}')
    for name, value in FIELDS.items():
        fields = [n for n in nodes if n.getRoleName() == "text" and n.name == name]
        if len(fields) != 1:
            named = sorted((n.getRoleName(), n.name) for n in nodes if n.getRoleName() == "text")
            problems.append(f'{len(fields)} text fields named "{name}"; the text fields: {named}')
        elif field_text(fields[0]) != value:
            problems.append(f'the field "{name}" reads "{field_text(fields[0])}", expected "{value}"')
    labels = [n.name for n in nodes if n.getRoleName() == "label"]
    for part in STATUS_PARTS:
        if part not in labels:
            problems.append(f'the status bar part "{part}" is not readable; labels: {labels}')
    # The prompt part: whatever it says, it is a readable label too.
    if not any(label.startswith(" ") and len(label) > 20 and label not in STATUS_PARTS for label in labels):
        problems.append(f"no readable prompt part in the status bar; labels: {labels}")
    return problems


def main(argv):
    command, pid = argv[1], int(argv[2])
    if command != "panel":
        sys.exit("a11y: unknown command " + command)
    checked = argv[3]
    end = time.monotonic() + 20
    problems = ["the main window never appeared on the accessibility bus"]
    while time.monotonic() < end:
        try:
            window = main_window(pid)
            if window is not None:
                problems = check_panel(window, checked)
                if not problems:
                    return
        except Exception as error:   # the tree changes under the reader; read it again
            problems = [f"reading the tree failed: {error}"]
        time.sleep(0.2)
    sys.exit("a11y:\n  " + "\n  ".join(problems))


if __name__ == "__main__":
    main(sys.argv)
