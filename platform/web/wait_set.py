#!/usr/bin/python3
"""Finds the program's functions that can wait: those from which a call can reach one of the
page's waiting imports (the box's next input, a file of glyphs, a fetched picture), and writes
them as the list of functions Asyncify instruments, one a line, for emcc's -sASYNCIFY_ONLY=@.

It reads a link of the program that kept the functions' names and instruments nothing, as
binaryen prints it (wasm-dis), with its data, and follows every call a function can make:
- a direct call, to its callee;
- a call of an invoke_ import (how a call inside a try, or one with destructors to run,
  leaves the program and comes back through the table), to the table's function at its first
  argument;
- a call through a pointer (call_indirect, or an invoke_ whose first argument is not a
  constant), to what the pointer can be. A pointer is followed through the locals that hold
  it (the values set that reach the call, along the body's blocks, loops and branches), the
  arguments a function is given when it is only ever called directly (not through the table,
  not from the page), and the words at fixed addresses (the data's word and what the program
  stores there, when no other store can reach it). One read from an object's vtable, through
  a word read from the object's start, is one of the functions the program's vtables hold at
  that place: this is taken on trust, as what the compiler makes of a virtual call. Any other
  pointer is any function of its signature whose index the program can hold: one written in
  its code other than as a number it computes with, compares or reads memory at, or a word of
  its data.

Usage: wait_set.py [--wasm-dis PATH] PROGRAM.wasm OUT.txt --wait IMPORT... [--paths PATHS.txt]
PATHS.txt gets, for every function of the set, the calls by which it reaches a wait."""

import argparse
import bisect
import collections
import re
import struct
import subprocess
import sys

ESCAPE = re.compile(r"\\([0-9a-fA-F]{2})")
NAME = r"\$([^\s()]+)"
HEADER = re.compile(r"^ \(func " + NAME + r"(.*)$")
IMPORT = re.compile(r"^ \(import \"[^\"]*\" \"[^\"]*\" \(func " + NAME + r"(.*)\)\)$")
TYPE = re.compile(r"^ \(type " + NAME + r" \(func(.*)\)\)$")
ELEM = re.compile(r"^ \(elem (?:\$\S+ )?(?:\(table \$\S+\) )?\(i32\.const (\d+)\)(?: func)?(.*)\)$")
EXPORT = re.compile(r"^ \(export \"[^\"]*\" \(func " + NAME + r"\)\)$")
CONSTANT = re.compile(r"\(i32\.const (-?\d+)\)")
PARAMS = re.compile(r"\(param((?: \$\S+)?(?: (?:[if](?:32|64)|v128|funcref|externref))+)\)")
RESULTS = re.compile(r"\(result((?: (?:[if](?:32|64)|v128|funcref|externref))+)\)")


def unescape(name):
    return ESCAPE.sub(lambda match: chr(int(match.group(1), 16)), name)


def signature(text):
    """(params, results) of a function's header or a type's definition."""
    params = []
    for group in PARAMS.findall(text):
        params += [word for word in group.split() if not word.startswith("$")]
    results = []
    for group in RESULTS.findall(text):
        results += group.split()
    return tuple(params), tuple(results)


def leb(data, at, signed=False):
    """An LEB128 number at `at`, unsigned or signed: (value, where the next field starts)."""
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            if signed and byte & 0x40:
                value -= 1 << shift
            return value, at


def data(wasm):
    """The program's data: (its bytes where they are in memory, every 32-bit word the data
    segments put at an address that is a multiple of 4, where the compiler puts a pointer,
    and every word of a segment whose place is not known until it is used, and where each
    segment is: [(address, length)])."""
    if wasm[:8] != b"\0asm\1\0\0\0":
        raise ValueError("not a WebAssembly module")
    memory = bytearray()
    words = set()
    segments = []
    at = 8
    while at < len(wasm):
        section = wasm[at]
        size, at = leb(wasm, at + 1)
        end = at + size
        if section == 11:
            count, at = leb(wasm, at)
            for _ in range(count):
                flags, at = leb(wasm, at)
                address = None
                if flags == 2:
                    _, at = leb(wasm, at)  # the memory
                if flags in (0, 2):
                    if wasm[at] != 0x41:
                        raise ValueError("a data segment's address is not a constant")
                    address, at = leb(wasm, at + 1, signed=True)
                    if wasm[at] != 0x0B:
                        raise ValueError("a data segment's address is not a constant")
                    at += 1
                length, at = leb(wasm, at)
                contents = wasm[at:at + length]
                at += length
                if address is not None:
                    segments.append((address, length))
                    memory.extend(bytes(max(0, address + length - len(memory))))
                    memory[address:address + length] = contents
                first = 0 if address is None else -address % 4
                step = 1 if address is None else 4
                for offset in range(first, length - 3, step):
                    words.add(struct.unpack_from("<I", contents, offset)[0])
        at = end
    return bytes(memory), words, segments


TOKEN = re.compile(r"\(|\)|[^\s()]+")
OFFSET = re.compile(r"^offset=(\d+)$")
# Operators whose constant operands are numbers, not pointers to functions: arithmetic, bits,
# ordering, and the address of a load or a store (its first operand).
NUMERIC = re.compile(r"^i(?:32|64)\.(?:add|sub|mul|div_[su]|rem_[su]|and|or|xor|shl|shr_[su]|"
                     r"rotl|rotr|[lg][te]_[su]|eqz?|ne)$")
STORE = re.compile(r"^[if](32|64)\.store(8|16|32)?$")
COMPARISON = re.compile(r"^i(?:32|64)\.(?:eqz?|ne|[lg][te]_[su])$")
MEMORY = re.compile(r"^[if](?:32|64)\.(?:load|store)")


class Node:
    """One parenthesised expression of a function's body: its words and the expressions in it."""

    __slots__ = ("words", "kids")

    def __init__(self):
        self.words, self.kids = [], []

    @property
    def op(self):
        return self.words[0] if self.words else ""

    def offset(self):
        for word in self.words[1:]:
            if match := OFFSET.match(word):
                return int(match.group(1))
        return 0

    def walk(self):
        stack = [(self, None, 0)]
        while stack:
            node, parent, position = stack.pop()
            yield node, parent, position
            stack.extend((kid, node, at) for at, kid in enumerate(node.kids))


def parse(body):
    """The expressions of a function's body, as Nodes under one root."""
    root = Node()
    stack = [root]
    for token in TOKEN.findall(body):
        if token == "(":
            node = Node()
            stack[-1].kids.append(node)
            stack.append(node)
        elif token == ")":
            stack.pop()
        else:
            stack[-1].words.append(token)
    return root


def is_condition(parent, node):
    """Whether `node` is the condition of an if, a br_if, a br_table's index or a select's
    choice."""
    kids = [kid for kid in parent.kids if kid.op not in ANNOTATIONS]
    if parent.op == "if":
        return bool(kids) and kids[0] is node
    if parent.op in ("br_if", "br_table", "select"):
        return bool(kids) and kids[-1] is node
    return False


def constant(node):
    if node.op == "i32.const":
        return int(node.words[1])
    return None


class Program:
    """The functions of a module (its text as binaryen prints it, and its data): their
    signatures, the table, which functions the program holds pointers to, and every call."""

    def __init__(self, text, memory=b"", words=(), segments=()):
        self.types = {}       # type name -> signature
        self.signatures = {}  # function or import name -> signature
        self.params = {}      # function name -> its parameters' names
        self.imports = set()
        self.exported = set()
        self.table = {}       # index -> function name
        self.bodies = {}      # function name -> its text
        self.memory = memory  # the data segments' bytes, where they are in memory
        self.segments = list(segments)
        held = set(words)  # the numbers the program may hold as a function's pointer
        current, lines = None, []
        for line in text.splitlines():
            if line.startswith(" (") or line == ")":
                if current is not None:
                    self.bodies[current] = "\n".join(lines)
                    current, lines = None, []
            match = HEADER.match(line)
            if match:
                current = unescape(match.group(1))
                self.signatures[current] = signature(match.group(2))
                self.params[current] = re.findall(r"\(param (\$\S+) ", match.group(2))
                continue
            if current is not None:
                lines.append(line)
                continue
            if match := IMPORT.match(line):
                name = unescape(match.group(1))
                self.imports.add(name)
                self.signatures[name] = signature(match.group(2))
            elif match := TYPE.match(line):
                self.types[match.group(1)] = signature(match.group(2))
            elif match := ELEM.match(line):
                offset = int(match.group(1))
                for index, name in enumerate(re.findall(NAME, match.group(2))):
                    self.table[offset + index] = unescape(name)
            elif match := EXPORT.match(line):
                self.exported.add(unescape(match.group(1)))
            elif line.startswith(" (global "):
                held.update(int(value) for value in CONSTANT.findall(line))
        if current is not None:
            self.bodies[current] = "\n".join(lines)
        self.trees = {name: parse(body) for name, body in self.bodies.items()}
        addresses = set(words)  # the numbers the program may hold as an address
        for name, tree in self.trees.items():
            for node, parent, position in tree.walk():
                value = constant(node)
                if value is None:
                    continue
                if parent is not None and not (MEMORY.match(parent.op) and position == 0) \
                        and not COMPARISON.match(parent.op) and not is_condition(parent, node) \
                        and not (self.invoked(parent) and position == 0):
                    addresses.add(value)
                if parent is None or NUMERIC.match(parent.op):
                    continue
                if MEMORY.match(parent.op) and position == 0:
                    continue
                if is_condition(parent, node):
                    continue
                if self.invoked(parent) and position == 0:
                    continue
                held.add(value)
        self.held = held
        self.addresses = sorted(addresses)
        self.stores = collections.defaultdict(list)  # constant address -> [(function, value)]
        self.overwritten = set()  # words partly written by other stores at constant addresses
        for name, tree in self.trees.items():
            for node, _, _ in tree.walk():
                store = STORE.match(node.op)
                if not store or len(node.kids) != 2 or constant(node.kids[0]) is None:
                    continue
                address = constant(node.kids[0]) + node.offset()
                if node.op == "i32.store":
                    self.stores[address].append((name, node.kids[1]))
                    continue
                size = int(store.group(2) or store.group(1)) // 8
                for word in range(address - 3, address + size):
                    self.overwritten.add(word)
        self.overwritten.update(address + shift for address in self.stores
                                for shift in (-3, -2, -1, 1, 2, 3))
        self.by_signature = collections.defaultdict(set)
        for index, name in self.table.items():
            if index in held:
                self.by_signature[self.signatures[name]].add(name)
        self.slots = {}
        self.pointers = Pointers(self)

    def invoked(self, node):
        """The invoke_ import a call node calls, or None."""
        if node.op != "call":
            return None
        target = unescape(node.words[1][1:])
        if target in self.imports and target.startswith("invoke_"):
            return target
        return None

    def word(self, address):
        """The word the data puts at `address` (memory that no segment fills is zero)."""
        if address < 0:
            return None
        return int.from_bytes(self.memory[address:address + 4].ljust(4, b"\0"), "little")

    def region(self, address):
        """Where the data segment that holds `address` starts; past the last segment, or
        between two, where the one before it ends."""
        start = 0
        for first, length in self.segments:
            if first <= address < first + length:
                return first
            if first + length <= address:
                start = max(start, first + length)
        return start

    def slot(self, offset):
        """The table's indices that a vtable can hold at `offset`: the words at `offset` past
        any number the program may hold as a value (a vtable's address is written into the
        objects of its class)."""
        if offset not in self.slots:
            found = set()
            for number in self.held:
                index = self.word(number + offset)
                if index in self.table:
                    found.add(index)
            self.slots[offset] = frozenset(found)
        return self.slots[offset]

    def targets(self, function, pointer, wanted):
        """The functions of signature `wanted` that a call through `pointer` in `function`
        can reach, and how: 'virtual' or 'pointer' when the pointer's values are known (read
        from a vtable, or constants that reach it through locals and parameters), else
        'indirect': every function of that signature the program holds a pointer to."""
        indices, how = self.pointers.values(function, pointer)
        if indices is None:
            return self.by_signature[wanted], "indirect"
        return {self.table[index] for index in indices
                if index in self.table and self.signatures[self.table[index]] == wanted}, how

    def callees(self, function):
        """What `function` can call: {callee: how} (how: 'call', 'invoke', 'virtual',
        'pointer', 'indirect')."""
        found = {}
        for node, _, _ in self.trees[function].walk():
            if node.op == "call":
                target = unescape(node.words[1][1:])
                found.setdefault(target, "call")
                if self.invoked(node):
                    params, results = self.signatures[target]
                    if constant(node.kids[0]) in self.table:
                        found.setdefault(self.table[constant(node.kids[0])], "invoke")
                    else:
                        callees, how = self.targets(function, node.kids[0],
                                                    (params[1:], results))
                        for callee in callees:
                            found.setdefault(callee, how)
            elif node.op == "call_indirect":
                kind = next(kid.words[1] for kid in node.kids if kid.op == "type")
                callees, how = self.targets(function, node.kids[-1], self.types[kind[1:]])
                for callee in callees:
                    found.setdefault(callee, how)
        return found


# What a value read from memory can be, where the analysis cannot follow it:
# ("word", N, callable): N past a word read at the start of an object (its vtable's address,
# perhaps); one read at the start of such a word is not taken as a function when called,
# being the first slot of a vtable then.
# ("slot", N): the word N bytes past such a word: called, one of the functions that vtables
# hold N bytes past their address. (A call through a pointer read from an object's vtable,
# an object's first word, is the one thing taken on trust: it is a virtual call.)
WORD = ("word", 0, True)
UNKNOWN = None
# The program keeps nothing below this address (its static data starts there), so a
# function's index, a small number, is never read through.
LOW_MEMORY = 1024
ANNOTATIONS = ("result", "type", "param", "local")


def reaching(tree, params):
    """{id of a local.get: the definitions of its local that can reach it}, each a local.set
    or local.tee node, ("param", name), or "zero" (a local that was never set), following
    the body's blocks, loops, ifs and branches."""
    uses = {}
    targets = {}  # label -> the states that branch to it

    def join(first, second):
        if first is None:
            return second
        if second is None:
            return first
        joined = dict(first)
        for local, definitions in second.items():
            joined[local] = joined.get(local, frozenset(("zero",))) | definitions
        for local in first.keys() - second.keys():
            joined[local] = first[local] | {"zero"}
        return joined

    def branch(label, state):
        if state is not None and label in targets:
            targets[label] = join(targets[label], state)

    def run(node, state):
        if state is None:
            return None
        op = node.op
        kids = [kid for kid in node.kids if kid.op not in ANNOTATIONS]
        label = node.words[1] if len(node.words) > 1 and node.words[1].startswith("$") else None
        if op == "block":
            saved = targets.get(label)
            targets[label] = None
            state = sequence(kids, state)
            state = join(state, targets[label])
            targets[label] = saved
            return state
        if op == "loop":
            saved = targets.get(label)
            entry = state
            while True:
                targets[label] = None
                out = sequence(kids, entry)
                again = join(entry, targets[label])
                if again == entry:
                    break
                entry = again
            targets[label] = saved
            return out
        if op == "if":
            state = run(kids[0], state)
            then = run(kids[1], state) if len(kids) > 1 else state
            otherwise = run(kids[2], state) if len(kids) > 2 else state
            return join(then, otherwise)
        if op in ("local.set", "local.tee"):
            state = sequence(kids, state)
            if state is None:
                return None
            state = dict(state)
            state[node.words[1]] = frozenset((node,))
            return state
        if op == "local.get":
            name = node.words[1]
            uses[id(node)] = state.get(name, frozenset(
                (("param", name),) if name in params else ("zero",)))
            return state
        state = sequence(kids, state)
        if op == "br":
            branch(label, state)
            return None
        if op == "br_if":
            branch(label, state)
            return state
        if op == "br_table":
            for word in node.words[1:]:
                branch(word, state)
            return None
        if op in ("return", "unreachable"):
            return None
        return state

    def sequence(kids, state):
        for kid in kids:
            state = run(kid, state)
            if state is None:
                return None
        return state

    sequence(tree.kids, {})
    return uses


def arithmetic(op, one, other):
    """One value of an addition, a shift or a product of two values: a word read from an
    object's start moves by the number added to it; anything else read from memory is
    UNKNOWN once it is computed with."""
    if isinstance(one, tuple) or isinstance(other, tuple):
        if op != "i32.add" or (isinstance(one, tuple) and isinstance(other, tuple)):
            return UNKNOWN
        word, number = (one, other) if isinstance(one, tuple) else (other, one)
        if word[0] != "word":
            return UNKNOWN
        return ("word", word[1] + number, word[2])
    if op == "i32.add":
        return (one + other) & 0xFFFFFFFF
    if op == "i32.shl":
        return (one << (other & 31)) & 0xFFFFFFFF
    return (one * other) & 0xFFFFFFFF


class Pointers:
    """What a function pointer can be, followed through the program's locals (the values
    set that reach each use) and its functions' parameters (for a function only ever called
    directly, not from the table nor from the page, every argument its callers pass). A
    value is a set of numbers and of words read from memory (WORD), or UNKNOWN."""

    def __init__(self, program):
        self.program = program
        sys.setrecursionlimit(max(sys.getrecursionlimit(), 20000))
        callers = collections.defaultdict(list)  # function -> [(caller, call node)]
        self.sources = {}  # a definition -> [(function, value node)]
        self.uses = {}
        for name, tree in program.trees.items():
            self.uses.update(reaching(tree, set(program.params[name])))
            for node, _, _ in tree.walk():
                if node.op in ("local.set", "local.tee"):
                    self.sources[id(node)] = [(name, node.kids[0])]
                elif node.op == "call":
                    callers[unescape(node.words[1][1:])].append((name, node))
        opened = set(program.table.values()) | program.exported
        self.current = {}
        for name, params in program.params.items():
            for at, param in enumerate(params):
                key = ("param", name, param)
                if name in opened or any(at >= len(call.kids) for _, call in callers[name]):
                    self.current[key] = UNKNOWN
                else:
                    self.sources[key] = [(caller, call.kids[at]) for caller, call in callers[name]]
        self.pending = False
        # The words read at constant addresses are variables too.
        for tree in program.trees.values():
            for node, _, _ in tree.walk():
                if node.op == "i32.load" and node.kids and constant(node.kids[0]) is not None:
                    self.variable(constant(node.kids[0]) + node.offset())
        self.solve()

    def solve(self):
        """Every definition's values, to a fixed point: each grows, or becomes UNKNOWN,
        until none changes."""
        current = self.current
        changed = True
        while changed:
            changed = False
            self.pending = False
            for key, sources in list(self.sources.items()):
                if key in current and current[key] is UNKNOWN:
                    continue
                value = set(current.get(key, ()))
                for function, node in sources:
                    found = self.evaluate(function, node)
                    if found is UNKNOWN:
                        value = UNKNOWN
                        break
                    value |= found
                if key not in current or value != current[key]:
                    current[key] = value
                    changed = True
            changed = changed or self.pending

    def variable(self, address):
        """The values of the word at a constant address: the data's word there and what the
        program stores there by that address; UNKNOWN where another store at a constant
        address writes part of it, or where the program may hold an address below it in the
        same data segment (of it, or of an object it may be in: an object lies in one
        segment) other than to read or write there at once, through which any store could
        write it."""
        key = ("memory", address)
        if key not in self.sources:
            start = self.program.region(address)
            at = bisect.bisect_left(self.program.addresses, start)
            if (at < len(self.program.addresses) and self.program.addresses[at] <= address) \
                    or address in self.program.overwritten:
                self.current[key] = UNKNOWN
                self.sources[key] = []
            else:
                self.current.setdefault(key, {self.program.word(address) or 0})
                self.sources[key] = list(self.program.stores.get(address, []))
                self.pending = True
        return self.current.get(key, set())

    def definition(self, function, definition):
        if definition == "zero":
            return {0}
        if isinstance(definition, tuple):
            return self.current.get(("param", function, definition[1]), set())
        return self.current.get(id(definition), set())

    def evaluate(self, function, node):
        """An expression's values with what is known so far: a set, or UNKNOWN."""
        while node.op == "local.tee":
            node = node.kids[0]
        if node.op == "i32.const":
            return {int(node.words[1])}
        if node.op == "local.get":
            found = set()
            for definition in self.uses.get(id(node), ()):
                value = self.definition(function, definition)
                if value is UNKNOWN:
                    return UNKNOWN
                found |= value
            return found
        kids = [kid for kid in node.kids if kid.op not in ANNOTATIONS]
        if node.op == "select" and len(kids) == 3:
            first = self.evaluate(function, kids[0])
            second = self.evaluate(function, kids[1])
            if first is UNKNOWN or second is UNKNOWN:
                return UNKNOWN
            return first | second
        if node.op == "i32.load" and kids:
            address = constant(kids[0])
            if address is not None:
                return self.variable(address + node.offset())
            base = self.evaluate(function, kids[0])
            offset = node.offset()
            if base is UNKNOWN:
                return {WORD} if offset == 0 else UNKNOWN
            found = set()
            for value in base:
                if isinstance(value, int):
                    if value + offset >= LOW_MEMORY:
                        memory = self.variable(value + offset)
                        if memory is UNKNOWN:
                            return UNKNOWN
                        found |= memory
                elif value[0] == "word":
                    # Past a word read from an object's start: a vtable's slot; read at its
                    # start, also the first word of another object.
                    found.add(("slot", value[1] + offset))
                    if value[1] + offset == 0:
                        found.add(("word", 0, False))
                elif value[1] != 0:
                    # Read through what a slot that is not a vtable's first holds: that was
                    # an object's field, not a vtable.
                    if offset != 0:
                        return UNKNOWN
                    found.add(WORD)
            return found
        if node.op in ("i32.add", "i32.shl", "i32.mul") and len(kids) == 2:
            first = self.evaluate(function, kids[0])
            second = self.evaluate(function, kids[1])
            if first is UNKNOWN or second is UNKNOWN:
                return UNKNOWN
            found = set()
            for one in first:
                for other in second:
                    value = arithmetic(node.op, one, other)
                    if value is UNKNOWN:
                        return UNKNOWN
                    found.add(value)
            return found if len(found) <= 256 else UNKNOWN
        return UNKNOWN

    def values(self, function, node):
        """The table indices a call's pointer in `function` can be: (indices, how), or
        (UNKNOWN, 'indirect')."""
        found = self.evaluate(function, node)
        if found is UNKNOWN or any(value[0] == "word" and value[2] for value in found
                                   if isinstance(value, tuple)):
            return UNKNOWN, "indirect"
        indices = set()
        for value in found:
            if isinstance(value, int):
                indices.add(value)
            elif value[0] == "slot":
                indices |= self.program.slot(value[1])
        while node.op == "local.tee":
            node = node.kids[0]
        return indices, "virtual" if node.op == "i32.load" else "pointer"


def waiting_functions(program, waits):
    """{function: (next call on the way to a wait, how)} for every function that can reach
    one of `waits`."""
    callers = collections.defaultdict(dict)
    for function in program.bodies:
        for callee, how in program.callees(function).items():
            callers[callee].setdefault(function, how)
            # The page's invoke_X calls the function back through dynCall_X: a wait beneath
            # an invoked function passes through it, whatever its own pointer resolves to.
            if how == "invoke":
                for node, _, _ in program.trees[function].walk():
                    name = program.invoked(node)
                    if name and constant(node.kids[0]) in program.table \
                            and program.table[constant(node.kids[0])] == callee:
                        dyncall = "dynCall_" + name[len("invoke_"):]
                        if dyncall in program.bodies:
                            callers[callee].setdefault(dyncall, "invoke")
    reached = {}
    queue = collections.deque(waits)
    while queue:
        callee = queue.popleft()
        for caller, how in sorted(callers[callee].items()):
            if caller not in reached:
                reached[caller] = (callee, how)
                queue.append(caller)
    return reached


OPENERS, CLOSERS = "(<[{", ")>]}"


def pattern(name):
    """The name as emcc and binaryen read a list. emcc turns '.' into ' ', '#' into '&' and
    '?' into ','; binaryen splits the list at the commas outside brackets, counting '<' and
    '>' as brackets too (which operator< and operator-> do not pair up), and takes '*' for
    any characters. A name that would not come through whole ends in '*' where it would
    break: that matches the name and perhaps a few more, never fewer."""
    depth, unclosed = 0, []
    for at, char in enumerate(name):
        if char in ".#?" or (char == "," and depth <= 0):
            return name[:at] + "*"
        if char in OPENERS:
            depth += 1
            unclosed.append(at)
        elif char in CLOSERS:
            depth -= 1
            if depth < 0:
                return name[:at] + "*"
            unclosed.pop()
    return name if depth == 0 else name[:unclosed[0]] + "*"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--wasm-dis", default="wasm-dis")
    parser.add_argument("program")
    parser.add_argument("out")
    parser.add_argument("--wait", nargs="+", required=True)
    parser.add_argument("--paths")
    arguments = parser.parse_args()
    with open(arguments.program, "rb") as source:
        wasm = source.read()
    text = subprocess.run([arguments.wasm_dis, arguments.program], check=True,
                          capture_output=True, text=True).stdout
    program = Program(text, *data(wasm))
    missing = [name for name in arguments.wait if name not in program.imports]
    if missing:
        sys.exit(f"wait_set: the program imports no {', '.join(missing)}")
    reached = waiting_functions(program, arguments.wait)
    with open(arguments.out, "w", encoding="utf-8") as out:
        out.writelines(line + "\n" for line in sorted({pattern(name) for name in reached}))
    if arguments.paths:
        with open(arguments.paths, "w", encoding="utf-8") as out:
            for name in sorted(reached):
                chain, step = [name], name
                while step in reached:
                    step, how = reached[step]
                    chain.append(f"-{how}-> {step}")
                out.write(" ".join(chain) + "\n")


if __name__ == "__main__":
    main()
