#include "CorpusRecord.h"

#include "CorpusFile.h"

namespace oradrv {

void recordForCorpus(std::string_view sql) {
    sqlcompat::appendCorpusEntry(sql, "ORA_CORPUS_DIR", ".sql");
}

} // namespace oradrv
