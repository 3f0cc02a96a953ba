// swivlet_page_keys: writes the page's script of the keys that close a message box, from the
// game's one key table, so that the page names no key of its own.
//
// Usage: swivlet_page_keys FILE
//
// FILE is a script the page's program loads before its library (emscripten's --pre-js):
// SWIVLET_BOX_CLOSING_KEYS, the KeyboardEvent.code of every key that closes an open box.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/web/keys.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: swivlet_page_keys FILE\n");
    return 2;
  }
  std::istringstream names(platform::web::box_closing_keys());
  std::string list;
  for (std::string name; names >> name;) list += (list.empty() ? "'" : ", '") + name + "'";
  if (list.empty()) {
    std::fprintf(stderr, "swivlet_page_keys: the key table has no key that closes a box\n");
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "// Generated from the game's key table: the keys that close a message box.\n"
      << "var SWIVLET_BOX_CLOSING_KEYS = [" << list << "];\n";
  out.flush();
  if (!out) {
    std::fprintf(stderr, "swivlet_page_keys: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
