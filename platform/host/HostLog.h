#pragma once

#include <cstdio>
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
class HostLog : public HostSharedObject<IOruErrorHandler, ORU_IID_ERRORHANDLER> {
  public:
    // `path` empty: standard error. `levels`: the bits of the levels written.
    HostLog(const std::string& path, int levels);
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

    // A line of the host's own (UTF-8).
    void line(int level, const std::string& text);

  private:
    void write(int level, const std::string& utf8Text);
    bool format(COruUString& text, const char* bundle, const char* key, Formattable* first,
                Formattable* second, Formattable* third);

    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    bool m_ok = true;
    int m_levels;
    std::map<std::string, UResourceBundle*> m_bundles; // null: the bundle is missing
};
