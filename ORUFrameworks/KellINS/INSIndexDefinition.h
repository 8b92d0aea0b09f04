#pragma once

#include <string>
#include <vector>

class COruString;
class INSIndex;
class IOruRow;
class MTCHWrapper;
struct _dbMasterHandle;
struct _mtchHandle;

// The geocoding indexes of one feature class and style as the index
// definition file (".xrf") describes them: the index file and its indexes.
// It has a matching-engine library handle and master index of its own, on
// which the index file is opened without following symbolic links.
class INSIndexDefinition {
  public:
    INSIndexDefinition();
    ~INSIndexDefinition();
    INSIndexDefinition(const INSIndexDefinition&) = delete;
    INSIndexDefinition& operator=(const INSIndexDefinition&) = delete;

    // Reads base + ".xrf". The index file it names must lie in
    // `indexDirectory`. When the definition says which feature class and
    // style it was written for, they must be `featureClass` and `style`.
    // False (with a message, and no index kept) when it cannot be used.
    bool read(const std::string& base, const std::string& indexDirectory,
              const std::string& featureClass, const std::string& style);
    // The indexes of `other` with `indexFile` as their file (a build beside
    // the live file).
    bool copyFrom(const INSIndexDefinition& other, const std::string& indexFile);

    // Opens every index (mode 1 read and write, creating what is missing; 0
    // read only); stops at the first that fails (false), leaving the ones
    // before open.
    bool openAll(int records, int mode);
    // Closes every open index: true when every close succeeded.
    bool closeAll();
    void addRow(IOruRow* row, long record);
    // Every key field of every index followed by one blank.
    void appendFields(std::string& out) const;
    // "FILE <index file>\n", "INDEX <seq> <name>\n" per index, then "END".
    void makeXref(std::string& out) const;

    int getIndexCount() const { return static_cast<int>(m_indexes.size()); }
    // Null outside 0 .. count - 1.
    INSIndex* getIndex(int i) const;
    void getHandles(_mtchHandle*& library, _dbMasterHandle*& master) const;
    const std::string& getPath() const { return m_path; }
    const std::string& getIndexFile() const { return m_indexFile; }

  private:
    void clear();

    _mtchHandle* m_pLibrary = nullptr;
    _dbMasterHandle* m_pMaster = nullptr;
    MTCHWrapper* m_pWrapper = nullptr; // borrowing; shared by the indexes
    std::string m_path;
    std::string m_indexFile;
    std::vector<INSIndex*> m_indexes;
};
