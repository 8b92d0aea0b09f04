// libFuzzer harness: arbitrary bytes as a storage keyword (DBTUNE) file, read
// whole, for one keyword, and as the system tables' storage (run it with
// -close_fd_mask=2 to keep the messages out of the log).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "oru_test_tempdir.h"
#include "zeldbtune.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = orutest::runDir("zel_dbtune_fuzz.") + "/input";
    static const char* const path = file.c_str();
    static int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    std::string narrow(path);
    std::u16string wide(narrow.begin(), narrow.end());
    ZE_DBTUNEKEYWORD** list = nullptr;
    int count = 0;
    if (ZES_dbtuneinfo_read_file(&list, &count, wide.c_str(), nullptr) == 0)
        ZES_dbtunekeywordinfo_free_list(list, count);
    if (ZES_dbtuneinfo_read_file(&list, &count, wide.c_str(), u"DEFAULTS") == 0)
        ZES_dbtunekeywordinfo_free_list(list, count);
    auto rec = std::make_unique<ZES_DBTUNE_SYSCONFIG>();
    ZES_dbtuneFile_read_sysconfig(u"K", wide.c_str(), rec.get());
    return 0;
}
