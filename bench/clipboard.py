#!/usr/bin/python3
# Holds the X display's clipboard with the text of a file until it is
# killed, as the program a user copied from would: a real paste in the app
# then reads it from here.
# Usage: /usr/bin/python3 bench/clipboard.py FILE   (prints "ready" once held)
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

with open(sys.argv[1], encoding="utf-8") as f:
    text = f.read()
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
clipboard.set_text(text, -1)
clipboard.store()
print("ready", flush=True)
Gtk.main()
