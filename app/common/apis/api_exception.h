#pragma once

#include <stdexcept>
#include <string>

namespace velmoro {

// The HTTP client's own error type. These failures already become failed results, so the
// crash handler never records them.
class ApiException : public std::runtime_error {
public:
    explicit ApiException(const std::string& what)
        : std::runtime_error(what) {}
};

} // namespace velmoro
