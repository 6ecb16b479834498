#pragma once

namespace platform {

// Libraries in the agent that end the whole process, with status 1, when a connection of theirs
// breaks, before the agent could act:
// - libICE, which carries the session manager's connection: its default I/O error handler exits
//   when the manager has gone, as it has after a logout by the time Qt closes the connection;
// - Xlib, through its one process-wide I/O error handler, which Qt's xcb platform sets to its own
//   (a warning first) only once its XOpenDisplay has returned: a display that ends inside that
//   call ends the process with Xlib's default handler.
// After these calls `lost` runs first, on the thread that met the break; when it returns, the
// library's own end goes on.
void interceptConnectionLoss(void (*lost)());
void interceptXlibConnectionLoss(void (*lost)());

}  // namespace platform
