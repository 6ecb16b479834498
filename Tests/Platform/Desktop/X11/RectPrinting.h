#pragma once

#include <ostream>

#include <QRect>

// A rectangle in a failure's message: "x,y widthxheight".
inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
