// Feeds arbitrary property values of other X clients (the panels' struts, the areas a desktop
// publishes) to the rule of each monitor's work area, over two monitors of different heights,
// and checks what the rule promises: each area lies inside its monitor and is never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Desktop/X11/X11WorkAreaRule.h"

namespace {

std::vector<std::uint32_t> cardinals(const std::uint8_t*& data, std::size_t& size, std::size_t most) {
    std::vector<std::uint32_t> values;
    while (size >= sizeof(std::uint32_t) && values.size() < most) {
        std::uint32_t value;
        std::memcpy(&value, data, sizeof value);
        values.push_back(value);
        data += sizeof value;
        size -= sizeof value;
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<QRect> monitors{{0, 0, 1920, 1080}, {1920, 0, 1366, 768}};
    std::vector<platform::x11::Panel> panels;
    for (int panel = 0; panel < 2 && size > 0; ++panel) {
        std::vector<std::uint32_t> partial = cardinals(data, size, 12);
        std::vector<std::uint32_t> frame = cardinals(data, size, 4);
        frame.resize(4);
        panels.push_back({std::move(partial),
                          {},
                          QRect(int(frame[0] % 4000) - 100, int(frame[1] % 4000) - 100, int(frame[2] % 4000),
                                int(frame[3] % 4000))});
    }
    const std::vector<std::uint32_t> published = cardinals(data, size, 16);
    const std::vector<QRect> areas = platform::x11::workAreasOf(monitors, {3286, 1080}, panels, published);
    if (areas.size() != monitors.size()) std::abort();
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (areas[i].isEmpty() || !monitors[i].contains(areas[i])) std::abort();
    return 0;
}
