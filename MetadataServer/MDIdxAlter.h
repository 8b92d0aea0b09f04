#pragma once

#include "zel.h"

struct _InstanceData;

// Alters (or creates) the index of an engine XML column from an
// index-definition file. The service runs it when it sets up a catalogue;
// the index-alteration program from its command line. Problems are printed
// on standard output.
class MDIdxAlter {
  public:
    explicit MDIdxAlter(_InstanceData* service) : m_service(service) {}
    // mode 1 creates the column, any other mode alters it; 0 or an engine
    // code (-1 when the file cannot be read). `verify` asks on standard
    // input before altering.
    long AlterIndex(ZE_CONNECTION connection, int mode, const char* table, const char* column,
                    const char* indexFile, const char* indexName, int indexType, long minimumId,
                    const char* keyword, int verify);

  private:
    _InstanceData* m_service; // not owned, not used
};

// Reads an index-definition file into `index`: 0, or -1 after a printed
// error.
int S_populate_index_from_file(ZE_CONNECTION connection, const char* fileName,
                               ZE_XMLINDEXINFO index);

// Prints an engine failure ("\nError %d: %s.\n", then the extended error of
// the stream, else of the connection, when there is one) on standard output
// and frees a given stream: true for 0 and ZE_FINISHED, else false.
bool MDReportEngineError(long code, ZE_CONNECTION connection, ZE_STREAM stream);

// The extended error of the stream, else of the connection, into `error`
// (its first message ended): true when one could be read.
bool MDReadExtError(ZE_CONNECTION connection, ZE_STREAM stream, ZE_ERROR* error);
