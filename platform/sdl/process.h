// What the game's process asks of the system before it starts: descriptors, address space,
// and no message bus.
#pragma once

namespace platform {

// Throws PlatformError naming the limit when the process's resource limits leave too few
// file descriptors or too little address space for the game to start. Checked first, because
// the libraries met on the way fail under them with misleading errors or crash outright.
void check_resource_limits();

// The game uses no service of a message bus, yet SDL connects to the session bus when it
// can, and libdbus starts dbus-launch when no bus is set. Pointing both bus addresses at
// nothing, in this process only, keeps it from starting any program and from waiting on a
// bus that does not answer. Changes the environment: call before any other thread starts.
void keep_off_the_message_bus();

}  // namespace platform
