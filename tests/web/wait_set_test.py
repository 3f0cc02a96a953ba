"""The finder of the page's functions that can wait (platform/web/wait_set.py), on a small
module in binaryen's text: which calls it follows to a wait, and how the names come through
emcc's and binaryen's reading of the list."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "platform", "web"))
import wait_set  # noqa: E402

# $f_vi_held's index (2) is stored in memory, so a pointer can reach it; $only_invoked (3) is
# only ever an invoke_'s constant; $in_vtable (4) sits at offset 8 of the vtable at 16 (the
# data's word there is 4); $other_slot (5) at offset 12 of it.
MODULE = r"""(module
 (type $i32_=>_none (func (param i32)))
 (type $i32_i32_=>_none (func (param i32 i32)))
 (import "a" "a" (func $wait (param i32)))
 (import "a" "b" (func $invoke_vi (param i32 i32)))
 (import "a" "c" (func $never (param i32)))
 (table $0 7 7 funcref)
 (elem (i32.const 1) $direct_caller $f_vi_held $only_invoked $in_vtable $other_slot $never_waits)
 (export "s" (func $step\28int\2c\20int\29))
 (export "a" (func $holds))
 (export "b" (func $through_pointer))
 (export "c" (func $invokes_constant))
 (export "d" (func $invokes_pointer))
 (export "e" (func $virtual_slot_12))
 (export "f" (func $offsets_only))
 (export "g" (func $passes_never))
 (export "h" (func $reused))
 (export "i" (func $looped))
 (export "j" (func $handler))
 (export "k" (func $stored_handler))
 (export "l" (func $field_chain))
 (func $direct_caller (param $0 i32)
  (call $wait
   (local.get $0)
  )
 )
 (func $f_vi_held (param $0 i32)
  (call $direct_caller
   (local.get $0)
  )
 )
 (func $only_invoked (param $0 i32)
  (call $wait
   (i32.const 0)
  )
 )
 (func $in_vtable (param $0 i32) (param $1 i32)
  (call $wait
   (local.get $1)
  )
 )
 (func $other_slot (param $0 i32) (param $1 i32)
  (call $never
   (local.get $1)
  )
 )
 (func $holds (param $0 i32)
  (i32.store
   (local.get $0)
   (i32.const 2)
  )
  (i32.store
   (i32.const 3)
   (local.get $0)
  )
 )
 (func $through_pointer (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (i32.load offset=4
    (local.get $0)
   )
  )
 )
 (func $invokes_constant (param $0 i32)
  (call $invoke_vi
   (i32.const 3)
   (local.get $0)
  )
 )
 (func $invokes_pointer (param $0 i32)
  (call $invoke_vi
   (i32.load
    (local.get $0)
   )
   (local.get $0)
  )
 )
 (func $virtual_slot_8 (param $0 i32)
  (local $1 i32)
  (local.set $1
   (i32.load offset=8
    (i32.load
     (local.get $0)
    )
   )
  )
  (call_indirect (type $i32_i32_=>_none)
   (local.get $0)
   (i32.const 7)
   (local.get $1)
  )
 )
 (func $virtual_slot_12 (param $0 i32)
  (call_indirect (type $i32_i32_=>_none)
   (local.get $0)
   (i32.const 7)
   (i32.load offset=12
    (i32.load
     (local.get $0)
    )
   )
  )
 )
 (func $offsets_only (param $0 i32)
  (drop
   (i32.add
    (local.get $0)
    (i32.const 5)
   )
  )
  (call $never
   (i32.const 0)
  )
 )
 (func $never_waits (param $0 i32)
  (call $never
   (local.get $0)
  )
 )
 (func $runs (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (i32.const 0)
   (local.get $0)
  )
 )
 (func $passes_never
  (call $runs
   (i32.const 6)
  )
 )
 (func $reused
  (local $1 i32)
  (local.set $1
   (i32.const 6)
  )
  (call_indirect (type $i32_=>_none)
   (i32.const 0)
   (local.get $1)
  )
  (local.set $1
   (i32.const 2)
  )
  (drop
   (local.get $1)
  )
 )
 (func $looped
  (local $1 i32)
  (local.set $1
   (i32.const 6)
  )
  (loop $label$1
   (call_indirect (type $i32_=>_none)
    (i32.const 0)
    (local.get $1)
   )
   (local.set $1
    (i32.const 2)
   )
   (br_if $label$1
    (i32.const 1)
   )
  )
 )
 (func $handler
  (call_indirect (type $i32_=>_none)
   (i32.const 0)
   (i32.load
    (i32.const 40)
   )
  )
 )
 (func $stored_handler
  (i32.store
   (i32.const 44)
   (i32.const 2)
  )
  (call_indirect (type $i32_=>_none)
   (i32.const 0)
   (i32.load
    (i32.const 44)
   )
  )
 )
 (func $field_chain (param $0 i32)
  (local $1 i32)
  (local.set $1
   (i32.add
    (i32.load offset=8
     (i32.load
      (local.get $0)
     )
    )
    (i32.const 32)
   )
  )
  (call_indirect (type $i32_=>_none)
   (i32.const 0)
   (i32.load offset=16
    (local.get $1)
   )
  )
 )
 (func $step\28int\2c\20int\29 (param $0 i32)
  (call $virtual_slot_8
   (local.get $0)
  )
 )
)
"""
# The vtable at 16: offset-to-top, type, then slots 8 and 12 hold functions 4 and 5. The
# program holds 16 as a number (a constructor writes it into its objects). A handler at 40,
# $never_waits (6) as the data puts it there, and one at 44 that the program sets.
MEMORY = bytes(16) + (0).to_bytes(4, "little") * 2 + (4).to_bytes(4, "little") + \
    (5).to_bytes(4, "little") + bytes(8) + (6).to_bytes(4, "little") + bytes(4)
SEGMENTS = [(16, 16), (40, 8)]


class WaitSet(unittest.TestCase):
    def test_the_functions_that_reach_a_wait_and_only_those(self):
        program = wait_set.Program(MODULE, MEMORY, words={16}, segments=SEGMENTS)
        reached = wait_set.waiting_functions(program, ["wait"])
        self.assertEqual(set(reached), {
            "direct_caller", "f_vi_held", "only_invoked", "in_vtable",
            "through_pointer",      # may call $f_vi_held, whose pointer the program holds
            "invokes_constant",     # calls $only_invoked through invoke_vi's constant
            "invokes_pointer",      # through a pointer: $f_vi_held again
            "virtual_slot_8",       # slot 8 of the vtable holds $in_vtable
            "looped",               # the pointer set after the call comes round again
            "stored_handler",       # the program sets the handler to $f_vi_held
            "field_chain",          # a field of what a field points at: any held pointer
            "step(int, int)",
        })
        # Slot 12 holds only $other_slot, which never waits; a pointer of type vi never
        # reaches $only_invoked, whose index the program never holds; $runs is only given
        # $never_waits, $reused calls before it sets $f_vi_held, and $handler's word is
        # $never_waits.
        for function in ("virtual_slot_12", "runs", "passes_never", "reused", "handler"):
            self.assertNotIn(function, reached)
        self.assertNotIn("only_invoked",
                         program.callees("through_pointer"))
        self.assertEqual(reached["invokes_constant"], ("only_invoked", "invoke"))
        self.assertEqual(reached["virtual_slot_8"], ("in_vtable", "pointer"))

    def test_a_word_at_a_fixed_address_is_unknown_once_anything_else_may_write_it(self):
        # $handler reads the word at 40; a wider store there, or an address at or below it in
        # its segment that the program passes on, lets $f_vi_held's pointer be there too.
        writers = {
            "a wider store": "(i64.store (i32.const 40) (i64.const 0))",
            "a store beside it": "(i32.store (i32.const 42) (i32.const 0))",
            "its address passed on": "(call $never (i32.const 40))",
        }
        for what, writer in writers.items():
            with self.subTest(what=what):
                module = MODULE.rstrip().removesuffix(")") + \
                    f" (func $writes\n  {writer}\n )\n)\n"
                program = wait_set.Program(module, MEMORY, words={16}, segments=SEGMENTS)
                self.assertIn("handler", wait_set.waiting_functions(program, ["wait"]))

    def test_a_pointer_written_only_in_arithmetic_or_as_an_address_is_not_held(self):
        # 5 is written only as an addend and 3 as a store's address (besides invoke_vi's
        # constant): neither is held; 2 is written as a stored value and 6 passed as an
        # argument, so they are.
        program = wait_set.Program(MODULE, MEMORY, words=set(), segments=SEGMENTS)
        held = {name for names in program.by_signature.values() for name in names}
        self.assertEqual(held, {"f_vi_held", "never_waits"})

    def test_names_come_through_emcc_and_binaryen_whole_or_end_in_a_star(self):
        cases = [
            ("game::Form1::turn(int, int)", "game::Form1::turn(int, int)"),
            ("std::vector<int, std::allocator<int> >::push_back(int const&)",
             "std::vector<int, std::allocator<int> >::push_back(int const&)"),
            ("platform::Box::~Box().1", "platform::Box::~Box()*"),
            ("std::unique_ptr<A>::operator->() const", "std::unique_ptr<A>::operator-*"),
            ("bool std::operator<<char>(int, int)", "bool std::operator*"),
            ("a?b", "a*"),
        ]
        for name, expected in cases:
            with self.subTest(name=name):
                pattern = wait_set.pattern(name)
                self.assertEqual(pattern, expected)
                self.assertTrue(matches(pattern, name))


LINK_CHECKED = os.path.join(os.path.dirname(__file__), "..", "..", "platform", "web",
                            "link_checked.py")


class LinkChecked(unittest.TestCase):
    def test_a_link_whose_set_names_a_function_it_lacks_fails_and_leaves_no_program(self):
        warning = "warning: Asyncify onlylist contained a non-existing function name: f() (f)"
        for said, status in ((warning, 1), ("warning: a non-matching pattern", 0)):
            with self.subTest(said=said), tempfile.TemporaryDirectory() as folder:
                output = os.path.join(folder, "swivlet.js")
                command = f"touch {output} {folder}/swivlet.wasm; echo '{said}'"
                done = subprocess.run([sys.executable, LINK_CHECKED, "sh", "-c", command, "-o",
                                       output], capture_output=True, text=True, check=False)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(said, done.stdout)
                self.assertEqual(os.path.exists(output), status == 0)
                self.assertEqual(os.path.exists(os.path.join(folder, "swivlet.wasm")),
                                 status == 0)


def matches(pattern, name):
    """binaryen's reading of a pattern: '*' for any characters."""
    if "*" not in pattern:
        return pattern == name
    head, _, tail = pattern.partition("*")
    return name.startswith(head) and any(matches(tail, name[at:])
                                         for at in range(len(head), len(name) + 1))


if __name__ == "__main__":
    unittest.main()
