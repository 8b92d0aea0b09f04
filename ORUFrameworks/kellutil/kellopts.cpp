/*
 * Reads command-line options one at a time, with short and long names declared in one option
 * string. The parser's place is voptind plus a hidden offset into a bundle such as "-vf", so
 * successive calls walk through argv. Parsing stops at the first operand; calling veloru_fixArgv
 * beforehand brings later options to the front. Both use the same two lookup functions to
 * interpret the option string.
 */
#include "kellopts.h"

#include <cstdio>
#include <cstring>

int voptind = 1;
char* voptarg = nullptr;
int voptopt = 0;
int vopterr = 1;

namespace {

// Position inside argv[g_posArg]; 0 when the next call starts a new argument.
int g_pos = 0;
// Records which argument g_pos belongs to, so a voptind changed by the caller is noticed and the
// stale offset dropped.
int g_posArg = -1;

const char* programName(char** argv) {
    const char* p = argv[0];
    if (!p)
        return "";
    if (const char* s = std::strrchr(p, '/'))
        return s + 1;
    if (const char* s = std::strrchr(p, '\\'))
        return s + 1;
    return p;
}

int longNameLength(const char* name) {
    // "file=a.txt" gives 4; a name without '=' gives its full length.
    const char* eq = std::strchr(name, '=');
    return static_cast<int>(eq ? eq - name : std::strlen(name));
}

void longMessage(char** argv, const char* text, const char* name) {
    if (vopterr)
        std::fprintf(stderr, "%s: %s -- %.*s\n", programName(argv), text, longNameLength(name),
                     name);
}

void shortMessage(char** argv, const char* text, int c) {
    if (vopterr)
        std::fprintf(stderr, "%s: %s -- %c\n", programName(argv), text, c);
}

bool takesArgument(const char* optionChar) {
    // Reading one past the option character stays inside the string: at worst it is the
    // terminating null.
    return optionChar[1] == ':';
}

} // namespace

const char* findOptChar(const char* optstring, int c) {
    if (!optstring || c <= 0 || c > 255 || c == ':' || c == '(' || c == ')')
        return nullptr;
    // Letters inside parentheses belong to long names: in "f:(file)v" the character 'i' is not an
    // option.
    int depth = 0;
    for (const char* p = optstring; *p; ++p) {
        unsigned char ch = static_cast<unsigned char>(*p);
        if (ch == '(')
            ++depth;
        else if (ch == ')') {
            if (depth > 0)
                --depth;
        } else if (depth == 0 && ch == c) {
            return p;
        }
    }
    return nullptr;
}

const char* findOptName(const char* optstring, const char* name) {
    if (!optstring || !name)
        return nullptr;
    const int len = longNameLength(name);
    if (len == 0)
        return nullptr;
    for (const char* p = optstring; *p; ++p) {
        if (*p != '(')
            continue;
        const char* start = p + 1;
        const char* end = std::strchr(start, ')');
        if (!end)
            return nullptr; // unclosed group: nothing after it is a name
        if (end - start == len && std::memcmp(start, name, static_cast<size_t>(len)) == 0) {
            // Walk back over the groups before this one to the option character.
            const char* q = p;
            // For "input" in "f:(file)(input)" the walk passes "(file)", then ':', and returns the
            // 'f', so several long names can share one option character.
            while (q > optstring) {
                char before = q[-1];
                if (before == ')') {
                    const char* open = q - 1;
                    while (open > optstring && *open != '(')
                        --open;
                    if (*open != '(')
                        return nullptr;
                    q = open;
                } else if (before == ':') {
                    --q;
                } else if (before == '(') {
                    return nullptr;
                } else {
                    return q - 1;
                }
            }
            return nullptr;
        }
        p = end;
    }
    return nullptr;
}

int veloru_getopt(int argc, char** argv, const char* optstring) {
    if (argc < 2 || !argv || !optstring || !*optstring)
        return -1;
    if (voptind < 1) {
        voptind = 1;
        g_pos = 0;
    }
    voptarg = nullptr;
    if (voptind >= argc) {
        g_pos = 0;
        return -1;
    }
    if (g_pos != 0 && g_posArg != voptind)
        g_pos = 0; // the caller moved voptind
    char* arg = argv[voptind];
    if (!arg) {
        g_pos = 0;
        return -1;
    }
    if (g_pos == 0) {
        // A lone "-" or an operand ends parsing without moving voptind, so the caller finds the
        // operands from there on.
        if (arg[0] != '-' || arg[1] == 0)
            return -1;
        g_pos = 1;
        g_posArg = voptind;
    } else if (std::strlen(arg) <= static_cast<size_t>(g_pos)) {
        // The argument changed under us; start with the next one.
        g_pos = 0;
        ++voptind;
        return veloru_getopt(argc, argv, optstring);
    }

    // A '-' marks a long option at the start of the argument; further inside a bundle it is looked
    // up like another character.
    const bool longOption = g_pos == 1 && arg[1] == '-';
    voptopt = static_cast<unsigned char>(arg[g_pos++]);

    if (!longOption) {
        const bool last = arg[g_pos] == 0;
        // The bundle is used up, so voptind moves now; an argument, if one is needed, is then the
        // element at voptind.
        if (last) {
            g_pos = 0;
            ++voptind;
        }
        const char* oc = findOptChar(optstring, voptopt);
        if (!oc) {
            shortMessage(argv, "invalid option", voptopt);
            return -2;
        }
        if (!takesArgument(oc))
            return voptopt;
        if (voptind < argc) {
            // "-fout" gives "out" from the same element, "-f out" gives the next element. Either
            // way voptind ends just past the argument.
            voptarg = last ? argv[voptind] : arg + g_pos;
            g_pos = 0;
            ++voptind;
            return voptopt;
        }
        shortMessage(argv, "option requires an argument", voptopt);
        return -3;
    }

    g_pos = 0;
    // Moved before the checks, so a rejected long option is passed over too and the next call goes
    // on behind it.
    ++voptind;
    if (arg[2] == 0)
        return -1; // "--" ends the options
    const char* name = arg + 2;
    const char* oc = findOptName(optstring, name);
    if (!oc) {
        longMessage(argv, "invalid option", name);
        voptopt = '-';
        return -2;
    }
    voptopt = static_cast<unsigned char>(*oc);
    const char* eq = std::strchr(name, '=');
    if (takesArgument(oc)) {
        // "--file=" yields an empty string, which counts as a given argument. voptarg points into
        // argv and is not a copy.
        if (eq) {
            voptarg = const_cast<char*>(eq + 1);
            return voptopt;
        }
        if (voptind < argc) {
            voptarg = argv[voptind++];
            return voptopt;
        }
        longMessage(argv, "option requires an argument", name);
        return -3;
    }
    if (eq) {
        longMessage(argv, "option does not take an argument", name);
        return -3;
    }
    return voptopt;
}

void veloru_fixArgv(int argc, char** argv, const char* optstring) {
    enum { MAX_ARGS = 99 };
    if (argc > MAX_ARGS || argc < 3 || !argv || !optstring)
        return;
    // The two arrays together receive argv[1] to argv[argc - 1], at most 98 pointers, so neither
    // can overflow.
    char* options[MAX_ARGS];
    char* operands[MAX_ARGS];
    int nOptions = 0;
    int nOperands = 0;
    bool afterDashes = false;
    for (int i = 1; i < argc;) {
        char* a = argv[i];
        if (afterDashes || !a || a[0] != '-' || a[1] == 0) {
            operands[nOperands++] = a;
            ++i;
            continue;
        }
        bool two = false;
        if (a[1] == '-') {
            if (a[2] == 0) {
                // The "--" itself becomes the last of the options, so veloru_getopt still stops
                // there: "a -f x -- -b" turns into "-f x -- a -b".
                afterDashes = true;
            } else {
                const char* name = a + 2;
                const char* oc = findOptName(optstring, name);
                two = oc && takesArgument(oc) && !std::strchr(name, '=') && i + 1 < argc;
            }
        } else {
            // In "-vf out" the f ends its bundle and takes the next element along; "-fout" stands
            // alone. An unknown letter ends the scan and the argument counts as one element.
            for (int k = 1; a[k]; ++k) {
                const char* oc = findOptChar(optstring, static_cast<unsigned char>(a[k]));
                if (!oc)
                    break;
                if (takesArgument(oc)) {
                    two = a[k + 1] == 0 && i + 1 < argc;
                    break;
                }
            }
        }
        options[nOptions++] = a;
        if (two)
            options[nOptions++] = argv[i + 1];
        i += two ? 2 : 1;
    }
    int j = 1;
    for (int k = 0; k < nOptions; ++k)
        argv[j++] = options[k];
    for (int k = 0; k < nOperands; ++k)
        argv[j++] = operands[k];
}
