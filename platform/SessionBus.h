#pragma once
// The program writes nothing outside what the learner chose, and starts no process of its own
// beside the metafile helper. Without a session bus address the D-Bus library would start a bus
// itself (dbus-launch and a dbus-daemon that outlive the program, files under ~/.dbus): called
// before the application object exists, this makes the toolkit go on without a bus instead.
// A bus that runs where the library looks by itself ($XDG_RUNTIME_DIR/bus) is still used.

namespace platform {

void noSessionBusLaunch();

} // namespace platform
