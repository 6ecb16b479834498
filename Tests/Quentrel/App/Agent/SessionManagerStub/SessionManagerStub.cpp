// A session manager (XSMP over ICE) that lets its clients register, prints the SESSION_MANAGER
// value to connect to on standard output, and on SIGTERM logs out as a desktop's manager may:
// it asks every client to save and to die, then goes at once, leaving their connections broken.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Only the SIGTERM handler writes this flag; volatile sig_atomic_t is the type a handler may set.
volatile std::sig_atomic_t loggingOut = 0;
// Clients registered so far, to be sent save and die on logout; connections lists every accepted
// ICE connection to poll.
std::vector<SmsConn> clients;
std::vector<IceConn> connections;

// SmsGenerateClientID returns an allocated string, which is freed once the reply has used it.
Status registerClient(SmsConn client, SmPointer, char*) {
    char* id = SmsGenerateClientID(client);
    SmsRegisterClientReply(client, id);
    std::free(id);
    clients.push_back(client);
    return 1;
}

// Of what clients send, only the registration and properties need an answer or a release.
Status acceptClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    *callbacks = {};
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = [](SmsConn, SmPointer, int) {};
    callbacks->interact_done.callback = [](SmsConn, SmPointer, Bool) {};
    callbacks->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
    callbacks->save_yourself_phase2_request.callback = [](SmsConn, SmPointer) {};
    callbacks->save_yourself_done.callback = [](SmsConn, SmPointer, Bool) {};
    callbacks->close_connection.callback = [](SmsConn, SmPointer, int, char**) {};
    callbacks->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp** properties) {
        for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
        std::free(properties);
    };
    callbacks->delete_properties.callback = [](SmsConn, SmPointer, int, char**) {};
    callbacks->get_properties.callback = [](SmsConn, SmPointer) {};
    *mask = ~0ul;
    return 1;
}

// Accepts every host, both for the session protocol and, below, for each ICE listener.
Bool anyHost(char*) { return True; }

}  // namespace

int main() {
    // The handler only sets the flag; the loop does the logout work outside it.
    std::signal(SIGTERM, [](int) { loggingOut = 1; });
    char error[256];
    int count = 0;
    IceListenObj* listeners = nullptr;
    // Either call writes its failure text into error.
    if (!SmsInitialize("SessionManagerStub", "1", acceptClient, nullptr, anyHost, sizeof error, error) ||
        !IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "%s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i) IceSetHostBasedAuthProc(listeners[i], anyHost);
    std::printf("%s\n", IceComposeNetworkIdList(count, listeners));
    std::fflush(stdout);
    while (!loggingOut) {
        std::vector<pollfd> ready;
        // Listeners come first and connections after, so an index i at or past count maps to
        // connections[i − count].
        for (int i = 0; i < count; ++i) ready.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        for (IceConn connection : connections) ready.push_back({IceConnectionNumber(connection), POLLIN, 0});
        // A timeout or a signal interruption both loop back, so the flag is checked at least every
        // 100 ms.
        if (::poll(ready.data(), ready.size(), 100) <= 0) continue;
        for (std::size_t i = 0; i < ready.size(); ++i) {
            // POLLHUP is handled too, so a closed client connection is processed rather than
            // reported again on every poll.
            if (!(ready[i].revents & (POLLIN | POLLHUP))) continue;
            if (i >= std::size_t(count)) {
                IceProcessMessages(connections[i - std::size_t(count)], nullptr, nullptr);
                continue;
            }
            IceAcceptStatus accepted;
            IceConn connection = IceAcceptConnection(listeners[i], &accepted);
            if (!connection) continue;
            while (IceConnectionStatus(connection) == IceConnectPending) IceProcessMessages(connection, nullptr, nullptr);
            connections.push_back(connection);
        }
    }
    // Each client is asked to save both kinds of state, with shutdown set, no interaction and fast
    // off, then told to die; the flush makes both requests leave before exit.
    for (SmsConn client : clients) {
        SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleNone, False);
        SmsDie(client);
        IceFlush(SmsGetIceConnection(client));
    }
    // _exit flushes no stdio buffers, so they are flushed here; it also skips all cleanup, leaving
    // client connections broken.
    std::fflush(nullptr);
    ::_exit(0);
}
