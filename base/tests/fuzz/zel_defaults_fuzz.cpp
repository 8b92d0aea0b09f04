// libFuzzer harness: arbitrary bytes as the server defaults file, read quietly
// and with its warnings; run it with -close_fd_mask=2 to keep
// the warnings out of the log.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "oru_test_tempdir.h"
#include "zelconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = orutest::runDir("zel_defaults_fuzz.") + "/input";
    static const char* const path = file.c_str();
    static int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    auto record = std::make_unique<ServerConfigRecord>();
    read_configuration(record.get(), path, 1, 1);
    read_configuration(record.get(), path, 5, 0);
    return 0;
}
