#pragma once

// Replays a fuzz corpus in a test: every case file of `directory` (names
// not starting with a dot) is read whole and handed to `one(data, size)`
// under a trace of its name. The directory must exist and hold a case.

#include <dirent.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hostfuzz {

template <class One> void walkCorpus(const std::string& directory, One one) {
    DIR* d = opendir(directory.c_str());
    ASSERT_NE(d, nullptr) << directory;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(d);
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        std::ifstream in(directory + "/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string data = bytes.str();
        SCOPED_TRACE(name);
        one(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
}

} // namespace hostfuzz
