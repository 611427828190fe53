#!/usr/bin/python3
"""What a screen reader sees of one program over AT-SPI, for the end-to-end tests.

  atspi_probe.py text PID      one JSON line per object of the program with a text: role, name,
                               text, caret offset; the first line names the application and its windows
  atspi_probe.py listen S      prints "listening", then for S seconds one JSON line per text-changed or
                               caret-moved event of any program, with the program's process id
"""
import json
import sys

import pyatspi
from gi.repository import GLib


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(accessible):
    yield accessible
    for child in accessible:
        if child is not None:
            yield from walk(child)


def texts(pid):
    app = application(pid)
    if app is None:
        return 1
    print(json.dumps({"application": app.name, "windows": [w.name for w in app if w is not None]}))
    for accessible in walk(app):
        try:
            text = accessible.queryText()
        except NotImplementedError:
            continue
        print(json.dumps({"role": accessible.getRoleName(), "name": accessible.name,
                          "text": text.getText(0, -1), "caret": text.caretOffset}, ensure_ascii=False))
    return 0


def listen(seconds):
    def heard(event):
        try:
            pid = event.host_application.get_process_id()
            role = event.source.getRoleName()
        except Exception:  # the source may be gone already
            return
        data = event.any_data if isinstance(event.any_data, str) else None
        print(json.dumps({"pid": pid, "type": event.type, "role": role, "detail1": event.detail1,
                          "detail2": event.detail2, "data": data}, ensure_ascii=False), flush=True)

    pyatspi.Registry.registerEventListener(heard, "object:text-changed", "object:text-caret-moved")
    print("listening", flush=True)
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop())
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "text":
        sys.exit(texts(int(sys.argv[2])))
    if len(sys.argv) == 3 and sys.argv[1] == "listen":
        sys.exit(listen(float(sys.argv[2])))
    print(__doc__, file=sys.stderr)
    sys.exit(2)
