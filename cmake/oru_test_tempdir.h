#pragma once

// Private directories for the files a test or fuzz program writes: made
// below TMPDIR (or /tmp) and removed with everything in them, so that a run
// leaves nothing behind.

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace orutest {

class TempDir {
  public:
    // `prefix` starts the directory's name; an unusable temporary folder
    // aborts the program (nothing it tests could run).
    explicit TempDir(const char* prefix) {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
        if (!mkdtemp(&pattern[0]))
            abort();
        m_path = pattern;
    }
    ~TempDir() { remove(m_path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    // Removes `path` and, for a directory, everything below it (links are
    // removed, never followed).
    static void remove(const std::string& path) {
        nftw(
            path.c_str(),
            [](const char* entry, const struct stat*, int, struct FTW*) {
                std::remove(entry);
                return 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }

  private:
    std::string m_path;
};

// The program's one directory of `prefix`, made on first use and removed
// when the program ends.
inline const std::string& runDir(const char* prefix) {
    static const TempDir dir(prefix);
    return dir.path();
}

} // namespace orutest
