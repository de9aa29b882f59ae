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
  - a menu's entries (kMenus) and the filter window's rows (FilterEntry tables): texts;
  - every table of client/seams/ (SEAM_FIELDS and SEAM_ARRAYS say what each column holds; a table
    whose column they do not name stops the check);
  - an id the code computes in a call's first argument: a constant plus a multiple of a loop's
    variable ("806 + i", "1195 + row * 4" through the local that holds it), or a row of a table
    ("kRows[i]", "kPowerRows[row].icon"), for every value the loop or the table gives.
A call that acts on one kind of widget (KIND_CALLS) needs the demo's widget to be of that kind:
SetPicture and SetAlpha a "window", SetProgress an "hbar", SetCheck a "checkbox", the text calls a
"textbox" or "textarea". A widget of the wrong kind is listed as "<need> <id>", the need named in
NEEDS.
The texts of the client's text and message calls are checked by the demo data tests
(DemoTextIds). The demo defines a widget where a project description (tools/hxdemo/source/
menu.txt, game.txt and their companions) gives it, and a text where the string table
(strings.txt and its companions) does.

The list holds one entry a line, "<window|widget|text|need> <id> # <why>"; blank lines and lines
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
# What a call needs of the widget it acts on: the demo's kinds that have it.
NEEDS = {
    "picture": ("window",),
    "hbar": ("hbar",),
    "checkbox": ("checkbox",),
    "textbox": ("textbox",),
    "textarea": ("textarea",),
    "textual": ("textbox", "textarea"),
}
KINDS = ("window", "widget", "text") + tuple(NEEDS)

# Description kinds of the demo's projects (tools/hxdemo/Screens.cpp).
DEMO_KINDS = {"panel", "button", "checkbox", "hscroll", "hbar", "textbox", "textarea", "window"}

# Calls whose first argument is a widget of the in-game or front-end interface.
WIDGET_CALLS = (
    "SetCheck", "ShowWidget", "Hide", "ClearText", "SetShown", "EnableWidget", "FindWidget",
    "FindTextBox", "FindTextArea", "FindWindowWidget", "PanelText", "PanelNumber", "SetPicture",
    "SetPictureFrame", "AppendText", "EndLine", "ScrollToTop", "AddTextAreaLine", "PutStringInto",
    "SetFocusWidget", "ScrollTextAreaToTop", "FlashWidget", "SetWindowOrder", "DragWindow",
    "BringToFront", "SetWidgetTextColour", "WidgetText", "SetToolTipFromText",
    "SetToolTipFromStringId", "SetText", "SetProgress", "SetToolTip", "SetAlpha", "SetProgressValue",
    "GetProgressValue",
)
# The need of each call that acts on one kind of widget only.
KIND_CALLS = {
    "SetPicture": "picture", "SetPictureFrame": "picture", "SetAlpha": "picture",
    "SetProgress": "hbar", "SetProgressValue": "hbar", "GetProgressValue": "hbar",
    "SetCheck": "checkbox",
    "FindTextBox": "textbox",
    "FindTextArea": "textarea", "AddTextAreaLine": "textarea", "ScrollTextAreaToTop": "textarea",
    "SetText": "textual", "ClearText": "textual", "AppendText": "textual", "PanelText": "textual",
    "PanelNumber": "textual", "PutStringInto": "textual", "WidgetText": "textual",
}

# The columns of the seams' tables: what each field of a row holds ("widget", "text", a need of
# NEEDS, or None for no id), by the row's struct; and the plain arrays of numbers by name.
SEAM_FIELDS = {
    "HXO_ChatChannel": {"caption": "text", "tip": "text", "chatType": None},
    "HXO_ControlTip": {"widget": "widget", "text": "text"},
    "SlotWidget": {"widget": "picture", "slot": None},
    "ListRow": {"icon": "picture", "name": "textual", "level": "textual", "raise": "widget"},
    "HXO_PagerButtons": {"pager": None, "next": "widget", "back": "widget"},
    "HXO_RadarZoomButton": {"widget": "widget", "step": None},
    "SlotFamily": {"name": None, "rows": None, "count": None, "pages": None, "pageStride": None},
    "ListWindow": {"rows": None, "iconPicks": None},
    "PanelRow": {"row": "widget", "name": "textual", "health": "hbar", "energy": "hbar"},
}
SEAM_ARRAYS = {
    "kWornEmptyTips": "text",
    "kChainPictures": "picture",
    "kRangeWidgets": "textual",
}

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



# ---- The seams' tables

def split_top(body):
    """The top-level, comma-separated items of a braced list's body."""
    items, depth, current = [], 0, []
    for c in body:
        if c in "({[":
            depth += 1
        elif c in ")}]":
            depth -= 1
        if c == "," and depth == 0:
            items.append("".join(current).strip())
            current = []
        else:
            current.append(c)
    if "".join(current).strip():
        items.append("".join(current).strip())
    return items


def struct_fields(text):
    """struct name -> its fields' names in order."""
    out = {}
    for m in re.finditer(r"\bstruct\s+(\w+)\s*\{", text):
        for _, body in blocks(text[m.start():], r"\bstruct\s+\w+\s*\{"):
            fields = []
            for declaration in body.split(";"):
                declaration = re.sub(r"=[^,]*", "", declaration).strip()
                if not declaration or "(" in declaration:
                    continue
                words = [w.strip() for w in declaration.split(",")]
                head = words[0].split()
                if len(head) < 2:
                    continue
                fields.append(head[-1].lstrip("*&"))
                fields.extend(w.lstrip("*&") for w in words[1:])
            out[m.group(1)] = fields
            break
    return out


TABLE = re.compile(r"\bconstexpr\s+([\w:]+)\s+(k\w+)\s*(?:\[[^\]]*\]\s*)?(=\s*)?\{")


def seam_tables(text, where):
    """Each table of a seams header: (name, start, rows), every row a dict field -> item text; a
    plain array's rows have the one field None. Raises ValueError for a column SEAM_FIELDS or
    SEAM_ARRAYS does not name."""
    fields = struct_fields(text)
    tables = []
    for m in TABLE.finditer(text):
        kind, name = m.group(1), m.group(2)
        for _, body in blocks(text[m.start():], re.escape(m.group(0))):
            break
        items = split_top(body)
        if kind in ("uint32_t", "int32_t", "uint16_t", "uint8_t"):
            if name not in SEAM_ARRAYS:
                raise ValueError("%s: the table %s is not in SEAM_ARRAYS of %s" % (where, name, __file__))
            tables.append((name, m.start(), None, [{None: item} for item in items]))
            continue
        struct = kind.split("::")[-1]
        if struct not in fields or struct not in SEAM_FIELDS:
            raise ValueError("%s: the rows of %s (%s) are not in SEAM_FIELDS of %s" % (where, name, struct, __file__))
        unknown = [f for f in fields[struct] if f not in SEAM_FIELDS[struct]]
        if unknown:
            raise ValueError("%s: the field %s of %s is not in SEAM_FIELDS of %s" % (where, unknown[0], struct, __file__))
        rows = [split_top(item.strip()[1:-1]) for item in items] if items and items[0].startswith("{") else [items]
        tables.append((name, m.start(), struct, [dict(zip(fields[struct], row)) for row in rows]))
    return tables


def seam_column(name, struct, field):
    """What the column `field` of the table `name` (rows of `struct`) holds (None: no id)."""
    return SEAM_ARRAYS.get(name) if struct is None else SEAM_FIELDS[struct][field]


# ---- Ids the code computes

FUNCTION_START = re.compile(r"\n[^\s#/}][^\n]*\{[ \t]*\n")


def strip_casts(expression):
    """The expression without static_cast<...>(...) wrappers, namespace qualifiers and template
    arguments of min and max."""
    while True:
        m = re.search(r"static_cast\s*<[^>]*>\s*\(", expression)
        if not m:
            break
        args = arguments(expression, m.end() - 1)
        if args is None or len(args) != 1:
            return expression
        depth, i = 0, m.end() - 1
        for i in range(m.end() - 1, len(expression)):
            depth += {"(": 1, ")": -1}.get(expression[i], 0)
            if depth == 0:
                break
        expression = expression[:m.start()] + "(" + args[0] + ")" + expression[i + 1:]
    expression = re.sub(r"\b(?:\w+::)+(\w+)", r"\1", expression)
    return re.sub(r"\b(min|max)\s*<[^>]*>\s*\(", r"\1(", expression)


class Evaluator:
    """Evaluates a call's argument at a place of a file to the set of values it takes."""

    LIMIT = 400

    def __init__(self, text, named, tables):
        self.text, self.named, self.tables = text, named, tables

    def function_start(self, at):
        start = 0
        for m in FUNCTION_START.finditer(self.text, 0, at):
            start = m.start()
        return start

    def loop_range(self, name, at):
        """The values of a loop's variable at `at`: the nearest for-loop before it whose condition
        bounds it ("name < n" or "name <= n"), from its start in the loop's head or its local."""
        start = self.function_start(at)
        found = None
        for m in re.finditer(r"\bfor\s*\(([^;()]*);([^;]*);", self.text[start:at]):
            bound = re.search(r"(?:^|&&|\|\|)\s*%s\s*(<=?)\s*([^&|]+?)\s*(?:&&|\|\||$)" % name, m.group(2))
            if bound:
                found = (m, bound)
        if not found:
            return None
        head, bound = found
        first = re.search(r"\b%s\s*=\s*(.+)$" % name, head.group(1))
        if first:
            first = first.group(1)
        else:
            definition = self.local(name, start + head.start())
            if not definition:
                return None
            first = definition[0]
        low = self.single(first, at)
        high = self.single(bound.group(2), at)
        if low is None or high is None:
            return None
        return list(range(low, high + (1 if bound.group(1) == "<=" else 0)))

    def each(self, name, field, at):
        """The values of `name.field` where `name` runs over a table ("for (const T& name : kTable)")."""
        found = None
        for m in re.finditer(r"\bfor\s*\(\s*(?:const\s+)?[\w:]+\s*&?\s*%s\s*:\s*(?:\w+::)*(k\w+)\s*\)" % name,
                             self.text[self.function_start(at):at]):
            found = m
        return self.table_values(found.group(1), None, field) if found else None

    def single(self, expression, at):
        expression = strip_casts(expression).strip()
        m = re.match(r"^min\s*\((.*)\)$", expression)
        if m:
            known = [self.single(a, at) for a in split_top(m.group(1))]
            known = [k for k in known if k is not None]
            return min(known) if known else None
        got = self.values(expression, at, loops=False)
        return got[0] if got and len(got) == 1 else None

    def local(self, name, at):
        """The expression a local of the enclosing function was given, and its place."""
        found = None
        pattern = r"\b(?:const\s+)?(?:uint32_t|int32_t|int64_t|int|auto)\s+%s\s*=\s*([^;]+);" % name
        start = self.function_start(at)
        for m in re.finditer(pattern, self.text[start:at]):
            found = m
        return (found.group(1), start + found.start()) if found else None

    def table_values(self, name, column, field):
        if name not in self.tables:
            return None
        rows = self.tables[name]
        out = []
        for row in rows:
            if isinstance(row, dict):
                item = row.get(field)
            elif isinstance(row, list):
                item = row[column] if column is not None and column < len(row) else None
            else:
                item = row if column is None and field is None else None
            v = value(item, self.named) if item is not None else None
            if v is None:
                return None
            out.append(v)
        return out

    def values(self, expression, at, loops=True):
        """Every value of the expression at `at`; None when a name in it is unknown."""
        expression = strip_casts(expression)
        ranges = {}

        def table(m):
            key = "__t%d" % len(ranges)
            got = self.table_values(m.group(1), int(m.group(3)) if m.group(3) else None, m.group(4))
            ranges[key] = got
            return key

        expression = re.sub(r"\b(k\w+)\s*\[([^\]]*)\](?:\s*\[\s*(\d+)\s*\]|\s*\.\s*(\w+))?", table, expression)

        def member(m):
            key = "__t%d" % len(ranges)
            ranges[key] = self.each(m.group(1), m.group(2), at)
            return key

        expression = re.sub(r"\b([a-z]\w*)\s*\.\s*(\w+)", member, expression)
        if any(v is None for v in ranges.values()):
            return None
        if not re.fullmatch(r"[\w\s+*()-]*", expression):
            return None
        for name in sorted(set(re.findall(r"\b[A-Za-z_]\w*\b", expression))):
            if name in ranges:
                continue
            if name in self.named:
                ranges[name] = [self.named[name]]
                continue
            got = None
            if loops:
                got = self.loop_range(name, at)
            if got is None:
                definition = self.local(name, at)
                if definition and definition[0].strip() != expression.strip():
                    got = self.values(definition[0], definition[1], loops)
            if not got:
                return None
            ranges[name] = got
        names = sorted(ranges)
        combinations = 1
        for n in names:
            combinations *= len(ranges[n])
        if combinations > self.LIMIT:
            return None
        out = set()

        def walk(i, bound):
            if i == len(names):
                try:
                    out.add(int(eval(expression, {"__builtins__": {}}, dict(bound))))
                except Exception:
                    pass
                return
            for v in ranges[names[i]]:
                bound[names[i]] = v
                walk(i + 1, bound)

        walk(0, {})
        return sorted(out) if out else None


def file_tables(text):
    """The file's constant tables of numbers: name -> rows (a number's text, or a row's items)."""
    out = {}
    for m in re.finditer(r"\bconstexpr\s+(?:uint32_t|int32_t)\s+(k\w+)\s*(?:\[[^\]]*\]\s*)+=\s*\{", text):
        for _, body in blocks(text[m.start():], re.escape(m.group(0))):
            items = split_top(body)
            out[m.group(1)] = [split_top(i.strip()[1:-1]) if i.startswith("{") else i for i in items]
            break
    return out


def addressed_in(text, where, shared=None):
    """(kind, id) -> first "file:line form" of one client file."""
    found = {}
    shared = shared or {"named": {}, "tables": {}}
    named = dict(shared["named"])
    named.update(constants(text))
    tables = dict(shared["tables"])
    tables.update(file_tables(text))
    evaluator = Evaluator(text, named, tables)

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
                if not args or len(args) <= index:
                    continue
                single = value(args[index], named)
                for ident in [single] if single is not None else evaluator.values(args[index], m.start()) or []:
                    add(kind, ident, m.start(), name)
                    if kind == "widget" and name in KIND_CALLS:
                        add(KIND_CALLS[name], ident, m.start(), name)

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
    if where.replace(os.sep, "/").startswith("client/seams/"):
        for name, start, struct, rows in seam_tables(text, where):
            for row in rows:
                for field, item in row.items():
                    column = seam_column(name, struct, field)
                    ident = value(item, named) if column else None
                    if column is None:
                        continue
                    if ident is None:
                        raise ValueError("%s: %s holds %r in its %s column, not an id" % (where, name, item, column))
                    add("text" if column == "text" else "widget", ident, start, name)
                    if column in NEEDS:
                        add(column, ident, start, name)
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


def client_files(source):
    """(relative path, text without comments) of every client source file."""
    root = os.path.join(source, "client")
    for folder, _, files in sorted(os.walk(root)):
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    yield os.path.relpath(path, source), without_comments(f.read())


def shared_names(files):
    """The named constants every file may use (those given one value wherever they are defined)
    and the seams' tables."""
    values, tables = {}, {}
    for where, text in files:
        for name, v in constants(text).items():
            values.setdefault(name, set()).add(v)
        if where.replace(os.sep, "/").startswith("client/seams/"):
            for name, _, _, rows in seam_tables(text, where):
                tables[name] = rows
    return {"named": {n: next(iter(v)) for n, v in values.items() if len(v) == 1}, "tables": tables}


def addressed(source):
    """(kind, id) -> every "file:line form" that addresses it (the first of each file)."""
    found = {}
    files = list(client_files(source))
    shared = shared_names(files)
    for relative, text in files:
        for key, where in addressed_in(text, relative, shared).items():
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
    """id -> the kinds the project's widgets of that id have."""
    ids = {}
    folder = os.path.join(source, "tools", "hxdemo", "source")
    for path in companions(os.path.join(folder, description)):
        with open(path, encoding="utf-8") as f:
            for line in f:
                words = line.split("#", 1)[0].split()
                if len(words) >= 2 and words[0] in DEMO_KINDS and re.match(r"^\d+$", words[1]):
                    ids.setdefault(int(words[1]), set()).add(words[0])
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
    projects = {"menu": menu, "game": game}
    for (kind, ident), places in addressed(source).items():
        for where in places:
            kinds = set()
            for p in projects_of(where.split(":")[0]):
                kinds |= projects[p].get(ident, set()) if ident in projects[p] else set()
            defined = any(ident in projects[p] for p in projects_of(where.split(":")[0]))
            if kind == "text":
                lacking = ident not in texts
            elif kind in NEEDS:
                # A widget the demo lacks is named as such; one of another kind by its need.
                lacking = defined and not kinds & set(NEEDS[kind])
            else:
                lacking = not defined
            if lacking:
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
        current = missing(args.source)
    except (OSError, ValueError) as e:
        print("demoids: %s" % e, file=sys.stderr)
        return 2
    if args.update:
        write_list(args.list, current, listed)
        return 0
    unlisted = sorted(k for k in current if k not in listed)
    stale = sorted(k for k in listed if k not in current)
    unexplained = sorted(k for k in listed if k in current and listed[k] == NEW_REASON)
    for kind, ident in unlisted:
        if kind in NEEDS:
            print("not of the kind the call needs (%s): %s %d (%s)"
                  % (" or ".join(NEEDS[kind]), kind, ident, current[(kind, ident)]))
        else:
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
