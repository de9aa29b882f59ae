#!/usr/bin/env python3
"""Lists the window, widget and text ids the client addresses that the demo data set does not
define, and compares them with the checked-in list of such ids and their reasons.

  demoids.py --source <tree> --list scripts/demoids.txt [--update]

The client's sources (client/) are read without their comments. An id counts where it is a
literal number, or a named whole-number constant of the same file, in:
  - a window table: the openers' windows (RunOpener), the title bars' windows (HandleTitleBar),
    the panels' canvases (ShowGamePanel), the window-position groups (kGroups);
  - a call that writes, shows, finds or orders a widget (the WIDGET_CALLS below, their first
    argument; PlaceBesideWidget both);
  - a handler table: the list windows' rows (ListWindow), the ability panels' rows (AbilityPanel)
    and the page buttons (kPagerButtons);
  - the tool tips' widgets and texts (kSingles, kCloseButtons, kListButtons, kSkillRows,
    kStanceRows);
  - the chat layouts' widgets (kLayouts) and a widget chosen by a condition ("uint32_t widget =
    mode == 1 ? 1054 : 84");
  - a widget an interface handler (CHXO_UIEvent::On<Name>Event in client/ui/UIEvent_*.cpp)
    compares its id with or names in a case of a switch on it;
  - a menu's entries (kMenus) and the filter window's rows (FilterEntry tables): texts.
The texts of the client's text and message calls are checked by the demo data tests
(DemoTextIds). The demo defines a widget where a project description (tools/hxdemo/source/
menu.txt, game.txt and their companions) gives it, and a text where the string table
(strings.txt and its companions) does.

The list holds one entry a line, "<window|widget|text> <id> # <why>"; blank lines and lines
starting with "#" are comments. The check fails naming every missing id not listed and every
listed one the demo now defines or the client no longer addresses. --update rewrites the list
to the current set, keeping the reasons of entries that stay and marking new ones "NEW: give the
reason".
"""
import argparse
import os
import re
import sys

NEW_REASON = "NEW: give the reason"
SEPARATOR = " # "
KINDS = ("window", "widget", "text")

# Description kinds of the demo's projects (tools/hxdemo/Screens.cpp).
DEMO_KINDS = {"panel", "button", "checkbox", "hscroll", "hbar", "textbox", "textarea", "window"}

# Calls whose first argument is a widget of the in-game or front-end interface.
WIDGET_CALLS = (
    "SetCheck", "ShowWidget", "Hide", "ClearText", "SetShown", "EnableWidget", "FindWidget",
    "FindTextBox", "FindTextArea", "FindWindowWidget", "PanelText", "PanelNumber", "SetPicture",
    "SetPictureFrame", "AppendText", "EndLine", "ScrollToTop", "AddTextAreaLine", "PutStringInto",
    "SetFocusWidget", "ScrollTextAreaToTop", "FlashWidget", "SetWindowOrder", "DragWindow",
    "BringToFront", "SetWidgetTextColour", "WidgetText", "SetToolTipFromText",
    "SetToolTipFromStringId", "SetText", "SetProgress", "SetToolTip",
)
WINDOW_CALLS = ("HandleTitleBar",)


def without_comments(text):
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            out.append("\n" * text.count("\n", i, n if j < 0 else j))
            i = n if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def arguments(text, at):
    """The top-level arguments of the call whose '(' is at `at`; None when it does not close."""
    depth, current, args = 0, [], []
    i = at + 1
    while i < len(text):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                last = "".join(current).strip()
                if last or args:
                    args.append(last)
                return args
            depth -= 1
        if c == "," and depth == 0:
            args.append("".join(current).strip())
            current = []
        else:
            current.append(c)
        i += 1
    return None


CONSTANT = re.compile(r"constexpr\s+[\w:]+\s+(k\w+)\s*=\s*(0x[0-9A-Fa-f]+|\d+)u?\s*[;,]")
NUMBER = re.compile(r"^(0x[0-9A-Fa-f]+|\d+)[uU]?$")


def constants(text):
    return {m.group(1): int(m.group(2), 0) for m in CONSTANT.finditer(text)}


def value(argument, named):
    """The id a literal or named constant gives; None for anything else."""
    argument = argument.strip()
    match = NUMBER.match(argument)
    if match:
        return int(match.group(1), 0)
    if re.match(r"^\w+$", argument) and argument in named:
        return named[argument]
    return None


def line_of(text, at):
    return text.count("\n", 0, at) + 1


def braced(text, name):
    """(start, body) of each '<name> ... = { ... };' initializer."""
    for start, body in blocks(text, r"\b" + name + r"\b[^;=]*=\s*\{"):
        yield start - 1, body


def numbers(body):
    return [int(x, 0) for x in re.findall(r"(?<![\w.])(0x[0-9A-Fa-f]+|\d+)(?![\w.])", body)]


def blocks(text, opening):
    """(start, body) of each block whose '{' ends a match of the pattern `opening`."""
    for m in re.finditer(opening, text):
        depth = 0
        for i in range(m.end() - 1, len(text)):
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
                if depth == 0:
                    yield m.end(), text[m.end():i]
                    break


def handlers(text):
    """(start, body) of each interface event handler (CHXO_UIEvent::On<Name>Event)."""
    return blocks(text, r"\bCHXO_UIEvent::On\w+Event\s*\([^)]*\)\s*\{")


def switches(body):
    """(start, body) of each switch on the widget's id (switch (id) or switch (uid))."""
    return blocks(body, r"\bswitch\s*\(\s*(?:id|uid)\s*\)\s*\{")


def addressed_in(text, where):
    """(kind, id) -> first "file:line form" of one client file."""
    found = {}
    named = constants(text)

    def add(kind, ident, at, form):
        # The earliest place in the file names the id.
        if ident is not None and ident >= 0:
            line = line_of(text, at)
            if (kind, ident) not in found or line < found[(kind, ident)][0]:
                found[(kind, ident)] = (line, "%s:%d %s" % (where, line, form))

    def calls(names, kind, index):
        for name in names:
            for m in re.finditer(r"(?<![\w])" + name + r"\s*\(", text):
                args = arguments(text, m.end() - 1)
                if args and len(args) > index:
                    add(kind, value(args[index], named), m.start(), name)

    calls(WIDGET_CALLS, "widget", 0)
    calls(("PlaceBesideWidget",), "widget", 0)
    calls(("PlaceBesideWidget",), "widget", 1)
    calls(WINDOW_CALLS, "window", 0)
    calls(("ShowGamePanel",), "window", 1)
    for m in re.finditer(r"RunOpener\s*\(\s*\{", text):
        args = arguments(text, m.end() - 1)
        if args and len(args) > 1:
            add("window", value(args[1], named), m.start(), "RunOpener")
    for start, body in braced(text, "kGroups"):
        for pair in re.findall(r"\{\s*(\d+)\s*,\s*\d+\s*\}", body):
            add("window", int(pair), start, "kGroups")
    for m in re.finditer(r"constexpr\s+ListWindow\s+\w+\s*=\s*\{([^}]*)\}", text):
        fields = [f.strip() for f in m.group(1).split(",")]
        for i in (0, 1, 2, 3, len(fields) - 2):
            add("window" if i == 0 else "widget", value(fields[i], named), m.start(), "ListWindow")
    for m in re.finditer(r"constexpr\s+AbilityPanel\s+\w+\s*=\s*\{", text):
        for start, body in braced(text[m.start():], "AbilityPanel"):
            for i, ident in enumerate(numbers(body)):
                if ident:
                    add("window" if i == 0 else "widget", ident, m.start(), "AbilityPanel")
            break
    for start, body in braced(text, "kPagerButtons"):
        for row in re.findall(r"\{\s*HXO_Pager::\w+\s*,([^}]*)\}", body):
            for ident in numbers(row):
                add("widget", ident, start, "kPagerButtons")
    for start, body in braced(text, "kLayouts"):
        for ident in numbers(body):
            add("widget", ident, start, "kLayouts")
    for m in re.finditer(r"\buint32_t\s+(?:widget|window)\s*=\s*([^;]*\?[^;]*);", text):
        for ident in re.findall(r"[?:]\s*(\d+)\b", m.group(1)):
            add("widget", int(ident), m.start(), "widget choice")
    if re.search(r"client/ui/UIEvent_\w+\.cpp$", where.replace(os.sep, "/")):
        for start, body in handlers(text):
            for m in re.finditer(r"\b(?:id|uid)\s*==\s*(\d+)\b", body):
                add("widget", int(m.group(1)), start + m.start(), "handler")
            for at, cases in switches(body):
                for m in re.finditer(r"\bcase\s+(\d+)\s*:", cases):
                    add("widget", int(m.group(1)), start + at + m.start(), "handler")
    for start, body in braced(text, "kSingles"):
        for widget, tip in re.findall(r"\{\s*(\d+)\s*,\s*(\d+)\s*\}", body):
            add("widget", int(widget), start, "kSingles")
            add("text", int(tip), start, "kSingles")
    for table in ("kCloseButtons", "kListButtons", "kSkillRows", "kStanceRows"):
        for start, body in braced(text, table):
            for ident in numbers(body):
                add("widget", ident, start, table)
    for table in re.findall(r"constexpr\s+FilterEntry\s+(\w+)", text):
        for start, body in braced(text, table):
            for _, tip in re.findall(r"\{\s*(\d+)\s*,\s*(\d+)\s*\}", body):
                add("text", int(tip), start, "filter " + table)
    for start, body in braced(text, "kMenus"):
        for row in re.findall(r"\{\s*\d+\s*,\s*\{([^}]*)\}", body):
            for entry in row.split(","):
                add("text", value(entry, named), start, "kMenus")
    return {key: place for key, (_, place) in found.items()}


def addressed(source):
    """(kind, id) -> every "file:line form" that addresses it (the first of each file)."""
    found = {}
    root = os.path.join(source, "client")
    for folder, _, files in sorted(os.walk(root)):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = without_comments(f.read())
            relative = os.path.relpath(path, source)
            for key, where in addressed_in(text, relative).items():
                found.setdefault(key, []).append(where)
    return found


def companions(path):
    """A description and its "<stem>-*.txt" companions, in name order."""
    folder, name = os.path.split(path)
    stem = name[:-len(".txt")]
    rest = sorted(f for f in os.listdir(folder) if f.startswith(stem + "-") and f.endswith(".txt"))
    return [path] + [os.path.join(folder, f) for f in rest]


def projects_of(where):
    """The demo projects an id a client file addresses may live in: the main menu's for the
    front end's files, either for the interface's shared files, else the in-game one."""
    where = where.replace(os.sep, "/")
    if where.startswith("client/frontend/"):
        return ("menu",)
    if where.endswith(("/UIEvent.cpp", "/UIEvent_FrontEnd.cpp")):
        return ("menu", "game")
    return ("game",)


def demo_widgets(source, description):
    ids = set()
    folder = os.path.join(source, "tools", "hxdemo", "source")
    for path in companions(os.path.join(folder, description)):
        with open(path, encoding="utf-8") as f:
            for line in f:
                words = line.split("#", 1)[0].split()
                if len(words) >= 2 and words[0] in DEMO_KINDS and re.match(r"^\d+$", words[1]):
                    ids.add(int(words[1]))
    return ids


def demo_texts(source):
    ids = set()
    folder = os.path.join(source, "tools", "hxdemo", "source")
    for path in companions(os.path.join(folder, "strings.txt")):
        with open(path, encoding="utf-8") as f:
            for line in f:
                words = line.split(None, 1)
                if len(words) == 2 and re.match(r"^\d+$", words[0]) and words[1].strip():
                    ids.add(int(words[0]))
    return ids


def missing(source):
    """(kind, id) -> where, for every addressed id the demo lacks."""
    menu, game, texts = demo_widgets(source, "menu.txt"), demo_widgets(source, "game.txt"), demo_texts(source)
    out = {}
    for (kind, ident), places in addressed(source).items():
        for where in places:
            projects = {"menu": menu, "game": game}
            widgets = set().union(*(projects[p] for p in projects_of(where.split(":")[0])))
            if ident not in (texts if kind == "text" else widgets):
                out[(kind, ident)] = where
                break
    return out


def read_list(path):
    """(kind, id) -> reason; raises ValueError naming the line on a bad one."""
    entries = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            stripped = line.rstrip("\n")
            if not stripped.strip() or stripped.lstrip().startswith("#"):
                continue
            head, sep, reason = stripped.partition(SEPARATOR)
            words = head.split()
            if not sep or not reason.strip() or len(words) != 2 or words[0] not in KINDS \
                    or not re.match(r"^\d+$", words[1]):
                raise ValueError("%s:%d: expected \"<window|widget|text> <id> # <why>\", got %r"
                                 % (path, number, stripped))
            entries[(words[0], int(words[1]))] = reason.strip()
    return entries


def write_list(path, current, old):
    with open(path, encoding="utf-8") as f:
        header = []
        for line in f:
            if line.startswith("#") or not line.strip():
                header.append(line)
            else:
                break
    with open(path, "w", encoding="utf-8") as f:
        f.writelines(header)
        for key in sorted(current):
            f.write("%s %d%s%s\n" % (key[0], key[1], SEPARATOR, old.get(key, NEW_REASON)))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--list", required=True)
    parser.add_argument("--update", action="store_true")
    args = parser.parse_args(argv)
    try:
        listed = read_list(args.list)
    except (OSError, ValueError) as e:
        print("demoids: %s" % e, file=sys.stderr)
        return 2
    current = missing(args.source)
    if args.update:
        write_list(args.list, current, listed)
        return 0
    unlisted = sorted(k for k in current if k not in listed)
    stale = sorted(k for k in listed if k not in current)
    unexplained = sorted(k for k in listed if k in current and listed[k] == NEW_REASON)
    for kind, ident in unlisted:
        print("not in the demo: %s %d (%s)" % (kind, ident, current[(kind, ident)]))
    for kind, ident in stale:
        print("listed, but the demo defines it or the client no longer addresses it: %s %d" % (kind, ident))
    for kind, ident in unexplained:
        print("listed without a reason: %s %d" % (kind, ident))
    if unlisted or stale or unexplained:
        print("%d unlisted, %d stale, %d without a reason (fix the demo, or list the id with its reason "
              "in %s)" % (len(unlisted), len(stale), len(unexplained), args.list))
        return 1
    print("demoids: every id the client addresses is in the demo or listed (%d listed)" % len(listed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
