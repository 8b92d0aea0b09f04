/*
 * Appends SQL texts to a file named after the running program, each key and suffix once per
 * process, and returns silently when no directory is set or the file cannot be opened.
 */
#include "CorpusFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "OraToPg.h"

namespace sqlcompat {

void appendCorpusEntry(std::string_view sql, const char* dir_env, const char* suffix) {
    appendCorpusEntryTo(sql, std::getenv(dir_env), suffix);
}

void appendCorpusEntryTo(std::string_view sql, const char* dir, const char* suffix) {
    static std::mutex mu;
    static std::set<std::string> seen; // "<suffix> <key>"
    if (!dir || !*dir)
        return;
    std::string key = corpusKey(sql);
    {
        std::lock_guard<std::mutex> lock(mu);
        // The suffix is part of the key, so one statement can still go to files with different
        // suffixes.
        if (!seen.insert(std::string(suffix) + " " + key).second)
            return;
    }
    std::string text(sql);
    // A line holding only "/" would end the entry early.
    for (size_t at = 0; (at = text.find("\n/\n", at)) != std::string::npos;)
        text.replace(at, 3, "\n /\n");
    std::string entry =
        "#k " + key + "\n" + text + (text.empty() || text.back() != '\n' ? "\n" : "") + "/\n";
    char exe[256] = {};
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string prog = n > 0 ? std::string(exe, static_cast<size_t>(n)) : "program";
    // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
    prog = prog.substr(prog.find_last_of('/') + 1);
    std::string path = std::string(dir) + "/" + prog + suffix;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // One write per entry, so that entries of parallel programs do not mix.
    ssize_t w = ::write(fd, entry.data(), entry.size());
    (void)w;
    ::close(fd);
}

} // namespace sqlcompat
