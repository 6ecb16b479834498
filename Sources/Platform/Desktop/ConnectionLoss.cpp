#include "ConnectionLoss.h"

#include <X11/ICE/ICElib.h>

namespace platform {

namespace {

void (*lostConnection)() = nullptr;
IceIOErrorHandler previousIceHandler = nullptr;

void iceConnectionLost(IceConn connection) {
    lostConnection();
    if (previousIceHandler) previousIceHandler(connection);
}

}  // namespace

void interceptConnectionLoss(void (*lost)()) {
    lostConnection = lost;
    previousIceHandler = IceSetIOErrorHandler(iceConnectionLost);
}

}  // namespace platform
