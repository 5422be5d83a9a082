"""Prints, as JSON, the app's dialogs as the accessibility tree shows them:
for each, its title, texts and buttons in order. The app must run with its
accessibility bridge on (no GTK_A11Y=none, no NO_AT_BRIDGE)."""
import json

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

DIALOG_ROLES = {"alert", "dialog"}


def widgets(node, found):
    role = node.get_role_name()
    if role == "label":
        found["texts"].append(node.get_name())
    elif role == "push button":
        found["buttons"].append(node.get_name())
    elif role == "text":
        found["entries"].append(Atspi.Text.get_text(node, 0, -1))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            widgets(child, found)


dialogs = []
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is None or app.get_name() != "varqo":
        continue
    for j in range(app.get_child_count()):
        window = app.get_child_at_index(j)
        if window is None or window.get_role_name() not in DIALOG_ROLES:
            continue
        found = {"title": window.get_name(), "texts": [], "buttons": [], "entries": []}
        widgets(window, found)
        dialogs.append(found)
print(json.dumps(dialogs, ensure_ascii=False))
