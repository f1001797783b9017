// Small helpers shared by the local service's translation units.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

// Insertion order keeps answers readable in the request log and in curl output.
using Json = nlohmann::ordered_json;

// A request the service refuses with an envelope code and a message fit for the user.
struct ApiError : std::runtime_error {
    ApiError(int code, const std::string& msg) : std::runtime_error(msg), code(code) {}
    int code;
};

// mt19937's output sequence is fixed by the standard; the distributions are not,
// so the catalogue draws through these helpers to stay identical on every build.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : m_engine(seed) {}
    std::uint32_t next() { return static_cast<std::uint32_t>(m_engine()); }
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T> const T& pick(const std::vector<T>& v) { return v[static_cast<size_t>(below(static_cast<int>(v.size())))]; }

private:
    std::mt19937 m_engine;
};

inline std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

inline std::int64_t nowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Local time as "2024-05-01 08:09:10" (or only the date).
std::string localDateTime(std::int64_t epochSeconds, bool withTime = true);
// UTC ISO-8601 with milliseconds, for the request log.
std::string isoUtcMillis(std::int64_t epochMillis);

// Number of UTF-8 code points, for length limits on texts typed by users.
size_t utf8Length(std::string_view s);

std::string readFile(const std::string& path, bool* ok = nullptr);
bool writeFileAtomic(const std::string& path, const std::string& content);

} // namespace devserver
