#!/usr/bin/python3
"""The page reads numbers as the desktop does: the runtime's text_to_double, built natively
and for the page (which reads plain digits of up to 15 itself and the other numbers with the
browser's Number()), gives the same double or the same error for every text of the probe
(tests/web/convert_probe.cpp)."""

import os
import subprocess
import unittest


class Convert(unittest.TestCase):
    def test_the_page_reads_every_text_as_the_desktop_does(self):
        native = subprocess.run([os.environ["SWIVLET_CONVERT_PROBE"]], capture_output=True,
                                text=True, check=True).stdout.splitlines()
        page = subprocess.run(["node", os.environ["SWIVLET_WEB_CONVERT_PROBE"]],
                              capture_output=True, text=True, check=True).stdout.splitlines()
        self.assertGreater(len(native), 40000)
        differ = [(a, b) for a, b in zip(native, page) if a != b]
        self.assertEqual(differ[:10], [], f"{len(differ)} texts read otherwise in the page")
        self.assertEqual(len(page), len(native))


if __name__ == "__main__":
    unittest.main()
