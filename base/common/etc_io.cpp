// The database initialisation file and the services file under the home.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zelconfig.h"

namespace {

std::string zesEtcPath(const char* home, const char* name) {
    std::string path(home == nullptr ? "" : home);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += "etc/";
    path += name;
    return path;
}

bool zesIsCommentOrEmpty(const char* line) {
    return line[0] == '\0' || line[0] == '\n' || line[0] == '#' || std::strncmp(line, "/*", 2) == 0;
}

// Reads the next word of s (blank- or tab-separated) into word.
const char* zesNextWord(const char* s, std::string& word) {
    while (*s == ' ' || *s == '\t')
        ++s;
    const char* start = s;
    while (*s != '\0' && *s != ' ' && *s != '\t' && *s != '\n' && *s != '\r')
        ++s;
    word.assign(start, static_cast<size_t>(s - start));
    return s;
}

// Variables that act by being set: a FALSE or 0 value leaves them empty.
bool zesActsBySet(const std::string& name) {
    for (const char* p : {"ZELVERBOSE", "PELMOXLOGREFRESH", "ZELLOGAPPEND", "ZELNOIPTEST",
                          "LOCATION_VERBOSE", "ZELDBECHO"})
        if (name.compare(0, std::strlen(p), p) == 0)
            return true;
    return false;
}

} // namespace

int Etc_dbinit_set(const char* home, const char* instance, int echo) {
    if (echo == 0 && ZES_getenv("ZELDBECHO") != nullptr)
        echo = 1;
    // An instance name that would lead out of the etc directory names no
    // file of its own.
    bool plain = instance != nullptr && std::strchr(instance, '/') == nullptr &&
                 std::strstr(instance, "..") == nullptr;
    std::string path =
        zesEtcPath(home, (std::string("dbinit_") + (plain ? instance : "") + ".zel").c_str());
    FILE* f = plain ? std::fopen(path.c_str(), "r") : nullptr;
    if (f == nullptr) {
        path = zesEtcPath(home, "dbinit.zel");
        f = std::fopen(path.c_str(), "r");
    }
    if (f == nullptr)
        return -1;
    if (echo)
        std::fprintf(stderr, "\nReading %s:\n\n", path.c_str());
    int count = 0;
    char line[1025];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strchr(line, '\n') == nullptr && !std::feof(f)) {
            // A line longer than 1024 characters: its tail is skipped.
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        if (zesIsCommentOrEmpty(line))
            continue;
        std::string verb, arg;
        const char* rest = zesNextWord(line, verb);
        zesNextWord(rest, arg);
        if (arg.empty())
            continue;
        if (strcasecmp(verb.c_str(), "set") == 0) {
            size_t eq = arg.find('=');
            if (eq == std::string::npos || eq == 0)
                continue;
            std::string name = arg.substr(0, eq);
            std::string value = arg.substr(eq + 1);
            if ((strcasecmp(value.c_str(), "FALSE") == 0 || value == "0") && zesActsBySet(name))
                value.clear();
            if (ZES_setenv(name.c_str(), value.c_str()) != 0) {
                std::fclose(f);
                return -1;
            }
            ++count;
            if (echo)
                std::fprintf(stderr, "set %s=%s\n", name.c_str(), value.c_str());
        } else if (strcasecmp(verb.c_str(), "unset") == 0) {
            ZES_unsetenv(arg.c_str());
            if (echo)
                std::fprintf(stderr, "unset %s\n", arg.c_str());
        }
    }
    if (echo)
        std::fprintf(stderr, "\n");
    std::fclose(f);
    return count;
}

int Etc_service_get(const char* home, char* service, size_t capacity) {
    if (service == nullptr || capacity == 0)
        return -1;
    std::string path = zesEtcPath(home, "services.zel");
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return -1;
    char line[1025];
    int rc = -1;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        std::string word;
        zesNextWord(line, word);
        if (zesIsCommentOrEmpty(line) || word.empty())
            continue;
        if (word.size() + 1 <= capacity) {
            std::memcpy(service, word.c_str(), word.size() + 1);
            rc = 0;
        }
        break;
    }
    std::fclose(f);
    return rc;
}
