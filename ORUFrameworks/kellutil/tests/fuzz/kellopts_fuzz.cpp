// libFuzzer harness for the option parser: the first line of the input is
// the option string, the rest (split at zero bytes) the arguments. Parsing
// and reordering any of them ends without a fault and reads nothing outside
// the strings.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kellopts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t eol = input.find('\n');
    if (eol == std::string::npos)
        return 0;
    std::string optstring = input.substr(0, eol);
    optstring = optstring.c_str(); // up to a zero byte
    std::vector<std::string> args{"prog"};
    size_t start = eol + 1;
    while (start <= input.size() && args.size() < 130) {
        size_t end = input.find('\0', start);
        if (end == std::string::npos)
            end = input.size();
        args.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    vopterr = 0;
    veloru_fixArgv(argc, argv.data(), optstring.c_str());
    for (int pass = 0; pass < 2; ++pass) {
        voptind = 0;
        // Every call consumes a character or an argument, so this ends.
        for (size_t calls = 0; calls < size + 4; ++calls) {
            int r = veloru_getopt(argc, argv.data(), optstring.c_str());
            if (r == -1)
                break;
            if (voptarg)
                (void)std::strlen(voptarg);
            if (voptind > argc + 1)
                __builtin_trap();
        }
    }
    findOptName(optstring.c_str(), optstring.c_str());
    return 0;
}
