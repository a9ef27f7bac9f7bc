#pragma once

// The control characters a key press types, with the codes the old platform's key-press events deliver
// them by: key-press handlers compare the typed character against these.
namespace ControlChar {

inline constexpr char16_t Backspace = 8;

} // namespace ControlChar
