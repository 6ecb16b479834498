#pragma once

namespace platform {

// libICE, which carries the session manager's connection, ends the whole process with status 1
// when that connection breaks: its default I/O error handler exits when the manager has gone, as
// it has after a logout by the time Qt closes the connection. After this call `lost` runs first,
// on the thread that met the break; when it returns, libICE's own end goes on.
void interceptConnectionLoss(void (*lost)());

}  // namespace platform
