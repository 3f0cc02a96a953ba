#!/usr/bin/python3
"""Finds the program's functions that can wait: those from which a call can reach one of the
page's waiting imports (the box's next input, a file of glyphs, a fetched picture), and writes
them as the list of functions Asyncify instruments, one a line, for emcc's -sASYNCIFY_ONLY=@.

It reads a link of the program that kept the functions' names, as binaryen prints it
(wasm-dis), and follows every call a function can make:
- a direct call, to its callee;
- a call of an invoke_ import (how a call inside a try, or one with destructors to run,
  leaves the program and comes back through the table) whose first argument is a constant,
  to the table's function there;
- an indirect call, or an invoke_ call through a pointer, to every function of its signature
  whose pointer the program can hold: its table index is written in the code other than as
  an invoke_'s constant, in a global's start value, or in the program's data (vtables,
  tables of handlers). A function whose pointer is only ever an invoke_'s constant is not
  reached through a pointer.

Usage: wait_set.py [--wasm-dis PATH] PROGRAM.wasm OUT.txt --wait IMPORT... [--paths PATHS.txt]
PATHS.txt gets, for every function of the set, the calls by which it reaches a wait."""

import argparse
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
CALL = re.compile(r"\(call " + NAME + r"(\s*\(i32\.const (-?\d+)\))?")
CALL_INDIRECT = re.compile(r"\(call_indirect (?:\$\S+ )?\(type " + NAME + r"\)")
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


def leb(data, at):
    """An unsigned LEB128 number at `at`: (value, where the next field starts)."""
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def data(wasm):
    """The program's data: (its bytes where they are in memory, every 32-bit word the data
    segments put at an address that is a multiple of 4, where the compiler puts a pointer,
    and every word of a segment whose place is not known until it is used)."""
    if wasm[:8] != b"\0asm\1\0\0\0":
        raise ValueError("not a WebAssembly module")
    memory = bytearray()
    words = set()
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
                    address, at = sleb(wasm, at + 1)
                    if wasm[at] != 0x0B:
                        raise ValueError("a data segment's address is not a constant")
                    at += 1
                length, at = leb(wasm, at)
                contents = wasm[at:at + length]
                at += length
                if address is not None:
                    memory.extend(bytes(max(0, address + length - len(memory))))
                    memory[address:address + length] = contents
                first = 0 if address is None else -address % 4
                step = 1 if address is None else 4
                for offset in range(first, length - 3, step):
                    words.add(struct.unpack_from("<I", contents, offset)[0])
        at = end
    return bytes(memory), words


def sleb(data, at):
    """A signed LEB128 number at `at`: (value, where the next field starts)."""
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            if byte & 0x40:
                value -= 1 << shift
            return value, at


TOKEN = re.compile(r"\(|\)|[^\s()]+")
OFFSET = re.compile(r"^offset=(\d+)$")
# Operators whose constant operands are numbers, not pointers to functions: arithmetic, bits,
# ordering, and the address of a load or a store (its first operand).
NUMERIC = re.compile(r"^i(?:32|64)\.(?:add|sub|mul|div_[su]|rem_[su]|and|or|xor|shl|shr_[su]|"
                     r"rotl|rotr|[lg][te]_[su])$")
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


def constant(node):
    if node.op == "i32.const":
        return int(node.words[1])
    return None


class Program:
    """The functions of a module (its text as binaryen prints it, and its data): their
    signatures, the table, which functions the program holds pointers to, and every call."""

    def __init__(self, text, memory=b"", words=()):
        self.types = {}       # type name -> signature
        self.signatures = {}  # function or import name -> signature
        self.params = {}      # function name -> its parameters' names
        self.imports = set()
        self.table = {}       # index -> function name
        self.bodies = {}      # function name -> its text
        self.memory = memory  # the data segments' bytes, where they are in memory
        held = set(words)     # the numbers the program may hold as a function's pointer
        numbers = set(words)  # every number the program writes, pointers to vtables among them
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
                self.params[current] = set(re.findall(r"\(param (\$\S+) ", match.group(2)))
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
            elif line.startswith(" (global "):
                values = [int(value) for value in CONSTANT.findall(line)]
                held.update(values)
                numbers.update(values)
        if current is not None:
            self.bodies[current] = "\n".join(lines)
        self.trees = {name: parse(body) for name, body in self.bodies.items()}
        for name, tree in self.trees.items():
            for node, parent, position in tree.walk():
                value = constant(node)
                if value is None:
                    continue
                numbers.add(value)
                if parent is None or NUMERIC.match(parent.op):
                    continue
                if MEMORY.match(parent.op) and position == 0:
                    continue
                if self.invoked(parent) and position == 0:
                    continue
                held.add(value)
        self.numbers = numbers
        self.by_signature = collections.defaultdict(set)
        for index, name in self.table.items():
            if index in held:
                self.by_signature[self.signatures[name]].add(name)
        self.slots = {}

    def invoked(self, node):
        """The invoke_ import a call node calls, or None."""
        if node.op != "call":
            return None
        target = unescape(node.words[1][1:])
        if target in self.imports and target.startswith("invoke_"):
            return target
        return None

    def word(self, address):
        if 0 <= address and address + 4 <= len(self.memory):
            return struct.unpack_from("<I", self.memory, address)[0]
        return None

    def slot(self, offset, wanted):
        """The functions of signature `wanted` that a vtable can hold at `offset`: those whose
        index is the word at `offset` past any number the program writes."""
        if (offset, wanted) not in self.slots:
            found = set()
            for number in self.numbers:
                index = self.word(number + offset)
                name = self.table.get(index)
                if name is not None and self.signatures[name] == wanted:
                    found.add(name)
            self.slots[(offset, wanted)] = found
        return self.slots[(offset, wanted)]

    def targets(self, pointer, wanted, values):
        """The functions of signature `wanted` a call through `pointer` can reach. A pointer
        read from a vtable (a load from what the object's first word points at) is one of
        the functions at that place in some vtable; any other, one of the functions of that
        signature the program holds a pointer to."""
        pointer = resolved(pointer, values)
        if pointer.op == "i32.load":
            vtable = resolved(pointer.kids[0], values)
            if vtable.op == "i32.load" and vtable.offset() == 0:
                return self.slot(pointer.offset(), wanted), "virtual"
        return self.by_signature[wanted], "indirect"

    def callees(self, function):
        """What `function` can call: {callee: how} (how: 'call', 'invoke', 'virtual',
        'indirect')."""
        found = {}
        tree = self.trees[function]
        values = assigned_once(tree, self.params[function])
        for node, _, _ in tree.walk():
            if node.op == "call":
                target = unescape(node.words[1][1:])
                found.setdefault(target, "call")
                if self.invoked(node):
                    params, results = self.signatures[target]
                    first = resolved(node.kids[0], values)
                    if constant(first) in self.table:
                        found.setdefault(self.table[constant(first)], "invoke")
                    else:
                        callees, how = self.targets(first, (params[1:], results), values)
                        for callee in callees:
                            found.setdefault(callee, how)
            elif node.op == "call_indirect":
                kind = next(kid.words[1] for kid in node.kids if kid.op == "type")
                callees, how = self.targets(node.kids[-1], self.types[kind[1:]], values)
                for callee in callees:
                    found.setdefault(callee, how)
        return found


def assigned_once(tree, params):
    """{local: its value} for the locals (not parameters) that are set exactly once."""
    sets = collections.defaultdict(list)
    for node, _, _ in tree.walk():
        if node.op in ("local.set", "local.tee"):
            sets[node.words[1]].append(node.kids[0])
    return {name: values[0] for name, values in sets.items()
            if len(values) == 1 and name not in params}


def resolved(node, values, depth=8):
    """The expression a local's value comes from, through locals that are set once."""
    while node.op == "local.get" and node.words[1] in values and depth > 0:
        node = values[node.words[1]]
        depth -= 1
    while node.op == "local.tee" and depth > 0:
        node = node.kids[0]
        depth -= 1
    return node


def waiting_functions(program, waits):
    """{function: (next call on the way to a wait, how)} for every function that can reach
    one of `waits`."""
    callers = collections.defaultdict(dict)
    for function in program.bodies:
        for callee, how in program.callees(function).items():
            callers[callee].setdefault(function, how)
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
