// Joining and splitting of file paths.
#include <cstring>

#include "zelwstr.h"

char* ZES_pathcat(char* directory, const char* name) {
    size_t n = std::strlen(directory);
    if (n == 0 || directory[n - 1] != '/') {
        directory[n++] = '/';
        directory[n] = '\0';
    }
    std::strcpy(directory + n, name);
    return directory;
}

char* ZES_pathcat_n(char* directory, size_t capacity, const char* name) {
    if (directory == nullptr || name == nullptr)
        return nullptr;
    size_t n = std::strlen(directory);
    size_t slash = (n == 0 || directory[n - 1] != '/') ? 1 : 0;
    if (n + slash + std::strlen(name) + 1 > capacity)
        return nullptr;
    return ZES_pathcat(directory, name);
}

WCHAR* ZES_wpathcat(WCHAR* directory, const char* name) {
    size_t n = ZES_wstrlen(directory);
    if (n == 0 || directory[n - 1] != '/')
        directory[n++] = '/';
    ZES_WCharsFromAChars(directory + n, name, -1);
    return directory;
}

char* ZES_pathdir(const char* path, char* out) {
    if (out == nullptr)
        return out;
    if (path == nullptr || path[0] == '\0') {
        out[0] = '\0';
        return out;
    }
    size_t n = std::strlen(path);
    std::memmove(out, path, n + 1);
    const char* slash = std::strrchr(out, '/');
    if (slash == nullptr)
        return out;
    size_t at = static_cast<size_t>(slash - out);
    if (at == 0 || out[at - 1] == ':')
        out[at + 1] = '\0';
    else
        out[at] = '\0';
    return out;
}
