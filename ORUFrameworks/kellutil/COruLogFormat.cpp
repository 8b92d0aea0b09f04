/*
 * Builds a log line from a template of percent codes. The constructor fixes the date, time,
 * process, thread and level as texts; fill then walks the template, copies plain characters and
 * sends values to add_reg and the message to add_msg. Some codes write nothing but switch quoting,
 * escaping or flattening for the codes after them, so their order in the template matters. fill
 * leaves the stored texts unchanged, so one object can fill several lines.
 */
#include "COruLogFormat.h"

#include <cstdio>

#include <unicode/uchar.h>

#include "kelllog.h"
#include "kellthread.h"

namespace {

// Widths above this are taken as this: a template from a configuration file
// must not make one line take gigabytes (nor overflow the width).
const int kMaxWidth = 4096;

icu::UnicodeString US(const char16_t* text) {
    return icu::UnicodeString(text);
}

bool isFormatDigit(UChar c) {
    return c >= u'0' && c <= u'9';
}

void appendSpaces(COruUString& line, int count) {
    for (int i = 0; i < count; ++i)
        line.append(static_cast<UChar>(u' '));
}

} // namespace

COruLogFormat::COruLogFormat(int level, DateTime* when, void* dateFormat, void* timeFormat) {
    veloru_getDateAndTime(m_date, m_time, when, dateFormat, timeFormat);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", getProcessID());
    m_pid = buf;
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(getThreadID()));
    m_tid = buf;
    m_level = veloru_logLevelName(level);
}

void COruLogFormat::add_reg(COruUString& line, const COruUString& value, bool quote, int mode,
                            int width) {
    if (quote)
        line.append(static_cast<UChar>(u'"'));
    int length = value.length();
    // A positive width pads on the left and a negative one on the right: "ab" becomes "   ab" with
    // 5 and "ab   " with -5. Longer values are not cut. Once an escaping mode is on, widths have
    // no effect.
    if (mode == 0 && width > 0 && width > length) {
        appendSpaces(line, width - length);
        line.append(value);
    } else if (mode == 0 && width < 0 && -width > length) {
        line.append(value);
        appendSpaces(line, -width - length);
    } else {
        line.append(value);
    }
    if (quote)
        line.append(static_cast<UChar>(u'"'));
}

void COruLogFormat::add_msg(COruUString& line, const COruUString& message, bool quote, int mode,
                            bool flatten) {
    if (quote)
        line.append(static_cast<UChar>(u'"'));
    COruUString text(message);
    text.strip();
    // strip keeps a lone first character; a message of white space adds nothing.
    if (text.length() == 1 && u_isspace(text.charAt(0)))
        text.remove();
    switch (mode) {
    case 'c':
        text.findAndReplace(US(u"\""), US(u"\"\""));
        break;
    case 's':
        // Backslashes are doubled first; done later, this would also double the ones added before
        // quotes and dollar signs.
        text.findAndReplace(US(u"\\"), US(u"\\\\"));
        text.findAndReplace(US(u"\""), US(u"\\\""));
        text.findAndReplace(US(u"$"), US(u"\\$"));
        break;
    case 'x':
        text.Escape();
        break;
    default:
        break;
    }
    // With flatten, a CR LF pair becomes one space. Without it, line feeds stay, and carriage
    // returns are dropped only when no escaping mode is on.
    if (flatten) {
        text.findAndReplace(US(u"\r"), US(u""));
        text.findAndReplace(US(u"\n"), US(u" "));
    } else if (mode == 0) {
        text.findAndReplace(US(u"\r"), US(u""));
    }
    line.append(text);
    if (quote)
        line.append(static_cast<UChar>(u'"'));
}

void COruLogFormat::fill(COruUString& line, COruUString& lineTemplate, const COruUString& message) {
    // line must not be the same object as lineTemplate or message, since it is emptied before they
    // are read.
    line.remove();
    // The codes are ASCII: the template is read as UTF-16, so literal text in
    // any script is copied unchanged.
    icu::UnicodeString defaultTemplate(ORU_LOG_DEFAULT_TEMPLATE, -1, US_INV);
    const icu::UnicodeString& t = lineTemplate.isEmpty() ? defaultTemplate : lineTemplate;
    const int32_t n = t.length();

    // These switches start off for each call and no code turns them off again; a later %c, %s or
    // %x only replaces the mode. In "%m%q" the message is therefore not quoted.
    int mode = 0;
    bool quoteReg = false, quoteMsg = false, flatten = false, upper = false;

    int32_t i = 0;
    while (i < n) {
        UChar c = t.charAt(i);
        if (c != u'%') {
            line.append(c);
            ++i;
            continue;
        }
        int32_t j = i + 1;
        bool negative = false;
        int width = 0;
        if (j < n && t.charAt(j) == u'-') {
            negative = true;
            ++j;
        }
        while (j < n && isFormatDigit(t.charAt(j))) {
            width = width * 10 + (t.charAt(j) - u'0');
            // Capping after each digit keeps the next step at 40969 or less, so a long run of
            // digits cannot overflow: "%99999d" gets width 4096.
            if (width > kMaxWidth)
                width = kMaxWidth;
            ++j;
        }
        if (j >= n) { // an unfinished code at the end
            line.append(static_cast<UChar>(u'%'));
            // Leaves the loop, so a trailing "%-5" prints just the percent sign and its width is
            // dropped.
            break;
        }
        if (negative)
            width = -width;
        UChar code = t.charAt(j);
        i = j + 1;
        switch (code) {
        case u'd':
            add_reg(line, m_date, quoteReg, mode, width);
            break;
        case u't':
            add_reg(line, m_time, quoteReg, mode, width);
            break;
        case u'p':
            add_reg(line, m_pid, quoteReg, mode, width);
            break;
        case u'h':
            add_reg(line, m_tid, quoteReg, mode, width);
            break;
        case u'l':
            add_reg(line, m_level, quoteReg, mode, width);
            break;
        case u'm':
            add_msg(line, message, quoteMsg, mode, flatten);
            break;
        case u'D':
        case u'T':
        case u'P':
        case u'H':
        case u'L':
        case u'M':
            // Names are written without width, quotes or escaping; only %u, when it came earlier,
            // affects them.
            line.append(icu::UnicodeString(logTknToName(code, upper), -1, US_INV));
            break;
        case u'Q':
            line.append(static_cast<UChar>(u'"'));
            break;
        case u'%':
            line.append(static_cast<UChar>(u'%'));
            break;
        case u'c':
        case u's':
        case u'x':
            mode = code;
            break;
        case u'q':
            quoteReg = quoteMsg = true;
            break;
        case u'y':
            quoteReg = true;
            break;
        case u'z':
            quoteMsg = true;
            break;
        case u'f':
            flatten = true;
            break;
        case u'u':
            upper = true;
            break;
        default:
            // An unknown code is copied, but a width before it is lost: "%5k" gives "%k".
            line.append(static_cast<UChar>(u'%'));
            line.append(code);
            break;
        }
    }
    line.strip();
}
