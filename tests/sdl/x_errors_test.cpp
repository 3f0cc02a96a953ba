// The X error policy: which errors the server reports end the game, and which it goes on
// after.
#include <gtest/gtest.h>

#include "platform/sdl/sdl_port.h"

// After gtest: X's headers define macros (None, Bool) that gtest's own names would meet.
#include <X11/X.h>
#include <X11/Xproto.h>

namespace {

constexpr unsigned long game = 0x400005;   // the game's window
constexpr unsigned long other = 0x600001;  // a window of another client, or a closed box

struct Case {
  const char* what;
  int error;
  int request;
  unsigned long resource;
  unsigned long window;  // the game's window as the handler knows it; 0 before it is made
  bool ends;
};

const Case cases[] = {
    // A refused focus: the window is mapped, its frame not yet.
    {"focus on a window not yet viewable", BadMatch, X_SetInputFocus, 0, game, false},
    {"focus on the game's window after it went", BadWindow, X_SetInputFocus, game, game, false},
    {"focus on a closed box", BadWindow, X_SetInputFocus, other, game, false},
    // Refused properties.
    {"the property of a check window that has gone", BadWindow, X_GetProperty, other, game, false},
    {"a drag-and-drop source's type list, the source gone", BadWindow, X_GetProperty, other, game,
     false},
    {"a property of the game's window with no room for it", BadAlloc, X_ChangeProperty, game, game,
     false},
    {"a property deleted from the game's window", BadAtom, X_DeleteProperty, 1, game, false},
    {"properties rotated", BadMatch, X_RotateProperties, game, game, false},
    // Windows that are not the game's.
    {"a wake-up sent to a closed box", BadWindow, X_SendEvent, other, game, false},
    {"a drag-and-drop answer to a source that has gone", BadWindow, X_SendEvent, other, game,
     false},
    {"a closed box drawn", BadDrawable, X_PutImage, other, game, false},
    {"a window that is not the game's, before the game's is made", BadWindow, X_MapWindow, game, 0,
     false},
    // Errors whose resource the server does not name: the window is still there.
    {"a picture the server has no memory for", BadAlloc, X_PutImage, 0, game, false},
    {"a value out of range", BadValue, X_ConfigureWindow, 70000, game, false},
    {"a match refused on a drawing", BadMatch, X_PutImage, 0, game, false},
    // The game's window is gone.
    {"the game's window drawn after another client destroyed it", BadDrawable, X_PutImage, game,
     game, true},
    {"the game's window mapped after it went", BadWindow, X_MapWindow, game, game, true},
    {"the game's window moved after it went", BadWindow, X_ConfigureWindow, game, game, true},
    // The connection is out of step with the server.
    {"a request the server does not know", BadRequest, 200, 0, game, true},
    {"a request of the wrong length", BadLength, X_PutImage, 0, game, true},
    {"the server's own fault", BadImplementation, X_CreateWindow, 0, game, true},
    {"an id the server will not take", BadIDChoice, X_CreateGC, 0x400010, 0, true},
};

TEST(XErrors, EndTheGameOnlyWhenItsWindowOrTheConnectionIsUnusable) {
  for (const Case& c : cases) {
    EXPECT_EQ(platform::x_error_ends_game(c.error, c.request, c.resource, c.window), c.ends)
        << c.what;
  }
}

}  // namespace
