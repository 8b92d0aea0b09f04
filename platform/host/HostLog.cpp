#include "HostLog.h"

#include <ctime>
#include <sys/time.h>

#include <unicode/msgfmt.h>
#include <unicode/ures.h>

#include "COruUString.h"
#include "kellinit.h"
#include "kellthread.h"

HostLog::HostLog(const std::string& path, int levels) : m_levels(levels) {
    if (!path.empty()) {
        m_file = std::fopen(path.c_str(), "a");
        m_ok = m_file != nullptr;
    }
}

HostLog::~HostLog() {
    for (auto& b : m_bundles)
        if (b.second)
            ures_close(b.second);
    if (m_file)
        std::fclose(m_file);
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

} // namespace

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
    std::string lineText = head + utf8Text;
    // One message, one line: line breaks inside a message are written as
    // blanks so that a request's text cannot forge log lines.
    for (char& c : lineText)
        if (c == '\n' || c == '\r')
            c = ' ';
    lineText += '\n';
    std::lock_guard<std::mutex> lock(m_mutex);
    std::FILE* out = m_file ? m_file : stderr;
    std::fwrite(lineText.data(), 1, lineText.size(), out);
    std::fflush(out);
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
            m_bundles[bundle] = rb;
        } else {
            rb = it->second;
        }
        if (rb) {
            UErrorCode status = U_ZERO_ERROR;
            int32_t length = 0;
            const UChar* s = ures_getStringByKey(rb, key, &length, &status);
            if (U_SUCCESS(status) && s) {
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
    return 1;
}
