"""The helpers the Python test suites share, and the benchmarks with them. Every suite imports
them as `support.<module>`; ctest puts tests/ on PYTHONPATH (tests/CMakeLists.txt), and a
script run by hand needs the same: `PYTHONPATH=tests /usr/bin/python3 tests/e2e/test_solve.py`.

- xsession: private X servers, windows, keys, screenshots, PPM files.
- game: the game in a real window and its headless tools, for the real-window tests.
- realwindow: the game in a real window with its output in files, the board's model, the
  loop's wake-ups, for the reliability runs.
- solver: a shortest solution of a board, as key codes.
- audio: the sounds played through SDL's disk audio driver.
- devtools: the site on a local server and a headless Chromium driven through DevTools.
- web: the browser tests' test case and their checks of the canvas.
- packaging: the packaging checks' helpers: an installation's files, the Debian package.

Standard library only, apart from devtools (Debian's python3-websocket).
"""
