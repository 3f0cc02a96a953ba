// The desktop game's process set-up, in one ordered sequence: what it asks of the system
// before it starts (standard streams, signals, descriptors, address space, no message bus,
// no Compose table), before any thread starts.
#pragma once

namespace platform {

// Sets the process up, every step in its order (process.cpp lists them), once: a second call
// does nothing. Returns false when the closed standard streams cannot be opened on /dev/null
// (nowhere is safe to write); throws PlatformError from check_resource_limits. Call first,
// before any thread starts.
[[nodiscard]] bool prepare_process();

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
