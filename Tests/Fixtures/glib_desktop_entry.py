#!/usr/bin/python3
"""Reads desktop entries with GLib's own parser and starts them with its launcher.

For every file given: prints "<file>|REFUSED" when GLib does not take the entry, else
"<file>|<Name>|<Path>|<launched>" and starts the entry (the program is not waited for).
"""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio  # noqa: E402

for path in sys.argv[1:]:
    try:
        info = Gio.DesktopAppInfo.new_from_filename(path)
    except TypeError:
        info = None
    if info is None:
        print(f"{path}|REFUSED", flush=True)
        continue
    launched = info.launch([], None)
    print(f"{path}|{info.get_name()}|{info.get_string('Path')}|{launched}", flush=True)
