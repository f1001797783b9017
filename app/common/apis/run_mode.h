#pragma once

namespace velmoro {

enum class RunMode { production, uat };

// The current run mode; the host pool differs by mode.
class RunModeHolder {
public:
    static RunMode mode() { return s_mode; }
    static void setMode(RunMode mode) { s_mode = mode; }
    static bool isUat() { return s_mode == RunMode::uat; }

private:
    static inline RunMode s_mode = RunMode::production;
};

} // namespace velmoro
