#!/usr/bin/env python3
"""Lists the data members that the program reads but never writes, and those it writes (or
only declares) but never reads, and compares them with the checked-in lists of such members.

  unwritten.py --build <build dir> --list scripts/unwritten.txt --unread-list scripts/unread.txt
               [--update] [--jobs N]

The members checked are those of every class and struct declared under the own folders (client/),
and those of a class or struct declared under a library folder (engine/) when the own code names
one of its members. The walk is clang's: every unit of the program in the build's
compile_commands.json (the units holding or including a file of those folders, when the build
recorded the headers of each) is parsed with libclang and the same flags, and every use of a
checked member is sorted into a read or a write:

  - a write: the left side of = and of a compound assignment, ++ and --, a non-const reference
    or pointer bound to it (a T& or T* argument, a local reference, a returned reference, a
    range-for over it by reference, its address taken without const), a non-const member
    function of a library called on it (a container, a smart pointer; a method of the program
    counts as its body uses its object, below);
  - a read: every other use;
  - a whole record (a checked struct) assigned, copied or handed to code outside the
    program (memcpy, std::fill with a value) writes or reads every member it holds; handed by
    reference to the program's own functions it is neither, as those functions' uses of its
    members are walked (the member that holds it counts as written, or read when the reference
    is const).

A member of record type (or an array of records) is followed as a path of its own beside its
type's members: it is read when anything is read through it, written when anything is written
through it, it is copied into, or a non-const reference or pointer to it is taken. Without it,
a record member only ever cleared would pass as soon as its type's members are written through
another member of the same type. Each use also carries the chain of state members it reaches its
member through (`a.slots[i].id`: a, slots, id), as far back as the expression names them; a
reference or pointer member, a local reference or `this` starts a chain whose holder is not
known. A chain read is written by a write whose chain may name the same place (one chain ends
the other) or by a whole write of a record member on it; one read only where its member is
written through other chains is reported by its chain (`State::a.slots.id`).

A reset puts the value a member starts with back and is not a write:
  - any write inside a constructor, a destructor or a function named Reset... that takes no
    argument;
  - a whole record given a value-initialised or default-made value, wherever it happens and
    through whatever names it (a member, a reference, a pointer): `= {}`, `= T{}`, `= T()`
    (also when T's members have initialisers: those are its defaults too), a record built from
    its members' starting values (`= {0, nullptr}`, `= T{0, {}}` where the members start so),
    and std::fill over records with any of these;
  - memset to 0, std::fill and std::fill_n with 0 or `{}`, and std::array's fill with 0 or
    nullptr, over a record or an array;
  - a library member emptied: clear() of a container or a string, reset() of a smart pointer
    or an optional (with no argument);
  - storing in a number, bool, enum or pointer the value it starts with (its initialiser's, or
    0, false, nullptr when it has none).
A copy from another live record (`a = b`, `a = *p`, memcpy) writes, even when that record may
hold only defaults, and so does a record built from values (`{a, b}`). A member written only by
resets is reported as "only ever reset". Constants (const and constexpr members, static or not)
are tables, not state, and are left out.

A constructor's write of a value it computes or is given (a parameter, a call) is a write: the
member does not start from a fixed value. The rows of a constant table (a const variable built
from values) are written where the table is.

A member reached by its offset (offsetof) or as a member pointer (&C::m) is used where that value
is applied to an object, and as that place uses it: `obj.*p = v` writes, `base + offset` turned
into a pointer that is written through (or handed to code that may write) writes, one only read
through reads. The value is followed through what holds it on its way: a table's column (the
field the offsetof or &C::m stands in; every table with rows of that type shares it), a
parameter it is handed to, a local raw pointer made from it and a function that returns such a
pointer. A member whose value is never applied is not used by it.

An object of a checked class is used as the methods called on it use their own object (`this`,
and the methods those call on it): a method that writes its object's state writes the member that
holds the object, one that reads reads it, and one that only puts its state back to its start
(storing the values it starts with) only resets it. So a timer only ever started is never read,
and one only ever stopped and asked is only ever reset. A method whose body the walk does not see
counts as before: written, and read when it may be.

A copy only ever written whole (copied from another record, never changed member by member nor
handed to code that may change it), read, and never read member by member, while the members of
its type are changed elsewhere (through another copy), is a snapshot: it is saved or shown as it
was copied while the rules change the other copy. It is reported with the members read and never
written.

The other direction: a member is read by a use of its value; a member of record type also when
anything is read through it or it is handed whole to the program's own code; a reference member by
any use but its initialiser; every member of a record read as bytes (memcpy from it, written to a
file) and every member a non-const reference, a pointer or a used result of a non-const method
may read. A whole record copied to another of its type reads none of its members, as the copy's
are seen where they are read. A member with no such use is reported as never read, with where it
is written ("never used" when nothing names it). Members of class templates are left out of this
direction: the template's own code names them through types clang resolves only where it is
instantiated.

Uses in the tests, the benchmarks, the fuzz targets and the tools do not count.

Each list holds one member a line, its qualified name, " # ", and why nothing writes it (or
reads it); blank lines and lines starting with "#" are comments. The check fails naming every
member found and not listed, and every listed member no longer found (written or read now, or
gone). --update rewrites both lists to the current sets, keeping the reasons of entries that stay
and marking new ones with the reason "NEW: give the reason".
"""
import argparse
import ctypes
import json
import multiprocessing
import os
import shlex
import subprocess
import sys
import time

try:
    import clang.cindex as ci
except ImportError:  # Debian's python3-clang-14 sits in the system interpreter's packages
    sys.path.append("/usr/lib/python3/dist-packages")
    import clang.cindex as ci

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from unreached import read_list, report_list, update_list  # noqa: E402  the same list format

# The program's own code: every member of every class and struct declared here is checked.
OWN = ["client"]
# Libraries the own code builds on: a class or struct declared here is checked when the own code
# names one of its members (the engine's records the game reads).
LIBRARY = ["engine"]
# Folders of the source root that are not the program.
NOT_PROGRAM = ("tests/", "bench/", "fuzz/", "tools/", "build")
LIBCLANG = ["/usr/lib/llvm-14/lib/libclang-14.so.1", "/usr/lib/llvm-14/lib/libclang.so.1"]

K = ci.CursorKind
TK = ci.TypeKind
FUNCTIONS = {K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.FUNCTION_TEMPLATE,
             K.CONVERSION_FUNCTION}
RECORDS = {K.STRUCT_DECL, K.CLASS_DECL, K.UNION_DECL, K.CLASS_TEMPLATE}
SCOPES = RECORDS | {K.NAMESPACE}
ASSIGNMENTS = {"operator=", "operator+=", "operator-=", "operator*=", "operator/=", "operator%=",
               "operator&=", "operator|=", "operator^=", "operator<<=", "operator>>=",
               "operator++", "operator--"}
# Statements that hold an expression without using its value.
STATEMENTS = {K.COMPOUND_STMT, K.IF_STMT, K.FOR_STMT, K.WHILE_STMT, K.DO_STMT, K.CASE_STMT, K.DEFAULT_STMT,
              K.LABEL_STMT}
# Functions of the library that set every element of a range to one value: the argument index of
# that value.
FILLS = {"memset": 1, "fill": 2, "fill_n": 2}

# Outcomes of one use; a clear puts a whole record back to its defaults (= {}, = T{}, memset 0),
# and so does storing a member's own default value in it (= 0, = false, = nullptr, or the value
# of its initialiser): both count as a reset wherever they happen.
READ, WRITE, CLEAR, NONE = "read", "write", "clear", None
# A member of record type handed whole to the program's own code (a reference, a pointer, a
# method) has its members seen where that code uses them; the member itself counts as written
# when the reference is non-const (BOUND: a write wherever it is bound, a constructor too, as
# the writes it stands for happen through the reference later) and as read when it is const
# (VIEW): the check follows each such member as a path of its own.
BOUND, VIEW = "bound", READ
# RAW: a whole record read as bytes (memcpy from it, written to a file): every member it holds is
# read. A whole record copied to another of its type (READ, whole) reads the member that holds it
# only, as the copy's members are seen where they are read. INIT: a member initialiser. SET: a
# write of a value that is no constant, which counts in a constructor too (the member does not
# start from a fixed value).
RAW, INIT, SET = "raw", "init", "set"
# RW: a write that may read too, for the members never read: a non-const reference or pointer to
# the member taken, a non-const method of the program called on it or a library's whose result is
# used (find(), operator() of a generator), x++ whose value is used, a table reaching it by its
# offset. Members read and never written count it as a write.
RW = "rw"
READS = (READ, RAW)
# MEMBER: a member as the start of a value that reaches it (an offset, a member pointer). VIA: an
# outcome decided by the uses of another holder (a local pointer, a function's result). CALL: a
# method of the program called on the member, whose walked body decides (`CALL<usr>|<outcome
# when its body was not walked>`).
MEMBER, VIA, CALL = "member:", "via:", "call:"
CASTS = (K.CSTYLE_CAST_EXPR, K.CXX_STATIC_CAST_EXPR, K.CXX_REINTERPRET_CAST_EXPR, K.CXX_FUNCTIONAL_CAST_EXPR)
OWN_SCOPE, LIBRARY_SCOPE = "own", "library"
# BuiltinBitCastExpr (std::bit_cast), which the bindings of this version do not name.
if not any(k.value == 280 for k in ci.CursorKind.get_all_kinds()):
    ci.CursorKind.BUILTIN_BIT_CAST_EXPR = ci.CursorKind(280)


def in_folders(rel, folders):
    """Whether a path relative to the root is one of the folders (or files) or inside one."""
    return any(rel == f or rel.startswith(f.rstrip("/") + "/") for f in folders)


def load_libclang():
    if ci.Config.loaded:
        return
    for path in LIBCLANG:
        if os.path.exists(path):
            ci.Config.set_library_file(path)
            return


# clang's constant evaluator, which the Python bindings of this version do not wrap.
EVAL_INT, EVAL_FLOAT = 1, 2
_evaluator = None


def evaluator():
    global _evaluator
    if _evaluator is None:
        lib = ci.conf.lib
        lib.clang_Cursor_Evaluate.argtypes = [ci.Cursor]
        lib.clang_Cursor_Evaluate.restype = ctypes.c_void_p
        lib.clang_EvalResult_getKind.argtypes = [ctypes.c_void_p]
        lib.clang_EvalResult_getKind.restype = ctypes.c_int
        lib.clang_EvalResult_getAsLongLong.argtypes = [ctypes.c_void_p]
        lib.clang_EvalResult_getAsLongLong.restype = ctypes.c_longlong
        lib.clang_EvalResult_getAsDouble.argtypes = [ctypes.c_void_p]
        lib.clang_EvalResult_getAsDouble.restype = ctypes.c_double
        lib.clang_EvalResult_dispose.argtypes = [ctypes.c_void_p]
        lib.clang_EvalResult_dispose.restype = None
        _evaluator = lib
    return _evaluator


def constant_value(cursor):
    """The value of a constant expression as a number (false and nullptr are 0), else None."""
    while cursor.kind in (K.UNEXPOSED_EXPR, K.PAREN_EXPR):
        children = list(cursor.get_children())
        if len(children) != 1:
            break
        cursor = children[0]
    if cursor.kind in (K.CXX_NULL_PTR_LITERAL_EXPR, K.GNU_NULL_EXPR):
        return 0
    if cursor.kind == K.CXX_BOOL_LITERAL_EXPR:
        return 1 if [t.spelling for t in cursor.get_tokens()][:1] == ["true"] else 0
    if cursor.kind == K.INIT_LIST_EXPR:
        children = list(cursor.get_children())
        return 0 if not children else constant_value(children[0]) if len(children) == 1 else None
    lib = evaluator()
    result = lib.clang_Cursor_Evaluate(cursor)
    if not result:
        return None
    try:
        kind = lib.clang_EvalResult_getKind(result)
        if kind == EVAL_INT:
            return lib.clang_EvalResult_getAsLongLong(result)
        if kind == EVAL_FLOAT:
            return lib.clang_EvalResult_getAsDouble(result)
        return None
    finally:
        lib.clang_EvalResult_dispose(result)


def scalar(t):
    """A type whose value is one number: an integer, a float, a bool, an enum or a pointer."""
    t = t.get_canonical()
    return t.kind in (TK.BOOL, TK.CHAR_U, TK.UCHAR, TK.CHAR16, TK.CHAR32, TK.USHORT, TK.UINT, TK.ULONG,
                      TK.ULONGLONG, TK.CHAR_S, TK.SCHAR, TK.WCHAR, TK.SHORT, TK.INT, TK.LONG, TK.LONGLONG,
                      TK.FLOAT, TK.DOUBLE, TK.LONGDOUBLE, TK.ENUM, TK.POINTER, TK.NULLPTR)


def member_default(cursor):
    """The value a scalar member starts with: its initialiser's, or zero when it has none; None
    when it is no scalar or its initialiser is no constant."""
    if not scalar(cursor.type):
        return None
    inits = [c for c in cursor.get_children() if c.kind.is_expression()]
    return constant_value(inits[-1]) if inits else 0


class Walk:
    """The uses of the state members in one unit."""

    def __init__(self, root, own, library):
        self.root = root.rstrip("/") + "/"
        self.own = tuple(own)
        self.library = tuple(library)
        self.fields = {}     # usr -> {name, record, record_type, default, reference, library, file, line}
        self.records = {}    # record usr -> [member usrs], bases included
        self.constants = {}  # usr -> name
        self.uses = set()    # (usr, read/write, in_setup, whole, file, line)
        # Values that reach members by their offset or as member pointers: a member (MEMBER +
        # usr) or a holder (a field, a variable, a parameter, a function's result) flows into
        # another holder, and a holder is applied to an object (outcome: read, write, or VIA
        # another holder whose own uses decide).
        self.flows = set()    # (from, to)
        self.applies = set()  # (holder, outcome, in_setup, file, line)
        # What each method does to its own object: (method usr, outcome, in_setup), an outcome
        # CALL + usr for another method called on it; the methods whose bodies were walked.
        self.effects = set()
        self.walked = set()
        self._follow = False  # classifying where a value applied to an object goes
        self.program_files = {}
        self.state_files = {}

    # ---- where things are ----
    def file_of(self, cursor):
        f = cursor.location.file
        return f.name if f else None

    def is_program(self, path):
        if path is None:
            return False
        known = self.program_files.get(path)
        if known is None:
            real = os.path.realpath(path)
            known = real.startswith(self.root) and not real[len(self.root):].startswith(NOT_PROGRAM)
            self.program_files[path] = known
        return known

    def scope_of(self, path):
        """OWN or LIBRARY for a file whose members are checked, else None."""
        if path is None:
            return None
        known = self.state_files.get(path, False)
        if known is False:
            real = os.path.realpath(path)
            rel = real[len(self.root):] if real.startswith(self.root) else None
            known = None
            if rel is not None and not rel.startswith(NOT_PROGRAM):
                if in_folders(rel, self.own):
                    known = OWN_SCOPE
                elif in_folders(rel, self.library):
                    known = LIBRARY_SCOPE
            self.state_files[path] = known
        return known

    def is_state_header(self, path):
        return self.scope_of(path) is not None

    # ---- the state's declarations ----
    def qualified(self, cursor):
        parts = []
        c = cursor
        while c is not None and c.kind in SCOPES | {K.FIELD_DECL, K.VAR_DECL}:
            parts.append(c.spelling or "(anonymous)")
            c = c.semantic_parent
        return "::".join(reversed(parts))

    def record_of_type(self, t):
        """The usr of the state record a type (or an array of it) names, else None."""
        t = t.get_canonical()
        while t.kind in (TK.CONSTANTARRAY, TK.INCOMPLETEARRAY):
            t = t.element_type.get_canonical()
        decl = t.get_declaration()
        if decl.kind in RECORDS and self.is_state_header(self.file_of(decl)):
            usr = decl.get_usr()
            if usr not in self.records:
                self.declare_record(decl.get_definition() or decl)
            return usr
        return None

    def declare_record(self, decl):
        usr = decl.get_usr()
        if usr in self.records:
            return
        self.records[usr] = members = []
        for child in decl.get_children():
            if child.kind == K.CXX_BASE_SPECIFIER:
                base = self.record_of_type(child.type)
                if base:
                    members.append(("record", base))
            elif child.kind == K.FIELD_DECL:
                self.declare_field(child)
                members.append(("field", child.get_usr()))

    def declare_field(self, cursor):
        usr = cursor.get_usr()
        if usr in self.fields or usr in self.constants:
            return usr in self.fields
        t = cursor.type
        if t.is_const_qualified() or (cursor.kind == K.VAR_DECL and t.get_canonical().is_const_qualified()):
            self.constants[usr] = self.qualified(cursor)
            return False
        element = t.get_canonical()
        while element.kind in (TK.CONSTANTARRAY, TK.INCOMPLETEARRAY):
            element = element.element_type.get_canonical()
        if element.is_const_qualified():
            self.constants[usr] = self.qualified(cursor)
            return False
        parent = cursor.semantic_parent
        self.fields[usr] = {"name": self.qualified(cursor), "record_type": None, "default": member_default(cursor),
                            "record": parent.get_usr() if parent is not None else "",
                            "reference": t.get_canonical().kind in (TK.LVALUEREFERENCE, TK.RVALUEREFERENCE),
                            "library": self.scope_of(self.file_of(cursor)) == LIBRARY_SCOPE,
                            "template": in_template(cursor),
                            "file": os.path.relpath(self.file_of(cursor), self.root), "line": cursor.location.line}
        self.fields[usr]["record_type"] = self.record_of_type(t)
        return True

    def tracked(self, cursor):
        """The usr of a state member a reference names, else None."""
        if cursor is None or cursor.kind not in (K.FIELD_DECL, K.VAR_DECL):
            return None
        if cursor.kind == K.VAR_DECL and cursor.semantic_parent.kind not in RECORDS:
            return None
        if not self.is_state_header(self.file_of(cursor)):
            return None
        usr = cursor.get_usr()
        if usr in self.fields:
            return usr
        if usr in self.constants:
            return None
        parent = cursor.semantic_parent
        if parent is not None and parent.kind in RECORDS:
            self.declare_record(parent.get_definition() or parent)
        if cursor.kind == K.VAR_DECL:
            self.declare_field(cursor)
        return usr if usr in self.fields else None

    # ---- the walk ----
    def walk_unit(self, tu):
        for child in tu.cursor.get_children():
            path = self.file_of(child)
            if self.is_state_header(path):
                self.declare_state(child)
            if self.is_program(path):
                self.visit(child, [], None)

    def declare_state(self, cursor):
        if cursor.kind in RECORDS and cursor.is_definition():
            self.declare_record(cursor)
            for child in cursor.get_children():
                if child.kind == K.VAR_DECL:
                    self.tracked(child)
                if child.kind in RECORDS:
                    self.declare_state(child)
        elif cursor.kind == K.NAMESPACE:
            for child in cursor.get_children():
                self.declare_state(child)

    def visit(self, cursor, stack, function):
        kind = cursor.kind
        if kind in FUNCTIONS or kind == K.LAMBDA_EXPR:
            if kind != K.LAMBDA_EXPR:
                function = cursor
                if kind == K.CXX_METHOD and cursor.is_definition() and cursor.semantic_parent is not None \
                        and self.is_state_header(self.file_of(cursor.semantic_parent)) and not in_template(cursor):
                    self.walked.add(cursor.get_usr())  # a checked class's method: its uses are seen
        elif kind in (K.MEMBER_REF_EXPR, K.DECL_REF_EXPR):
            usr = self.tracked(cursor.referenced)
            if stack and stack[-1].kind == K.UNARY_OPERATOR and \
                    stack[-1].type.get_canonical().kind == TK.MEMBERPOINTER:
                if usr:  # &C::member: a member pointer, used where it is applied
                    self.trace(MEMBER + usr, stack[-1], stack[:-1], function)
            else:
                if usr:
                    self.use(usr, cursor, stack, function)
                self.follow_value(cursor, stack, function)
        elif kind == K.MEMBER_REF:
            usr = self.tracked(cursor.referenced)
            if usr:
                path = os.path.relpath(self.file_of(cursor), self.root)
                if stack and stack[-1].kind == K.CONSTRUCTOR:  # a member initialiser
                    setup = fixed_value(initialiser_value(stack[-1], cursor))
                    self.uses.add((usr, INIT, bool(setup), False, path, cursor.location.line, usr))
                else:  # offsetof: the offset reaches the member where it is applied
                    self.trace(MEMBER + usr, cursor, stack, function)
        elif kind == K.CALL_EXPR:
            self.whole_records(cursor, function)
            self.call_effects(cursor, stack, function)
            callee = cursor.referenced
            result = cursor.type.get_canonical()
            if callee is not None and callee.kind in FUNCTIONS and result.kind == TK.POINTER and raw_memory(result) \
                    and self.program_callee(callee):
                self.apply("return:" + callee.get_usr(), cursor, stack, function, address=True)
        elif kind == K.INIT_LIST_EXPR:
            # A record built from values ({a, b}) has its members written; an empty list, or one
            # of its members' starting values, only gives the defaults. A table's rows (a const
            # variable built from values) are written wherever the table is.
            if any(True for _ in cursor.get_children()):
                outcome = CLEAR if default_value(cursor) else SET if table(stack) else WRITE
                if outcome != WRITE or function is not None:
                    self.whole_use(cursor.type, outcome, cursor, function)
        elif kind == K.FIELD_DECL:
            return  # default member initialisers
        elif kind == K.CXX_UNARY_EXPR:
            return  # sizeof, alignof
        elif kind in RECORDS and function is not None and cursor.is_definition() and \
                self.is_state_header(self.file_of(cursor)):
            self.declare_state(cursor)  # a class local to a function
        stack.append(cursor)
        for child in cursor.get_children():
            self.visit(child, stack, function)
        stack.pop()

    def whole_records(self, call, function):
        """A state record handed whole to code outside the program (an implicit assignment or
        copy, memset, memcpy), whatever names it: all its members are written, or read."""
        callee = call.referenced
        if callee is None or callee.kind not in FUNCTIONS or self.program_callee(callee):
            return
        args = list(call.get_arguments())
        params = list(callee.type.get_canonical().argument_types()) \
            if callee.type.get_canonical().kind == TK.FUNCTIONPROTO else []
        if callee.kind == K.CXX_METHOD and len(args) == len(params) + 1:
            # a member operator: the object is its first argument
            name = callee.spelling
            if name in ASSIGNMENTS:
                cleared = name == "operator=" and len(args) == 2 and default_value(args[1])
                self.whole_use(args[0].type, CLEAR if cleared else WRITE, call, function)
            args = args[1:]
        for arg, param in zip(args, params):
            t = param.get_canonical()
            if t.kind in (TK.LVALUEREFERENCE, TK.RVALUEREFERENCE):
                target = arg.type
            elif t.kind == TK.POINTER:
                target = arg.type.get_canonical().get_pointee()
                inner = arg
                while inner.kind in (K.UNEXPOSED_EXPR, K.PAREN_EXPR, K.CSTYLE_CAST_EXPR,
                                     K.CXX_STATIC_CAST_EXPR, K.CXX_REINTERPRET_CAST_EXPR):
                    children = list(inner.get_children())
                    if not children:
                        break
                    inner = children[-1]
                    pointee = inner.type.get_canonical().get_pointee()
                    if pointee.kind != TK.INVALID and pointee.kind != TK.VOID:
                        target = pointee
                    elif inner.type.get_canonical().kind == TK.CONSTANTARRAY:
                        target = inner.type.get_canonical().element_type
            else:
                continue
            if callee.kind == K.CONSTRUCTOR and (callee.is_copy_constructor() or callee.is_move_constructor()):
                self.whole_use(target, READ, call, function)
            elif raw_memory(t):
                cleared = callee.spelling == "memset" and len(args) == 3 and \
                    [tok.spelling for tok in args[1].get_tokens()] == ["0"]
                self.whole_use(target, RAW if t.get_pointee().is_const_qualified() else CLEAR if cleared else WRITE,
                               call, function)

    def whole_use(self, t, outcome, cursor, function):
        record = self.record_of_type(t)
        if not record:
            return
        path = os.path.relpath(self.file_of(cursor), self.root)
        setup = outcome == CLEAR or (outcome == WRITE and self.in_setup(function))
        outcome = WRITE if outcome in (CLEAR, SET) else outcome
        self.uses.add(("record:" + record, outcome, setup, True, path, cursor.location.line, ""))

    def in_setup(self, function):
        if function is None:
            return True  # global initialisers
        if function.kind in (K.CONSTRUCTOR, K.DESTRUCTOR):
            return True
        # A reset takes nothing: it can only put the defaults back.
        return function.spelling.startswith("Reset") and not list(function.get_arguments())

    def use(self, usr, cursor, stack, function):
        outcome, whole = self.classify(usr, cursor, stack, function)
        if outcome is None:
            return
        path = os.path.relpath(self.file_of(cursor), self.root)
        setup = self.setup_of(outcome, function)
        outcome = WRITE if outcome in (CLEAR, SET) else outcome
        self.uses.add((usr, outcome, setup, whole, path, cursor.location.line, self.chain(usr, cursor)))
        if function is not None and function.kind == K.CXX_METHOD and self.on_own_object(cursor):
            self.effects.add((function.get_usr(), outcome, setup))

    def setup_of(self, outcome, function):
        if outcome == CLEAR:
            return True
        if outcome in (WRITE, RW) or outcome.startswith(CALL):
            return self.in_setup(function)
        return False

    def on_own_object(self, cursor):
        """Whether a member use reaches its member through the method's own object (`this`,
        written or not), through members and elements only."""
        base = cursor
        while True:
            children = list(base.get_children())
            if base.kind == K.CXX_THIS_EXPR:
                return True
            if base.kind == K.MEMBER_REF_EXPR:
                if not children:
                    return True
                if base is not cursor and base.type.get_canonical().kind == TK.POINTER:
                    return False
            elif base.kind not in (K.UNEXPOSED_EXPR, K.PAREN_EXPR, K.ARRAY_SUBSCRIPT_EXPR) and not (
                    base.kind == K.CALL_EXPR and base.spelling == "operator[]"):
                return False
            if not children:
                return False
            base = children[0]

    def call_effects(self, call, stack, function):
        """A method called on the calling method's own object adds the callee's effects to the
        caller's."""
        callee = call.referenced
        if function is None or function.kind != K.CXX_METHOD or callee is None or callee.kind != K.CXX_METHOD \
                or callee.is_static_method():
            return
        children = list(call.get_children())
        if children and children[0].kind == K.MEMBER_REF_EXPR and self.on_own_object(children[0]) and \
                self.own_method(callee):
            self.effects.add((function.get_usr(), CALL + callee.get_usr() + "|" + RW, self.in_setup(function)))

    # ---- members reached by their offset or as member pointers ----
    def holder_key(self, decl):
        """The holder a declaration names: a field or a variable by its usr, a parameter by its
        function and place."""
        if decl is None:
            return None
        if decl.kind in (K.FIELD_DECL, K.VAR_DECL):
            return decl.get_usr()
        if decl.kind == K.PARM_DECL:
            owner = decl.semantic_parent
            if owner is None or owner.kind not in FUNCTIONS:
                return None
            for i, arg in enumerate(owner.get_arguments()):
                if arg == decl:
                    return f"param:{owner.get_usr()}#{i}"
        return None

    def holder_of(self, expr):
        while expr.kind in (K.UNEXPOSED_EXPR, K.PAREN_EXPR) + CASTS:
            children = [c for c in expr.get_children() if c.kind != K.TYPE_REF]
            if len(children) != 1:
                return None
            expr = children[0]
        if expr.kind in (K.MEMBER_REF_EXPR, K.DECL_REF_EXPR):
            return self.holder_key(expr.referenced)
        return None

    def follow_value(self, cursor, stack, function):
        """A use of a holder that may carry an offset or a member pointer (a size or a member
        pointer), or of a local raw pointer (that may point at a member reached by its offset)."""
        t = cursor.type.get_canonical()
        decl = cursor.referenced
        if decl is None:
            return
        if t.kind in (TK.MEMBERPOINTER, TK.ULONG, TK.ULONGLONG):
            holder = self.holder_key(decl)
            if holder:
                self.trace(holder, cursor, stack, function)
        elif t.kind == TK.POINTER and decl.kind == K.VAR_DECL and raw_memory(t) and \
                decl.semantic_parent is not None and decl.semantic_parent.kind in FUNCTIONS:
            self.apply(decl.get_usr(), cursor, stack, function, address=True)

    def apply(self, holder, node, stack, function, address=False):
        """The holder's value reaches a member at node: how node is used decides."""
        self._follow = True
        try:
            outcome, _ = self.classify(None, node, stack, function, address=address)
        finally:
            self._follow = False
        if outcome is None:
            return
        setup = self.setup_of(outcome, function)
        outcome = WRITE if outcome in (CLEAR, SET) else outcome
        self.applies.add((holder, outcome, setup, os.path.relpath(self.file_of(node), self.root), node.location.line))

    def trace(self, holder, cursor, stack, function):
        """Where a value (an offset, a member pointer) goes: into another holder, or applied to an
        object (`obj.*p`, `base + offset`)."""
        cur = cursor
        for i in range(len(stack) - 1, -1, -1):
            parent = stack[i]
            k = parent.kind
            children = list(parent.get_children())
            if k in (K.UNEXPOSED_EXPR, K.PAREN_EXPR) + CASTS:
                cur = parent
                continue
            if k == K.BINARY_OPERATOR and len(children) == 2:
                op = self.operator_token(parent, children[0])
                if op in (".*", "->*") and children[1] == cur:
                    self.apply(holder, parent, stack[:i], function)
                    return
                if op in ("+", "-"):
                    other = children[0] if children[1] == cur else children[1]
                    if other.type.get_canonical().kind == TK.POINTER:
                        self.apply(holder, parent, stack[:i], function, address=True)
                        return
                    cur = parent
                    continue
                if op == "*":
                    cur = parent
                    continue
                if op == "=" and children[1] == cur:
                    self.flow(holder, self.holder_of(children[0]))
                return
            if k == K.CONDITIONAL_OPERATOR and children and children[0] != cur:
                cur = parent
                continue
            if k == K.INIT_LIST_EXPR:
                t = parent.type.get_canonical()
                if t.kind in (TK.CONSTANTARRAY, TK.INCOMPLETEARRAY):
                    return
                decl = t.get_declaration()
                fields = [c for c in decl.get_children() if c.kind == K.FIELD_DECL]
                place = next((n for n, c in enumerate(children) if c == cur), None)
                if place is not None and place < len(fields) and \
                        not any(c.kind == K.CXX_BASE_SPECIFIER for c in decl.get_children()):
                    self.flow(holder, fields[place].get_usr())
                return
            if k == K.CALL_EXPR:
                callee = parent.referenced
                args = list(parent.get_arguments())
                place = next((n for n, a in enumerate(args) if a.hash == cur.hash and a.kind == cur.kind), None)
                if callee is None or place is None:
                    return
                if callee.kind == K.CXX_METHOD and callee.spelling.startswith("operator") and \
                        len(args) == len(list(callee.get_arguments())) + 1:
                    place -= 1
                if place >= 0:
                    self.flow(holder, f"param:{callee.get_usr()}#{place}")
                return
            if k == K.VAR_DECL:
                self.flow(holder, parent.get_usr())
            return

    def flow(self, holder, to):
        if to and to != holder:
            self.flows.add((holder, to))

    def chain(self, usr, cursor):
        """The members a use reaches its member through, as far back as they are state members
        named in the expression (a.b[i].c gives a, b, c), joined by "/": where the chain starts
        at a reference, a pointer or `this`, what holds it is not known."""
        chain = [usr]
        base = cursor
        while True:
            children = list(base.get_children())
            if not children:
                break
            base = children[0]
            while True:
                if base.kind in (K.UNEXPOSED_EXPR, K.PAREN_EXPR, K.ARRAY_SUBSCRIPT_EXPR):
                    inner = list(base.get_children())
                    if not inner or (base.kind != K.ARRAY_SUBSCRIPT_EXPR and len(inner) != 1):
                        break
                    base = inner[0]
                elif base.kind == K.CALL_EXPR and base.spelling == "operator[]":
                    inner = list(base.get_children())
                    if not inner:
                        break
                    base = inner[0]
                else:
                    break
            if base.kind != K.MEMBER_REF_EXPR or base.type.get_canonical().kind == TK.POINTER:
                break
            outer = self.tracked(base.referenced)
            if not outer or base.referenced.type.get_canonical().kind in (TK.LVALUEREFERENCE, TK.RVALUEREFERENCE):
                break  # a reference member: what it refers to is not known here
            chain.insert(0, outer)
        return "/".join(chain)

    def operator_token(self, parent, first):
        """The operator of a binary expression: the first token after its left operand."""
        end = first.extent.end.offset
        for token in parent.get_tokens():
            if token.extent.start.offset >= end:
                return token.spelling
        return None

    def unary_is_step(self, parent):
        tokens = [t.spelling for t in parent.get_tokens()]
        return bool(tokens) and (tokens[0] in ("++", "--") or tokens[-1] in ("++", "--"))

    def unary_is_address(self, parent):
        tokens = list(parent.get_tokens())
        return bool(tokens) and tokens[0].spelling == "&"

    def program_callee(self, callee):
        if callee is None:
            return False
        definition = callee.get_definition()
        if definition is None or definition.location.file is None:
            return False
        # Implicit copies and assignments have no body of their own in the program.
        if callee.kind in (K.CONSTRUCTOR, K.CXX_METHOD) and (callee.is_default_method()
                                                            or callee.is_copy_constructor()
                                                            or callee.is_move_constructor()):
            return False
        return self.is_program(self.file_of(definition))

    def own_method(self, method):
        """A method of the program, wherever its body is (in this unit or another)."""
        if self.program_callee(method):
            return True
        if method.kind != K.CXX_METHOD or method.is_default_method():
            return False
        return self.is_program(self.file_of(method))

    def bind(self, target_type, record, callee_is_program, through_member):
        """A non-const reference or pointer to the member (or to its elements) was made. A
        record's members are seen where they are used through it, unless it is taken as raw
        memory (memset, memcpy, fread)."""
        if record and not through_member:
            return (WRITE, True) if raw_memory(target_type) else (BOUND, False)
        return RW, False

    def mutating_call(self, result, outer):
        """A non-const method called on the member: a write, that reads too when its result is
        used (`outer`: the expressions around the call)."""
        if result.kind == TK.VOID or not outer or outer[-1].kind == K.COMPOUND_STMT:
            return WRITE
        return RW

    def stores_default(self, usr, value):
        default = self.fields[usr]["default"]
        if default is None:
            return False
        stored = constant_value(value)
        return stored is not None and stored == default

    def classify(self, usr, cursor, stack, function, through=False, address=False):
        """(read/write/None, whole record) for one use of a member; `through`: the cursor is a
        part of the member (a member or an element of it)."""
        record = self.fields[usr]["record_type"] if usr else None
        cur = cursor             # `address`: cur is a pointer to the member or to its elements
        for parent in reversed(stack):
            k = parent.kind
            children = list(parent.get_children())
            first = children[0] if children else None
            if k == K.PAREN_EXPR:
                cur = parent
                continue
            if k == K.CONSTRUCTOR:
                return WRITE, not through and bool(record)  # a member initialiser
            if k == K.UNEXPOSED_EXPR:
                inner = cur.type.get_canonical()
                outer = parent.type.get_canonical()
                if outer.kind == TK.POINTER and inner.kind in (TK.CONSTANTARRAY, TK.INCOMPLETEARRAY):
                    address = True
                elif outer.is_const_qualified() and not inner.is_const_qualified() and outer.kind == inner.kind:
                    if not record or through:
                        return READ, False
                    # a const view of a record: where it goes decides (a const method, a copy)
                cur = parent
                continue
            if k == K.ARRAY_SUBSCRIPT_EXPR:
                if first == cur and address:
                    address = False
                    through = True
                    cur = parent
                    continue
                return READ, False
            if k == K.MEMBER_REF_EXPR:
                member = parent.referenced
                if cur.type.get_canonical().kind == TK.POINTER:
                    return READ, False  # the pointer's value
                if member is not None and member.kind == K.FIELD_DECL:
                    through = True
                    cur = parent
                    continue
                if member is not None and member.kind in (K.CXX_METHOD, K.CONVERSION_FUNCTION):
                    if member.is_const_method() or member.is_static_method():
                        return (VIEW, False) if (record and not through) else (READ, False)
                    if record and not through:
                        if self.own_method(member):  # the record's own code is walked
                            return CALL + member.get_usr() + "|" + BOUND, False
                        return BOUND, False
                    result = member.result_type.get_canonical()
                    i = len(stack) - 1 - stack[::-1].index(parent)
                    if i > 0 and stack[i - 1].kind == K.CALL_EXPR:
                        values = list(stack[i - 1].get_arguments())
                        if member.spelling == "fill" and len(values) == 1 and zero_value(values[0]):
                            return CLEAR, False  # std::array's fill with zero: a reset
                        given = [v for v in values if any(True for _ in v.get_tokens())]  # not defaulted
                        if member.spelling in ("clear", "reset") and not given:
                            return CLEAR, False  # a container emptied, a smart pointer let go
                    if (result.kind == TK.LVALUEREFERENCE and not result.get_pointee().is_const_qualified()
                            and i > 0 and stack[i - 1].kind == K.CALL_EXPR):
                        # front(), at(): the result is a part of the member; go on from the call
                        outcome, _ = self.classify(usr, stack[i - 1], stack[:i - 1], function, True)
                        return outcome, False
                    if self.own_method(member):  # the program's own method uses the object's state
                        return CALL + member.get_usr() + "|" + RW, False
                    if i > 0 and stack[i - 1].kind == K.CALL_EXPR:
                        return self.mutating_call(result, stack[:i - 1]), False
                    return WRITE, False
                return NONE, False
            if k == K.CALL_EXPR:
                return self.classify_call(parent, cur, address, through, record, stack, usr, cursor, function)
            if k == K.UNARY_OPERATOR:
                if self.unary_is_step(parent):
                    i = len(stack) - 1 - stack[::-1].index(parent)
                    return (WRITE if i == 0 or stack[i - 1].kind in STATEMENTS else RW), False  # x++ used: a read
                if address and [t.spelling for t in parent.get_tokens()][:1] == ["*"]:
                    address = False  # *p: the member itself
                    through = True
                    cur = parent
                    continue
                if self.unary_is_address(parent) and not address:
                    pointee = parent.type.get_canonical().get_pointee()
                    if pointee.is_const_qualified():
                        return READ, False
                    if record and not through:
                        address = True
                        cur = parent
                        continue
                    return RW, False
                return READ, False
            if k == K.BINARY_OPERATOR:
                op = self.operator_token(parent, first) if first is not None else None
                if first == cur and op in (".*", "->*"):
                    if cur.type.get_canonical().kind == TK.POINTER:
                        return READ, False  # the pointer's value
                    through = True  # obj.*p: a member of the object
                    cur = parent
                    continue
                if first == cur and op == "=":
                    if usr and not record and len(children) == 2 and self.stores_default(usr, children[1]):
                        return CLEAR, False  # its own default put back: a reset
                    if function is not None and function.kind == K.CONSTRUCTOR and len(children) == 2 \
                            and not fixed_value(children[1]):
                        return SET, not through and bool(record)  # a constructor storing what it was given
                    return WRITE, not through and bool(record)
                if first != cur and op == "=" and address:
                    # a pointer to the member stored: whether it may write decides
                    return self.classify_binding(first.type, address, through, record, True)
                if address and op in ("+", "-") and first == cur:
                    cur = parent
                    continue
                if op == "," and first != cur:
                    cur = parent
                    continue
                return READ, False
            if k == K.COMPOUND_ASSIGNMENT_OPERATOR:
                return (WRITE, False) if first == cur else (READ, False)
            if k == K.CONDITIONAL_OPERATOR:
                if first == cur:
                    return READ, False
                cur = parent
                continue
            if k == K.VAR_DECL:
                if self._follow and address and parent.type.get_canonical().kind == TK.POINTER and \
                        not parent.type.get_canonical().get_pointee().is_const_qualified():
                    return VIA + parent.get_usr(), False  # a local pointer: its uses decide
                return self.classify_binding(parent.type, address, through, record, True)
            if k == K.RETURN_STMT:
                if function is None:
                    return READ, False
                if self._follow and address and function.result_type.get_canonical().kind == TK.POINTER and \
                        not function.result_type.get_canonical().get_pointee().is_const_qualified():
                    return VIA + "return:" + function.get_usr(), False  # the callers' uses decide
                return self.classify_binding(function.result_type, address, through, record, True)
            if k == K.CXX_FOR_RANGE_STMT:
                if first is not None and first.kind == K.VAR_DECL and first != cur:
                    t = first.type.get_canonical()
                    if t.kind in (TK.LVALUEREFERENCE, TK.RVALUEREFERENCE) and not t.get_pointee().is_const_qualified():
                        return self.bind(t, record, True, through)
                return READ, not through and bool(record)
            if k in (K.CSTYLE_CAST_EXPR, K.CXX_STATIC_CAST_EXPR, K.CXX_REINTERPRET_CAST_EXPR,
                     K.CXX_CONST_CAST_EXPR, K.CXX_FUNCTIONAL_CAST_EXPR):
                t = parent.type.get_canonical()
                if t.kind == TK.VOID:
                    return NONE, False
                inner = cur.type.get_canonical()
                if k == K.CXX_CONST_CAST_EXPR and (inner.is_const_qualified() or inner.get_pointee().is_const_qualified()):
                    return READ, False  # const cast away from a const view, to hand it to an interface
                if t.kind in (TK.LVALUEREFERENCE, TK.RVALUEREFERENCE, TK.POINTER):
                    if (address or t.kind != TK.POINTER) and not t.get_pointee().is_const_qualified():
                        if record and not through:
                            return WRITE, True  # reinterpreted: the program no longer sees its members
                        address = address or t.kind == TK.POINTER
                        cur = parent
                        continue
                return READ, not through and bool(record)
            if k in (K.INIT_LIST_EXPR,):
                return READ, not through and bool(record)
            return READ, not through and bool(record)
        return READ, False

    def classify_binding(self, t, address, through, record, callee_is_program):
        t = t.get_canonical()
        if t.kind in (TK.LVALUEREFERENCE, TK.RVALUEREFERENCE) and not address:
            if t.get_pointee().is_const_qualified():
                return READ, False
            return self.bind(t, record, callee_is_program, through)
        if t.kind == TK.POINTER and address:
            if t.get_pointee().is_const_qualified():
                return READ, False
            return self.bind(t, record, callee_is_program, through)
        return READ, not through and bool(record)

    def classify_call(self, call, cur, address, through, record, stack, usr, cursor, function):
        callee = call.referenced
        args = list(call.get_arguments())
        # the arguments come back as cursors that compare unequal to the children: match by hash
        index = next((i for i, a in enumerate(args) if a.hash == cur.hash and a.kind == cur.kind), None)
        if index is None:
            return READ, False
        if callee is None:
            return READ, not through and bool(record)
        name = callee.spelling
        is_member_operator = callee.kind == K.CXX_METHOD and name.startswith("operator") and \
            len(args) == len(list(callee.get_arguments())) + 1
        program = self.program_callee(callee)
        if is_member_operator:
            if index == 0:
                if name in ASSIGNMENTS:
                    if record and not through and program and name != "operator=":
                        return BOUND, False
                    whole = not through and bool(record) and name == "operator="
                    if whole and len(args) == 2 and default_value(args[1]):
                        return CLEAR, True
                    return WRITE, whole
                if callee.is_const_method():
                    return READ, False
                if record and not through:
                    return BOUND, False
                result = callee.result_type.get_canonical()
                if result.kind == TK.LVALUEREFERENCE and not result.get_pointee().is_const_qualified():
                    i = len(stack) - 1 - stack[::-1].index(call)
                    outcome, _ = self.classify(usr, call, stack[:i], function, True)
                    return outcome, False
                return self.mutating_call(result, stack[:len(stack) - 1 - stack[::-1].index(call)]), False
            index -= 1
        if callee.kind == K.CONSTRUCTOR and not program and (callee.is_copy_constructor()
                                                            or callee.is_move_constructor()):
            # a copy or a move of the member
            return READ, not through and bool(record)
        params = list(callee.type.get_canonical().argument_types()) if callee.type.kind in (
            TK.FUNCTIONPROTO,) or callee.type.get_canonical().kind == TK.FUNCTIONPROTO else []
        if index >= len(params):
            return READ, not through and bool(record)
        t = params[index].get_canonical()
        result = callee.result_type.get_canonical()
        if not program and name in FILLS and address and t.kind == TK.POINTER and \
                not t.get_pointee().is_const_qualified() and len(args) > FILLS[name]:
            # memset, std::fill, std::fill_n over the member: zero or a default-made value is a
            # reset; any other value writes every element (a record's members too)
            return CLEAR if zero_value(args[FILLS[name]]) else WRITE, not through and bool(record)
        if not program and not t.get_pointee().is_const_qualified() and not address and \
                t.kind in (TK.LVALUEREFERENCE, TK.RVALUEREFERENCE) and result.kind in (TK.POINTER, TK.LVALUEREFERENCE):
            # std::begin, std::data: the result points into the member; where it goes decides
            i = len(stack) - 1 - stack[::-1].index(call)
            return self.classify(usr, call, stack[:i], function, through, result.kind == TK.POINTER)
        if not program and t.kind == TK.POINTER and address and not t.get_pointee().is_const_qualified() and \
                result.kind == TK.BOOL:
            return READ, False  # a question about the elements (std::any_of, std::equal)
        if t.kind in (TK.LVALUEREFERENCE, TK.RVALUEREFERENCE) and not address:
            if t.get_pointee().is_const_qualified():
                if record and not through:
                    return (RAW, True) if raw_memory(t) else (VIEW, False)
                return READ, False
            return self.bind(t, record, program, through)
        if t.kind == TK.POINTER and address:
            if t.get_pointee().is_const_qualified():
                if record and not through:
                    return (RAW, True) if raw_memory(t) else (VIEW, False)
                return READ, False
            return self.bind(t, record, program, through)
        return READ, not through and bool(record)


def in_template(cursor):
    """Whether a declaration is a part of a class template, whose own code names its members
    through types clang resolves only where the template is instantiated."""
    c = cursor.semantic_parent
    while c is not None and c.kind in SCOPES | {K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION}:
        if c.kind in (K.CLASS_TEMPLATE, K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION):
            return True
        c = c.semantic_parent
    return False


def table(stack):
    """Whether an initialiser list builds (a row of) a const variable: the list's way up, past
    other lists, ends at the variable."""
    for cursor in reversed(stack):
        if cursor.kind in (K.INIT_LIST_EXPR, K.UNEXPOSED_EXPR):
            continue
        if cursor.kind != K.VAR_DECL:
            return False
        t = cursor.type.get_canonical()
        while t.kind in (TK.CONSTANTARRAY, TK.INCOMPLETEARRAY) and not t.is_const_qualified():
            t = t.element_type.get_canonical()
        return t.is_const_qualified()
    return False


def initialiser_value(constructor, member_ref):
    """The expression a member initialiser gives its member: the constructor's child after it."""
    children = list(constructor.get_children())
    for i, child in enumerate(children[:-1]):
        if child.kind == K.MEMBER_REF and child.hash == member_ref.hash:
            value = children[i + 1]
            return value if value.kind.is_expression() else None
    return None


def fixed_value(cursor):
    """A value the program does not compute: a constant, or a type's defaults ({}, T{}, T());
    None (no value) too."""
    return cursor is None or default_value(cursor) or constant_value(cursor) is not None


def default_value(cursor):
    """An expression that only gives a type's defaults: {}, T{}, T()."""
    while True:
        children = [c for c in cursor.get_children() if c.kind not in (K.TYPE_REF, K.NAMESPACE_REF, K.TEMPLATE_REF)]
        if cursor.kind == K.INIT_LIST_EXPR:
            return not children or starting_values(cursor, children)
        if cursor.kind in (K.UNEXPOSED_EXPR, K.PAREN_EXPR, K.CXX_FUNCTIONAL_CAST_EXPR, K.CALL_EXPR):
            if cursor.kind == K.CALL_EXPR and (cursor.referenced is None or cursor.referenced.kind != K.CONSTRUCTOR):
                return False
            if not children:
                return True
            if len(children) != 1:
                return False
            cursor = children[0]
            continue
        return False


def starting_values(init_list, values):
    """A record or an array built from values that are all its members' starting values: zero,
    false, nullptr or {} where the member starts so ({0, nullptr}, {{}, 0})."""
    t = init_list.type.get_canonical()
    if t.kind in (TK.CONSTANTARRAY, TK.INCOMPLETEARRAY):
        return all(zero_value(v) for v in values)
    decl = t.get_declaration()
    if decl.kind not in RECORDS:
        return False
    members = []
    for child in decl.get_children():
        if child.kind == K.CXX_BASE_SPECIFIER:
            return False
        if child.kind == K.FIELD_DECL:
            members.append(child)
    if len(values) > len(members):
        return False
    for member, value in zip(members, values):
        if not zero_value(value):
            return False
        if scalar(member.type):
            if member_default(member) != 0:
                return False
        elif any(c.kind.is_expression() for c in member.get_children()):
            return False
    return True


def zero_value(cursor):
    """A value that is all zero bits or a type's defaults: 0, false, nullptr, {}, T{}, T()."""
    return default_value(cursor) or constant_value(cursor) == 0


def raw_memory(t):
    """A pointer or reference to untyped memory: void, char or unsigned char."""
    pointee = t.get_canonical().get_pointee()
    return pointee.kind in (TK.VOID, TK.CHAR_S, TK.CHAR_U, TK.UCHAR, TK.SCHAR)


def unit_args(entry, root):
    """The compile command of one unit, cut to what the parse needs."""
    argv = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = []
    skip = False
    source = os.path.join(entry["directory"], entry["file"])
    for arg in argv[1:]:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD") or arg.startswith(("-W", "-fsanitize", "-fno-sanitize", "-g", "-O",
                                                             "-ffunction-sections", "-fdata-sections")):
            continue
        if os.path.join(entry["directory"], arg) == source:
            continue
        out.append(arg)
    return source, out + ["-Wno-everything", "-working-directory", entry["directory"]]


def object_of(entry):
    argv = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    if "-o" in argv[:-1]:
        return argv[argv.index("-o") + 1]
    return entry.get("output")


def unit_sources(source):
    """The files a unity unit includes, or the unit itself."""
    if not source.endswith((".cxx", ".c")) or "/Unity/" not in source:
        return [source]
    sources = []
    with open(source, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("#include \"") and line.endswith("\""):
                sources.append(line[len("#include \""):-1])
    return sources


def header_dependencies(build):
    """object -> its headers, as ninja recorded them; None when the build left no record."""
    try:
        text = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True,
                              text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    deps = {}
    current = None
    for line in text.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":", 1)[0]
            deps[current] = set()
        elif line.strip() and current is not None:
            deps[current].add(os.path.realpath(os.path.join(build, line.strip())))
    return deps or None


def select_units(build, root, scope):
    """The units of the program that may use a checked member: those holding a file of the checked
    folders, or including one (when the build recorded the headers each unit includes)."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    deps = header_dependencies(build)

    def wanted(paths):
        return any(p.startswith(root + "/") and in_folders(p[len(root) + 1:], scope) for p in paths)
    units = []
    for entry in entries:
        source, args = unit_args(entry, root)
        program = [s for s in unit_sources(source)
                   if os.path.realpath(s).startswith(root + "/")
                   and not os.path.realpath(s)[len(root) + 1:].startswith(NOT_PROGRAM)]
        if not program:
            continue
        obj = object_of(entry)
        if deps is not None and obj in deps and not wanted(os.path.realpath(s) for s in program) \
                and not wanted(deps[obj]):
            continue
        units.append((source, args))
    return units


def walk_one(job):
    source, args, root, own, library = job
    load_libclang()
    walk = Walk(root, own, library)
    index = ci.Index.create()
    try:
        tu = index.parse(source, args=args)
    except ci.TranslationUnitLoadError as error:
        return {"errors": [f"{source}: cannot parse: {error}"]}
    errors = [f"{d.location.file}:{d.location.line}: {d.spelling}" for d in tu.diagnostics
              if d.severity >= ci.Diagnostic.Error]
    sys.setrecursionlimit(20000)
    walk.walk_unit(tu)
    return {"errors": errors[:5], "fields": walk.fields, "records": walk.records,
            "constants": walk.constants, "uses": list(walk.uses), "flows": list(walk.flows),
            "applies": list(walk.applies), "effects": list(walk.effects), "walked": list(walk.walked)}


def analyse(units, root, own, library, jobs):
    jobs_list = [(s, a, root, own, library) for s, a in units]
    if jobs > 1 and len(jobs_list) > 1:
        with multiprocessing.Pool(jobs) as pool:
            results = pool.map(walk_one, jobs_list, chunksize=1)
    else:
        results = [walk_one(j) for j in jobs_list]
    fields, records, constants, uses, errors = {}, {}, {}, set(), []
    flows, applies, effects, walked = set(), set(), set(), set()
    for r in results:
        errors += r["errors"]
        if "fields" not in r:
            continue
        fields.update(r["fields"])
        records.update(r["records"])
        constants.update(r["constants"])
        uses.update(tuple(u) for u in r["uses"])
        flows.update(tuple(f) for f in r["flows"])
        applies.update(tuple(a) for a in r["applies"])
        effects.update(tuple(e) for e in r["effects"])
        walked.update(r["walked"])
    uses = resolve(uses, flows, applies, effects, walked)
    return fields, records, constants, uses, errors


def resolve(uses, flows, applies, effects, walked):
    """The uses with the walk's deferred outcomes decided:
      - a member reached by its offset or as a member pointer is used as every place its value
        is applied to an object uses it, following the value through the holders it is stored
        in or handed to (a table's column, a parameter, a local pointer, a function's result);
        a member whose value is never applied is not used by it;
      - a method of the program called on a member reads it when the method's body (or a method
        it calls on its own object) reads the object's state, writes it when it writes that
        state, and only resets it when it only puts that state back to its start; a method whose
        body was not walked counts as before (written, and read where it may be)."""
    into = {}
    for source, target in flows:
        into.setdefault(source, set()).add(target)
    at = {}
    for holder, outcome, setup, path, line in applies:
        at.setdefault(holder, set()).add((outcome, setup, path, line))

    def outcomes(holder, seen):
        if holder in seen:
            return set()
        seen.add(holder)
        found = set()
        for outcome, setup, path, line in at.get(holder, ()):
            if outcome.startswith(VIA):
                found |= outcomes(outcome[len(VIA):], seen)
            else:
                found.add((outcome, setup, path, line))
        return found

    resolved = {u for u in uses if not u[1].startswith(CALL)}
    for source in {s for s, _ in flows if s.startswith(MEMBER)}:
        member = source[len(MEMBER):]
        reached, todo = set(), [source]
        while todo:
            holder = todo.pop()
            for target in into.get(holder, ()):
                if target not in reached:
                    reached.add(target)
                    todo.append(target)
        seen = set()
        for holder in sorted(reached):
            for outcome, setup, path, line in outcomes(holder, seen):
                if outcome.startswith(CALL):
                    outcome = outcome.rsplit("|", 1)[1]
                resolved.add((member, outcome, setup, False, path, line, member))

    done = {}
    by_method = {}
    for method, outcome, setup in effects:
        by_method.setdefault(method, set()).add((outcome, setup))

    def summary(method, stack=()):
        """What a walked method does to its own object: a set of read, write, reset."""
        if method in done:
            return done[method]
        if method in stack:
            return set()
        found = set()
        for outcome, setup in by_method.get(method, ()):
            found |= kinds(outcome, setup, stack + (method,))
        if not stack:
            done[method] = found
        return found

    def kinds(outcome, setup, stack=()):
        if outcome.startswith(CALL):
            callee, fallback = outcome[len(CALL):].rsplit("|", 1)
            return summary(callee, stack) if callee in walked else kinds(fallback, setup, stack)
        if outcome in READS:
            return {READ}
        if outcome == WRITE:
            return {CLEAR} if setup else {WRITE}
        if outcome in (RW, BOUND):
            return {READ, WRITE}
        return set()

    for usr, outcome, setup, whole, path, line, chain in uses:
        if not outcome.startswith(CALL):
            continue
        callee, fallback = outcome[len(CALL):].rsplit("|", 1)
        if callee not in walked:
            resolved.add((usr, fallback, setup, whole, path, line, chain))
            continue
        found = summary(callee)
        if READ in found:
            resolved.add((usr, READ, False, whole, path, line, chain))
        if WRITE in found or CLEAR in found:
            resolved.add((usr, WRITE, setup or WRITE not in found, whole, path, line, chain))
    return resolved


def within(record, records, fields, seen=None):
    """The members a state record holds, through its members and bases: those with a type of
    their own and those of record type alike."""
    seen = seen if seen is not None else set()
    if record in seen:
        return []
    seen.add(record)
    out = []
    for kind, usr in records.get(record, []):
        if kind == "record":
            out += within(usr, records, fields, seen)
        elif usr in fields:
            out.append(usr)
            inner = fields[usr]["record_type"]
            if inner:
                out += within(inner, records, fields, seen)
    return out


def related(a, b):
    """Two chains that may name the same place: one ends the other."""
    return a[-len(b):] == b if len(a) >= len(b) else b[-len(a):] == a


def in_view(fields, uses, own):
    """The members checked: every member of the own code's records, and every member of a
    library record one of whose members the own code names."""
    named = set()
    for usr, _, _, _, path, _, _ in uses:
        if in_folders(path, own):
            named.add(usr[len("record:"):] if usr.startswith("record:") else fields.get(usr, {}).get("record"))
    return {usr for usr, f in fields.items() if not f["library"] or f["record"] in named}


def unread(fields, records, uses, view):
    """{name: first write site, or None when nothing writes it} of the members no use reads.

    A member is read by a use of its value; a record member also when anything is read through it
    or it is handed whole to the program's own code (a reference, a non-const method); a
    reference member by any use but its initialiser; every member of a record read as bytes
    (memcpy from it, written out). A copy of a whole record reads none of its members: the copy's
    are seen where they are read."""
    read, written, whole_written = set(), {}, {}
    for usr, outcome, _, _, path, line, _ in uses:
        if usr.startswith("record:"):
            inside = within(usr[len("record:"):], records, fields)
            if outcome == RAW:
                read.update(inside)
            elif outcome not in READS:
                for member in inside:  # a whole write names the member only where nothing else does
                    whole_written[member] = min(whole_written.get(member, f"{path}:{line}"), f"{path}:{line}")
            continue
        field = fields.get(usr)
        if field is None:
            continue
        if outcome in READS + (RW,) or (outcome == BOUND and field["record_type"]) or \
                (field["reference"] and outcome != INIT):
            read.add(usr)
            if outcome == RAW and field["record_type"]:
                read.update(within(field["record_type"], records, fields))
        else:
            where = f"{path}:{line}"
            written[usr] = min(written.get(usr, where), where)
    result = {}
    for usr in sorted((u for u in view - read if not fields[u]["template"]), key=lambda u: fields[u]["name"]):
        result.setdefault(fields[usr]["name"], written.get(usr, whole_written.get(usr)))
    return result


def unwritten(fields, records, uses, view):
    """{name: (read site, setup write site or None)} of the members read and never written.

    A member of record type is one too: it is read when anything is read through it and written
    when anything is written through it. Each use carries the chain of members it was reached
    through; a chain read is written by a write whose chain may name the same place (one ends the
    other), or by a whole write of a record member on its way. So `a.items[i].id` read while only
    `b.items[i].id` is written is found, named by its chain, though `id` itself is written."""
    inside = {}

    def within_set(record):
        if record not in inside:
            inside[record] = set(within(record, records, fields))
        return inside[record]

    read, exact, prefix = {}, {}, {}  # target -> {chain: site}, {(chain, setup)}, {(chain, setup)}
    for usr, outcome, in_setup, whole, path, line, chain in sorted(uses):
        where = f"{path}:{line}"
        if usr.startswith("record:"):
            for target in within(usr[len("record:"):], records, fields):
                if outcome in READS:
                    read.setdefault(target, {}).setdefault((target,), where)
                else:
                    exact.setdefault(target, {}).setdefault(((target,), in_setup), where)
            continue
        if usr not in fields:
            continue
        chain = tuple(chain.split("/"))
        record = fields[usr]["record_type"]
        targets = [(usr, exact)] + ([(t, prefix) for t in within(record, records, fields)] if whole and record else [])
        for target, kind in targets:
            if outcome in READS:
                read.setdefault(target, {}).setdefault(chain if kind is exact else (target,), where)
            else:
                kind.setdefault(target, {}).setdefault((chain, in_setup), where)

    def writes(target, chain, setup):
        """Whether a write (setup: a reset) reaches the chain read, and where."""
        for (w, in_setup), where in sorted(exact.get(target, {}).items()):
            if in_setup == setup and related(chain, w):
                return where
        for (p, in_setup), where in sorted(prefix.get(target, {}).items()):
            if in_setup != setup:
                continue
            holder = p[-1]
            if holder in chain:
                k = len(chain) - 1 - chain[::-1].index(holder)
                if related(chain[:k + 1], p):
                    return where
            elif chain[0] in within_set(fields[holder]["record_type"]):
                return where
        return None

    def name(chain):
        return ".".join([fields[chain[0]]["name"]] + [fields[u]["name"].rsplit("::", 1)[-1] for u in chain[1:]])

    result = {}
    for target, chains in read.items():
        if target not in fields or target not in view:
            continue
        if not any(not s for _, s in exact.get(target, {})) and not any(not s for _, s in prefix.get(target, {})):
            setup = min([w for (_, s), w in exact.get(target, {}).items() if s] +
                         [w for (_, s), w in prefix.get(target, {}).items() if s], default=None)
            result[fields[target]["name"]] = (min(chains.values()), setup)
            continue
        for chain, where in sorted(chains.items(), key=lambda c: c[1]):
            if writes(target, chain, False) is None:
                result.setdefault(name(chain), (where, writes(target, chain, True)))
    return result


def snapshots(fields, records, uses, view):
    """{name: (read site, copy site, change site)} of the record members that are snapshots of
    another copy: written only by whole copies (never a member of it on its own, never handed to
    code that may change it), read, never read member by member, while the members of its type
    are changed through other copies. Such a copy is saved or shown as it was copied, whatever
    the rules change since."""
    by_member = {}
    for use in uses:
        by_member.setdefault(use[0], []).append(use)
    result = {}
    for usr, field in fields.items():
        record = field["record_type"]
        if not record or usr not in view or usr not in by_member:
            continue
        copies, reads, other = [], [], []
        snapshot = True
        for _, outcome, setup, whole, path, line, _ in by_member[usr]:
            if outcome in READS:
                reads.append(f"{path}:{line}")
            elif not setup:
                if outcome != WRITE or not whole:
                    snapshot = False  # changed on its own, or handed to code that may change it
                    break
                copies.append(f"{path}:{line}")
        if not snapshot or not copies or not reads:
            continue
        for member in set(within(record, records, fields)):
            for _, outcome, setup, _, path, line, chain in by_member.get(member, ()):
                on_it = usr in chain.split("/")
                if on_it and outcome in READS:
                    snapshot = False  # read member by member
                    break
                if not on_it and not setup and outcome not in READS:
                    other.append(f"{path}:{line}")
            if not snapshot:
                break
        if snapshot and other:
            result[field["name"]] = (min(reads), min(copies), min(other))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="build directory holding compile_commands.json")
    parser.add_argument("--list", required=True, help="members read and never written, with reasons")
    parser.add_argument("--unread-list", required=True, help="members written and never read, with reasons")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="source root (default: this script's)")
    parser.add_argument("--own", action="append", help="a folder or file of the program's own code, relative "
                        "to the root (repeatable; default: " + ", ".join(OWN) + ")")
    parser.add_argument("--library", action="append", help="a folder or file of a library the own code reads "
                        "(repeatable; default: " + ", ".join(LIBRARY) + ")")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1, help="units parsed at once")
    parser.add_argument("--update", action="store_true", help="rewrite both lists to the current sets")
    parser.add_argument("--why", action="append", default=[], help="print the uses of this member")
    parser.add_argument("--unit", help="walk only the units whose file name holds this text")
    parser.add_argument("--constants", action="store_true", help="also name the constant tables left out")
    args = parser.parse_args()

    root = os.path.realpath(args.root)
    own = args.own or OWN
    library = args.library or LIBRARY
    start = time.monotonic()
    try:
        units = select_units(os.path.realpath(args.build), root, own + library)
    except OSError as error:
        print(f"cannot read {args.build}/compile_commands.json: {error.strerror}", file=sys.stderr)
        return 2
    if args.unit:
        units = [u for u in units if args.unit in u[0] or any(args.unit in s for s in unit_sources(u[0]))]
    if not units:
        print(f"no unit of the program in {args.build}/compile_commands.json", file=sys.stderr)
        return 2
    fields, records, constants, uses, errors = analyse(units, root, own, library, max(1, args.jobs))
    if errors:
        for error in errors:
            print(f"parse error: {error}", file=sys.stderr)
        print("the walk did not see the whole program: fix the parse errors above", file=sys.stderr)
        return 2
    view = in_view(fields, uses, own)
    current = unwritten(fields, records, uses, view)
    copied = snapshots(fields, records, uses, view)
    for name, sites in copied.items():
        current.setdefault(name, sites)
    never_read = unread(fields, records, uses, view)
    for name in args.why:
        for usr, outcome, setup, whole, path, line, _ in sorted(uses, key=lambda u: (u[4], u[5])):
            member = fields.get(usr, {}).get("name", usr)
            if member == name or (usr.startswith("record:") and name.startswith(usr)):
                print(f"{name}: {outcome}{' in setup' if setup else ''}{' (whole)' if whole else ''} at {path}:{line}")
    seconds = time.monotonic() - start
    if args.constants:
        for name in sorted(set(constants.values())):
            print(f"constant: {name}")

    def unwritten_site(name):
        if len(current[name]) == 3:
            read_at, copy_at, change_at = current[name]
            return (f"read at {read_at}; only ever copied whole, at {copy_at}, while its members change "
                    f"through another copy, at {change_at}")
        read_at, reset_at = current[name]
        return f"read at {read_at}" + (f"; only ever reset, at {reset_at}" if reset_at else "")

    def unread_site(name):
        return f"written at {never_read[name]}" if never_read[name] else "never used"

    listed, problems = read_list(args.list, "member")
    listed_unread, unread_problems = read_list(args.unread_list, "member")
    if args.update:
        update_list(args.list, current, listed, "members read and never written",
                    lambda name: f" ({unwritten_site(name)})")
        update_list(args.unread_list, never_read, listed_unread, "members written and never read",
                    lambda name: f" ({unread_site(name)})")
        return 0

    failed = report_list(
        current, listed, problems,
        lambda name: f"read and never written, not listed: {name} ({unwritten_site(name)})",
        lambda name: f"listed as never written but written now (or no longer read, or gone): {name}")
    failed = report_list(
        never_read, listed_unread, unread_problems,
        lambda name: f"written and never read, not listed: {name} ({unread_site(name)})",
        lambda name: f"listed as never read but read now (or gone): {name}") or failed
    summary = (f"{len(units)} units, {len(view)} members, {len(set(constants.values()))} constants left out, "
               f"{seconds:.1f} s")
    if failed:
        print(f"fix the code or {args.list} and {args.unread_list} (scripts/unwritten.py --update rewrites them, "
              f"keeping the reasons); {summary}")
        return 1
    print(f"{len(current)} members read and never written, all listed in {args.list}; {len(never_read)} members "
          f"never read, all listed in {args.unread_list}; {summary}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
