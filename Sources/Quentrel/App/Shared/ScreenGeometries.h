#pragma once

#include <vector>

#include "Quentrel/Services/ScreenRect.h"

namespace quentrel {

// The screens as the agent lists them for the quick view's anchor: in presentations' coordinates
// (flipped about the primary screen's bottom edge), each with its work area, the primary one first.
// The UI app asks the same list to know the anchor the agent falls back to. Empty without a screen.
std::vector<ScreenGeometry> screenGeometries();

}  // namespace quentrel
