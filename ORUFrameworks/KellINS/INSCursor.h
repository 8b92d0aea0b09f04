#pragma once

#include <cstdint>

#include "GCCandArray.h"
#include "IOruCursor.h"
#include "OruObjectImpl.h"

class COruUString;
class INSIndexDefinition;
class IOruFeatureClass;
class IOruQuery;
class MTCHWrapper;
class OruMutex;

// The candidates of one geocoding index search: the features whose record
// numbers the index query selected, in the engine's order, each with the
// fields the query asked for. It keeps one reference to every candidate
// until it is destroyed. The cursor carries no scores.
class INSCursor : public TOruObject<IOruCursor, ORU_IID_CURSOR>, public COruAllocated {
  public:
    INSCursor() = default;
    ~INSCursor() override;
    INSCursor(const INSCursor&) = delete;
    INSCursor& operator=(const INSCursor&) = delete;

    // Runs the query's index expression over the definition's indexes under
    // `queryLock` (held for the whole search) and collects the candidates.
    // A search that cannot run leaves the cursor without candidates.
    void setup(IOruQuery* query, IOruFeatureClass* featureClass, INSIndexDefinition& definition,
               double spellingSensitivity, OruMutex& queryLock);

    // The next candidate (a feature) with a reference added; null past the
    // end.
    IOruRow* next() override;
    int hasMore() override;
    void reset() override { m_nPosition = -1; }
    void getCodePage(COruUString& codePage) override;
    int isValid() override { return 1; }
    void getError(COruUString& text) override;

    int getCount() const { return m_candidates.getLength(); }

  private:
    MTCHWrapper* m_pWrapper = nullptr;
    int32_t m_nPosition = -1;
    GCCandArray m_candidates;
};
