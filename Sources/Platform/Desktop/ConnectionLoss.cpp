/*
 * Installs I/O error handlers for libICE and Xlib that call the agent's callback first and then
 * hand over to the handler each library had before, which the intercept calls save in file-level
 * pointers.
 */
#include "ConnectionLoss.h"

#include <X11/ICE/ICElib.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

void (*lostIceConnection)() = nullptr;
IceIOErrorHandler previousIceHandler = nullptr;
void (*lostXlibConnection)() = nullptr;
XIOErrorHandler previousXlibHandler = nullptr;

void iceConnectionLost(IceConn connection) {
    lostIceConnection();
    if (previousIceHandler) previousIceHandler(connection);
}

int xlibConnectionLost(Display* display) {
    lostXlibConnection();
    // With no earlier handler Xlib is handed 0.
    return previousXlibHandler ? previousXlibHandler(display) : 0;
}

}  // namespace

void interceptConnectionLoss(void (*lost)()) {
    lostIceConnection = lost;
    previousIceHandler = IceSetIOErrorHandler(iceConnectionLost);
}

void interceptXlibConnectionLoss(void (*lost)()) {
    lostXlibConnection = lost;
    previousXlibHandler = XSetIOErrorHandler(xlibConnectionLost);
}

}  // namespace platform
