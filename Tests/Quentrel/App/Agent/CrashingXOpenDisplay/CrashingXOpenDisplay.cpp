// Preloaded into the agent: an XOpenDisplay that crashes as a broken library would, inside Qt's
// start, on a display that is there.
extern "C" void* XOpenDisplay(const char*) {
    volatile int* const nowhere = nullptr;
    *nowhere = 0;
    return nullptr;
}
