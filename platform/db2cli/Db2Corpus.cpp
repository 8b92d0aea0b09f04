/*
 * Passes each DB2 text to the corpus writer under DB2's settings.
 */
#include "Db2Corpus.h"

#include "CorpusFile.h"

namespace db2cli {

void recordDb2Text(std::string_view sql) {
    sqlcompat::appendCorpusEntry(sql, "DB2_CORPUS_DIR", ".db2.sql");
}

} // namespace db2cli
