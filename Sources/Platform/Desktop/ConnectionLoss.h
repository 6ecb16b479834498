#pragma once

namespace platform {

// Libraries in the programs that end the whole process, with status 1, when a connection of
// theirs breaks, each before Qt's platform may have noticed anything:
// - Xlib, through its one process-wide I/O error handler: Qt's own (which warns first) or, once
//   Qt's GTK theme has started, GDK's;
// - GDK on Wayland (Qt's GTK theme on Qt's wayland platform), right after its message that it
//   cannot read from or write to the compositor;
// - libICE, the session manager's connection, whose default handler exits when the manager has
//   gone, as it has after a logout by the time Qt closes that connection.
// After this call `lost` runs first, on the thread that met the break; when it returns, the
// library's own end goes on. Call it once Qt's platform and theme have started, as they set
// Xlib's handler themselves.
void interceptConnectionLoss(void (*lost)());

}  // namespace platform
