#pragma once

// What the tests of engine layers through the real host share: the values
// of an answer's attributes and the engine workspace element of a service.

#include <string>

#include "ZelTestInstance.h"

namespace zelhost {

// The value of the first `name` attribute of `body` at or after `from`
// (empty when there is none).
inline std::string attr(const std::string& body, const std::string& name, size_t from = 0) {
    const std::string key = " " + name + "=\"";
    size_t at = body.find(key, from);
    if (at == std::string::npos)
        return std::string();
    at += key.size();
    return body.substr(at, body.find('"', at) - at);
}

// The engine workspace of a service over `instance`, as the tests' user.
inline std::string engineWorkspace(const std::string& name, const std::string& instance,
                                   const std::string& server = "localhost") {
    return "<ZELWORKSPACE name=\"" + name + "\" server=\"" + server + "\" instance=\"" + instance +
           "\" user=\"zel\" password=\"" + zeltest::xmlEscape(zeltest::Instance::get().password()) +
           "\" />";
}

} // namespace zelhost
