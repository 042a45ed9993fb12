// Where a window goes on the screen: its first place, and a stored place brought back onto the
// screen, both as frame geometries (the window with its frame) in the screen's coordinates.
#pragma once

#include <QRect>
#include <QSize>

namespace orvelle {

// FRAME cut to the size of AVAILABLE where it is larger, and moved the least that puts it inside.
QRect KeptOnScreen(const QRect& frame, const QRect& available);

// A window of DESIGNED size centred in AVAILABLE, cut to fit it.
QRect FirstPlacement(const QSize& designed, const QRect& available);

} // namespace orvelle
