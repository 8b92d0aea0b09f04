#pragma once

#include <ctime>
#include <map>
#include <mutex>
#include <string>

#include "HostSharedObject.h"
#include "IOruErrorHandler.h"

struct UResourceBundle;

// The host's error handler: every message of the process (the libraries'
// and the components') becomes one line of the host's log when its level is
// among the configured ones. Catalogue messages are formatted from their
// resource bundle (<lib>/../res/<bundle>/); a key the bundle lacks is written
// as the key followed by its arguments. Used by several threads at once.
//
// Every entry is one line: control characters of its text (line breaks,
// escape sequences, C1 codes) and bytes that are not UTF-8 are written as
// "\n", "\r", "\t", "\xHH" or "\u00HH", a backslash as "\\", and a text
// past 16 KiB is cut with a note of the bytes left out. The file is rotated
// before an entry would take it past its size bound, or once it has been
// written to for its age bound: kellhost.log becomes kellhost.log.1, .1
// becomes .2 ..., and files past `keep` are removed.
class HostLog : public HostSharedObject<IOruErrorHandler, ORU_IID_ERRORHANDLER> {
  public:
    struct Bounds {
        long maxBytes = 0;      // 0: no size bound
        long maxAgeSeconds = 0; // 0: no age bound
        int keep = 3;           // rotated files kept
    };
    // The text of an entry as it is written (without the line's head).
    static std::string escape(const std::string& utf8Text);

    // `path` empty: standard error. `levels`: the bits of the levels written.
    HostLog(const std::string& path, int levels, const Bounds& bounds);
    ~HostLog() override;
    // False when the log file cannot be opened (standard error is used).
    bool isOpen() const { return m_ok; }

    void printMsg(int level, const COruUString& text) override;
    void printMsg(int level, const char* bundle, const char* key, Formattable* first,
                  Formattable* second, Formattable* third) override;
    void sendMsg(const char* bundle, const char* key, Formattable* first, Formattable* second,
                 Formattable* third) override;
    void sendWarning(const char* bundle, const char* key, Formattable* first, Formattable* second,
                     Formattable* third) override;
    int getMsg(COruUString& text, const char* bundle, const char* key, Formattable* first,
               Formattable* second, Formattable* third) override;
    int isLevelLogged(int level) override { return level == 0 || (level & m_levels) != 0; }

    // A line of the host's own (UTF-8).
    void line(int level, const std::string& text);

  private:
    void write(int level, const std::string& utf8Text);
    // With the mutex held: opens the file, or rotates it when `adding` more
    // bytes would pass a bound.
    void open();
    void rotateFor(std::size_t adding, std::time_t now);
    bool format(COruUString& text, const char* bundle, const char* key, Formattable* first,
                Formattable* second, Formattable* third);

    std::mutex m_mutex;
    std::string m_path;
    Bounds m_bounds;
    int m_fd = -1;
    std::time_t m_started = 0; // when this process began writing the file
    bool m_ok = true;
    int m_levels;
    std::map<std::string, UResourceBundle*> m_bundles; // null: the bundle is missing
};
