#pragma once

#include <cstdint>
#include <string>

#include "INSIndexDefinition.h"
#include "IOruGCIndexService.h"
#include "OruMutex.h"
#include "OruObjectImpl.h"

class COruUString;
class IOruFeatureClass;
class MTCHWrapper;
struct _dbMasterHandle;
struct _mtchHandle;

// The geocoding index service of one feature class, index directory and
// style: it builds the indexes (index builder) or checks that they exist
// and searches them for candidates. Live services are kept in a
// process-wide cache, so that every request on the same feature class
// object, directory and style shares one service and its definition.
//
// Thread rule: a service reads its candidates through its feature class
// object and its own engine handles, which serve one search at a time; its
// searches run under its own lock. Feature class objects of different
// workers (each worker's services open their own) get services of their
// own, so their searches run side by side.
class COruGCIndexServiceImpl : public TOruObject<IOruGCIndexService, ORU_IID_GCINDEXSERVICE>,
                               public COruAllocated {
  public:
    // Enters the cache. `featureClass` must not be null (the factory checks).
    COruGCIndexServiceImpl(IOruFeatureClass* featureClass, const std::string& directory,
                           const std::string& featureClassName, const std::string& style);
    ~COruGCIndexServiceImpl() override;
    COruGCIndexServiceImpl(const COruGCIndexServiceImpl&) = delete;
    COruGCIndexServiceImpl& operator=(const COruGCIndexServiceImpl&) = delete;

    // Counted under the factory's lock: the cache finds services while
    // other threads release theirs.
    void addRef() override;
    void release() override;

    IOruCursor* findCandidates(IOruQuery* query, double spellingSensitivity) override;

    // Reads the definition and, with mode 1, builds the indexes; otherwise
    // checks that the index file is one of this system. False when the
    // service cannot serve.
    bool initIndexes(int mode);

    // True when the cache key is this service's.
    bool isFor(const IOruFeatureClass* featureClass, const std::string& directory,
               const std::string& featureClassName, const std::string& style) const;
    const std::string& getBaseName() const { return m_baseName; }
    INSIndexDefinition& getDefinition() { return m_definition; }

    // The live service of that key, or null; the factory's lock must be held.
    static COruGCIndexServiceImpl* findLocked(const IOruFeatureClass* featureClass,
                                              const std::string& directory,
                                              const std::string& featureClassName,
                                              const std::string& style);
    // The factory's lock.
    static OruMutex& factoryLock();
    // For tests: the number of live services.
    static int liveServices();

  private:
    bool buildIndexes();

    COruGCIndexServiceImpl* m_pPrev = nullptr;
    COruGCIndexServiceImpl* m_pNext = nullptr;
    std::string m_directory;
    std::string m_featureClassName;
    std::string m_style;
    std::string m_baseName;
    _mtchHandle* m_pLibrary = nullptr;
    _dbMasterHandle* m_pMaster = nullptr;
    MTCHWrapper* m_pMtch = nullptr;
    IOruFeatureClass* m_pFeatureClass = nullptr;
    INSIndexDefinition m_definition;
    // Held for the whole of each candidate search (recursive).
    OruMutex m_queryLock;
};
