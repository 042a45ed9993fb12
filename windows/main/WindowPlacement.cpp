// The placement of windows within the screen's available area.
#include "windows/main/WindowPlacement.h"

#include <algorithm>

namespace orvelle {

// Bounding the size first keeps each clamp's lower bound no greater than its upper bound. Because
// QRect::right() is left + width − 1, available.right() + 1 − width is the last left edge that
// fits. For example, on 1920 pixels a frame 400 wide at 1800 moves to 1520.
QRect KeptOnScreen(const QRect& frame, const QRect& available) {
    const QSize size = frame.size().boundedTo(available.size());
    const int left = std::clamp(frame.left(), available.left(), available.right() + 1 - size.width());
    const int top = std::clamp(frame.top(), available.top(), available.bottom() + 1 - size.height());
    return QRect(QPoint(left, top), size);
}

// The frame is cut to fit and centred, then passed through KeptOnScreen so it ends up fully inside
// the available area.
QRect FirstPlacement(const QSize& designed, const QRect& available) {
    QRect frame(QPoint(0, 0), designed.boundedTo(available.size()));
    frame.moveCenter(available.center());
    return KeptOnScreen(frame, available);
}

} // namespace orvelle
