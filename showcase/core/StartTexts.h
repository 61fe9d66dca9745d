#pragma once
// The texts every window of the screensaver shows when its start fails: the show, the
// preview and the configuration dialog alike.

namespace kv {

// No package at the end of the program file.
inline constexpr const char kNoPackageText[] = "Initialize screen saver error. Try to create it over again please.";
// A picture show whose flags leave no usable style.
inline constexpr const char kNoStylesText[] = "Load effect data error, please recreate this screensaver and try again!";

}  // namespace kv
