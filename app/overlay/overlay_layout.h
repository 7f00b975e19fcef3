// The overlay's states, their window sizes, the window's placement at the
// bottom centre of its monitor, the hover zone over the page's pill, and the
// JSON forms of the overlay events.
//
// Sizes are logical pixels; placement and hover work in physical pixels with
// the monitor's scale factor. Thread rule: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/geometry.h"

namespace orlisk {

// The overlay's states; the value is the wire code.
enum class OverlayState : std::uint8_t {
  Active = 0,      // resting, ready for the hotkey
  Recording = 1,   // recording, level shown
  Processing = 2,  // recognising and cleaning the text
  Inserting = 3,   // pasting the text
  Busy = 4,        // a recording was dropped while another is processed
  Error = 5,       // the dictation failed
};

inline constexpr int kOverlayBottomMargin = 43;   // logical px above the monitor's bottom
inline constexpr int kOverlayHoverHalfWidth = 95; // logical px each side of the centre line
inline constexpr int kOverlayHoverHeight = 46;    // logical px up from the window's bottom

// "active", "recording", ... ("active" for a value out of range).
std::string_view overlay_state_wire_name(OverlayState s);
// 220x78 resting, 250x56 busy, 200x56 otherwise.
LogicalSize overlay_logical_size(OverlayState s);

// Top-left corner of a window of outer size `outer` centred horizontally on
// the monitor and standing floor(43 * scale) px above its bottom edge (the
// full height, not the work area).
PhysicalPoint overlay_position(const MonitorGeometry& monitor, PhysicalSize outer);

// Whether the cursor is over the pill: within floor(95 * scale) px of the
// window's centre line and floor(46 * scale) px of its bottom, bounds
// inclusive.
bool overlay_hover_contains(PhysicalPoint window_pos, PhysicalSize window_size, double scale,
                            PhysicalPoint cursor);

// What of the window the page draws on in state `s` (with the hint over the
// resting pill when `hinted`), as rows of pixels that together make the
// pill's rounded shape: on a screen without compositing the window is cut
// to this, so its see-through parts do not show as a black box. The glow
// around the pill is left out.
std::vector<LogicalRect> overlay_visible_area(OverlayState s, bool hinted);

// {"state":"<wire name>","level":<float>}, the payload of overlay-update;
// a non-empty `label` follows as "label": the words the pill shows instead
// of the state's own.
nlohmann::ordered_json overlay_update_payload(OverlayState s, float level,
                                              std::string_view label = {});
// The same as compact JSON text.
std::string test_serialize_overlay_update(OverlayState s, float level,
                                          std::string_view label = {});
// A level as a JSON number that prints as the float's shortest form (0.1f
// gives 0.1, not 0.10000000149011612); null when not finite.
nlohmann::ordered_json level_payload(float level);

}  // namespace orlisk
