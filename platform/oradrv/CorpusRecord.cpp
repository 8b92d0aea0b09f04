#include "CorpusRecord.h"

#include <cstdlib>

#include "CorpusFile.h"

namespace oradrv {

std::string corpusDirectory() {
    const char* dir = std::getenv("ORA_CORPUS_DIR");
    return dir != nullptr ? dir : "";
}

void recordForCorpus(std::string_view sql, const std::string& dir) {
    if (!dir.empty())
        sqlcompat::appendCorpusEntryTo(sql, dir.c_str(), ".sql");
}

} // namespace oradrv
