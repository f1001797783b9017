#pragma once

// The child side of the robustness suite: the real application (start-up, services, QML window)
// pointed at one local service, a browse script driving the controllers the pages drive, a
// heartbeat on the GUI thread, and one line "VERDICT {json}" on stdout at the end.

namespace velmoro::robustness {

// Environment of a child run.
inline constexpr auto kModeVar = "VELMORO_ROBUSTNESS_CHILD"; // "seed" or "cell"
inline constexpr auto kPortsVar = "VELMORO_ROBUSTNESS_PORTS"; // the service's port file
inline constexpr auto kCaVar = "VELMORO_ROBUSTNESS_CA";
inline constexpr auto kDeadlineVar = "VELMORO_ROBUSTNESS_DEADLINE_MS";
inline constexpr auto kVodVar = "VELMORO_ROBUSTNESS_VOD"; // a title to open when no shelf shows one
inline constexpr auto kTokenVar = "VELMORO_ROBUSTNESS_TOKEN"; // the token the seeded state holds

int runChild(int argc, char** argv);

} // namespace velmoro::robustness
