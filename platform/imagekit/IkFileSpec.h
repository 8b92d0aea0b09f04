#pragma once

#include <string>

namespace imagekit {

// The path of an image file, held as UTF-8.
class IkFileSpec {
  public:
    IkFileSpec() = default;
    void setUTF8(const char* path) { m_path = path ? path : ""; }
    const char* utf8() const { return m_path.c_str(); }
    // The last component of the path.
    std::string basename() const {
        const std::size_t slash = m_path.find_last_of('/');
        return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    }

  private:
    std::string m_path;
};

} // namespace imagekit
