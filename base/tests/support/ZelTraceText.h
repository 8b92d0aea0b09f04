// Reading a call trace in tests: its text with the addresses masked, the
// argument and field lines as the printers write them, and the file cut
// into its calls.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZelTestDir.h"

// A trace's text with every address as ADDR (addresses differ per run).
inline std::string ztMasked(const std::string& text) {
    return std::regex_replace(text, std::regex("0x[0-9a-f]+"), "ADDR");
}
inline std::string ztFile(const std::string& path) {
    return ztMasked(ZelTestDir::read(path));
}

// An argument line: the io word padded to 23 columns, a blank, the rest.
inline std::string ztLine(const char* word, const std::string& rest) {
    char head[32];
    std::snprintf(head, sizeof head, "%-23s", word);
    return std::string(head) + " " + rest + "\n";
}

// A field line: indent blanks, the name padded to width, the value.
inline std::string ztField(int indent, int width, const char* name, const std::string& value) {
    char head[128];
    std::snprintf(head, sizeof head, "%*s%-*s", indent, "", width, name);
    return std::string(head) + value + "\n";
}

// The calls of a trace: each header's name and the lines after it.
struct ZtCall {
    std::string name;
    std::string lines;
};
inline std::vector<ZtCall> ztCalls(const std::string& text) {
    std::vector<ZtCall> out;
    const std::string mark = "\n~~Function: ";
    size_t at = text.find(mark);
    while (at != std::string::npos) {
        size_t start = at + mark.size();
        size_t eol = text.find('\n', start);
        size_t next = text.find(mark, eol);
        out.push_back(
            {text.substr(start, eol - start),
             text.substr(eol + 1, next == std::string::npos ? std::string::npos : next - eol - 1)});
        at = next;
    }
    return out;
}

// The calls of a connection's trace file, after checking that the file is
// private (mode 0600) and shows the connection's password only masked;
// names receives the calls' names in order.
inline std::vector<ZtCall> ztPrivateCalls(const std::string& path, const std::u16string& password,
                                          std::vector<std::string>* names) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = ztFile(path);
    EXPECT_EQ(text.find(std::string(password.begin(), password.end())), std::string::npos);
    EXPECT_NE(text.find(ztLine("Input Value:", "STRING password '********'")), std::string::npos);
    std::vector<ZtCall> calls = ztCalls(text);
    names->clear();
    for (const ZtCall& c : calls)
        names->push_back(c.name);
    return calls;
}
