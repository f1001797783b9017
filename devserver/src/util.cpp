/*
 * Implements the shared helpers for formatting times, counting UTF-8 characters and reading or
 * replacing whole files. They keep no state between calls, and file trouble comes back as a result
 * or through the ok flag.
 */
#include "util.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace devserver {

std::string localDateTime(std::int64_t epochSeconds, bool withTime)
{
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, withTime ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d", &tm);
    return buf;
}

std::string isoUtcMillis(std::int64_t epochMillis)
{
    std::time_t t = static_cast<std::time_t>(epochMillis / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    // strftime returns the length without the terminator, so the milliseconds are written over it:
    // 1500 gives "1970-01-01T00:00:01.500Z".
    size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof buf - n, ".%03dZ", static_cast<int>(epochMillis % 1000));
    return buf;
}

size_t utf8Length(std::string_view s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string readFile(const std::string& path, bool* ok)
{
    std::ifstream in(path, std::ios::binary);
    if (ok)
        *ok = static_cast<bool>(in);
    if (!in)
        return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes a sibling file and renames it over the target, so a reader meets the old or the new
// content, not half of one.
bool writeFileAtomic(const std::string& path, const std::string& content)
{
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << content;
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

} // namespace devserver
