/*
 * Turns messages into single escaped lines and appends them to the log file, or to standard error
 * when there is no usable file. Catalogue messages pass through format, which looks up and fills
 * in the pattern, and then join plain texts in write, which filters by level, builds the line,
 * rotates the file if needed and writes it. One mutex guards both the file and the cache of
 * resource bundles. It is not recursive, so format has to let go of it before write is called.
 */
#include "HostLog.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <unicode/msgfmt.h>
#include <unicode/ures.h>

#include "COruUString.h"
#include "kellinit.h"
#include "kellthread.h"

HostLog::HostLog(const std::string& path, int levels, const Bounds& bounds)
    : m_path(path), m_bounds(bounds), m_levels(levels) {
    if (!path.empty()) {
        open();
        m_ok = m_fd >= 0;
    }
}

void HostLog::open() {
    // O_APPEND places each write at the current end of the file even when other processes write to
    // it, and O_NOFOLLOW makes the open fail if the path itself is a symbolic link.
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0640);
    // The age bound counts from this opening, not from the file's creation, so a restart of the
    // process begins it anew.
    m_started = std::time(nullptr);
}

void HostLog::rotateFor(std::size_t adding, std::time_t now) {
    struct stat st;
    // An empty file is never rotated: an entry larger than the whole bound goes into it instead of
    // pushing out the kept files for nothing.
    if (fstat(m_fd, &st) != 0 || st.st_size == 0)
        return;
    // With a bound of 1000 and a file of 950 bytes, an entry of 50 still fits, while one of 51
    // rotates first.
    const bool full =
        m_bounds.maxBytes > 0 && static_cast<unsigned long long>(st.st_size) + adding >
                                     static_cast<unsigned long long>(m_bounds.maxBytes);
    const bool old = m_bounds.maxAgeSeconds > 0 && now - m_started >= m_bounds.maxAgeSeconds;
    if (!full && !old)
        return;
    ::close(m_fd);
    m_fd = -1;
    if (m_bounds.keep <= 0) {
        unlink(m_path.c_str());
    } else {
        // The oldest kept file is replaced by the one before it.
        for (int i = m_bounds.keep - 1; i >= 1; --i)
            std::rename((m_path + "." + std::to_string(i)).c_str(),
                        (m_path + "." + std::to_string(i + 1)).c_str());
        std::rename(m_path.c_str(), (m_path + ".1").c_str());
    }
    // If this fails, m_fd stays negative and write sends this entry and the following ones to
    // standard error.
    open();
}

HostLog::~HostLog() {
    for (auto& b : m_bundles)
        if (b.second)
            ures_close(b.second);
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

const char* hostLogLevelName(int level) {
    switch (level) {
    case 1:
        return "ERROR";
    case 2:
        return "WARNING";
    case 4:
        return "STAT1";
    case 8:
        return "STAT2";
    case 16:
        return "INFO1";
    case 32:
        return "INFO2";
    case 64:
        return "INFO3";
    default:
        return "LOG";
    }
}

void hostLogHex(std::string& out, const char* prefix, unsigned value, int digits) {
    static const char* const hex = "0123456789abcdef";
    out += prefix;
    // Goes from the highest digit down: 0x1b with two digits gives shifts 4 and 0, hence "1" and
    // "b".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += hex[(value >> shift) & 0xf];
}

// The length of the UTF-8 sequence at `at` (0 when it is not one).
std::size_t hostLogSequence(const std::string& s, std::size_t at) {
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(at);
    std::size_t length = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    // A sequence cut off by the end of the text counts as none, so the caller escapes its first
    // byte and tries again at the next.
    if (length == 0 || at + length > s.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
    // No overlong forms, surrogates or values past U+10FFFF.
    if ((c == 0xe0 && byte(at + 1) < 0xa0) || (c == 0xed && byte(at + 1) >= 0xa0) ||
        (c == 0xf0 && byte(at + 1) < 0x90) || (c == 0xf4 && byte(at + 1) >= 0x90))
        return 0;
    return length;
}

const std::size_t kHostLogMaxText = 16 * 1024;

} // namespace

std::string HostLog::escape(const std::string& text) {
    std::string out;
    out.reserve(text.size() < kHostLogMaxText ? text.size() : kHostLogMaxText);
    std::size_t i = 0;
    // The limit is tested on the escaped output before each whole character, so a sequence is not
    // split and the last escape may run a few bytes over. The note counts input bytes: 20000 plain
    // letters give 16384 of them and "[3616 more bytes]".
    while (i < text.size() && out.size() < kHostLogMaxText) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            hostLogHex(out, "\\x", c, 2);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            const std::size_t length = hostLogSequence(text, i);
            if (length == 0) {
                hostLogHex(out, "\\x", c, 2);
            } else if (length == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
                // C1 controls (U+0080 to U+009F) steer terminals too.
                hostLogHex(out, "\\u", static_cast<unsigned char>(text[i + 1]), 4);
            } else {
                out.append(text, i, length);
            }
            i += length == 0 ? 1 : length;
            continue;
        }
        ++i;
    }
    if (i < text.size())
        out += " [" + std::to_string(text.size() - i) + " more bytes]";
    return out;
}

void HostLog::write(int level, const std::string& utf8Text) {
    // Level 0 (start-up lines) is always written.
    if (level != 0 && (level & m_levels) == 0)
        return;
    struct timeval now;
    gettimeofday(&now, nullptr);
    struct tm parts;
    localtime_r(&now.tv_sec, &parts);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
    char head[128];
    std::snprintf(head, sizeof head, "%s.%03ld [%lu] %s: ", stamp,
                  static_cast<long>(now.tv_usec / 1000), getThreadID(), hostLogLevelName(level));
    // One message, one line: a request's text cannot forge log lines nor
    // steer the terminal of whoever reads the log.
    const std::string lineText = head + escape(utf8Text) + "\n";
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_path.empty() && m_fd >= 0)
        rotateFor(lineText.size(), now.tv_sec);
    const int fd = m_path.empty() || m_fd < 0 ? 2 : m_fd;
    // One write per line: lines of other processes appending to the same
    // file never interleave with it.
    std::size_t done = 0;
    // Goes on after a partial write or an interrupting signal; with another error the rest of the
    // entry is dropped.
    while (done < lineText.size()) {
        ssize_t n = ::write(fd, lineText.data() + done, lineText.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
}

void HostLog::line(int level, const std::string& text) {
    write(level, text);
}

void HostLog::printMsg(int level, const COruUString& text) {
    if (level != 0 && (level & m_levels) == 0)
        return;
    write(level, text.toUTF8());
}

bool HostLog::format(COruUString& text, const char* bundle, const char* key, Formattable* first,
                     Formattable* second, Formattable* third) {
    text.remove();
    if (!key)
        return false;
    Formattable args[3];
    int count = 0;
    // The arguments end at the first null: a third one after a null second is ignored.
    for (Formattable* f : {first, second, third}) {
        if (!f)
            break;
        args[count++] = *f;
    }
    icu::UnicodeString pattern;
    bool found = false;
    if (bundle) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_bundles.find(bundle);
        UResourceBundle* rb = nullptr;
        if (it == m_bundles.end()) {
            UErrorCode status = U_ZERO_ERROR;
            rb = oruOpenResourceBundle(bundle, status);
            if (U_FAILURE(status)) {
                if (rb)
                    ures_close(rb);
                rb = nullptr;
            }
            // A failed opening is remembered as null, so a missing bundle is not looked for again
            // at each message.
            m_bundles[bundle] = rb;
        } else {
            rb = it->second;
        }
        if (rb) {
            UErrorCode status = U_ZERO_ERROR;
            int32_t length = 0;
            const UChar* s = ures_getStringByKey(rb, key, &length, &status);
            if (U_SUCCESS(status) && s) {
                // Copies the characters, so the pattern can be used after the lock is released.
                pattern.setTo(s, length);
                found = true;
            }
        }
    }
    if (found) {
        UErrorCode status = U_ZERO_ERROR;
        icu::MessageFormat formatter(pattern, status);
        if (U_SUCCESS(status)) {
            icu::UnicodeString result;
            icu::FieldPosition pos(icu::FieldPosition::DONT_CARE);
            formatter.format(args, count, result, pos, status);
            if (U_SUCCESS(status)) {
                text = result;
                return true;
            }
        }
    }
    // No catalogue text: the key and its arguments.
    text = key;
    for (int i = 0; i < count; ++i) {
        icu::UnicodeString part;
        UErrorCode status = U_ZERO_ERROR;
        // Strings are added as they are; other types, such as numbers and dates, get their text
        // from a pattern holding just the one argument.
        if (args[i].getType() == Formattable::kString) {
            args[i].getString(part);
        } else {
            icu::MessageFormat one(u"{0}", status);
            icu::FieldPosition pos(icu::FieldPosition::DONT_CARE);
            if (U_SUCCESS(status))
                one.format(&args[i], 1, part, pos, status);
        }
        text.append(static_cast<UChar>(u' '));
        text.append(part);
    }
    return found;
}

void HostLog::printMsg(int level, const char* bundle, const char* key, Formattable* first,
                       Formattable* second, Formattable* third) {
    // Tested here as well as in write, to spare messages that are not logged the lookup and the
    // formatting.
    if (level != 0 && (level & m_levels) == 0)
        return;
    COruUString text;
    format(text, bundle, key, first, second, third);
    write(level, text.toUTF8());
}

void HostLog::sendMsg(const char* bundle, const char* key, Formattable* first, Formattable* second,
                      Formattable* third) {
    printMsg(1, bundle, key, first, second, third);
}

void HostLog::sendWarning(const char* bundle, const char* key, Formattable* first,
                          Formattable* second, Formattable* third) {
    printMsg(2, bundle, key, first, second, third);
}

int HostLog::getMsg(COruUString& text, const char* bundle, const char* key, Formattable* first,
                    Formattable* second, Formattable* third) {
    format(text, bundle, key, first, second, third);
    // Reports success even without a catalogue text, since the text then holds the key and its
    // arguments.
    return 1;
}
