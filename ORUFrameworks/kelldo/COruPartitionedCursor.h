#pragma once

#include <vector>

#include "COruUString.h"
#include "IOruCursor.h"
#include "OruObjectImpl.h"

class IOruFeatureClass;
class IOruQuery;

// The rows of several feature classes searched with one query, class after
// class. A class is searched when the cursor reaches it; a class whose
// search fails makes the cursor invalid and ends it (a partial result is
// never handed out as complete).
class COruPartitionedCursor : public TOruObject<IOruCursor, ORU_IID_CURSOR>, public COruAllocated {
  public:
    // Holds a reference to every class and to the query.
    COruPartitionedCursor(const std::vector<IOruFeatureClass*>& classes, IOruQuery* query);
    ~COruPartitionedCursor() override;
    COruPartitionedCursor(const COruPartitionedCursor&) = delete;
    COruPartitionedCursor& operator=(const COruPartitionedCursor&) = delete;

    IOruRow* next() override;
    int hasMore() override;
    void reset() override;
    void getCodePage(COruUString& codePage) override;
    int isValid() override { return m_nValid; }
    void getError(COruUString& text) override { text = m_error; }

  private:
    // Moves to the next class with rows; false at the end or on failure.
    bool advance();

    std::vector<IOruFeatureClass*> m_classes;
    IOruQuery* m_pQuery;
    IOruCursor* m_pCurrent = nullptr;
    size_t m_nNext = 0;
    int32_t m_nValid = 1;
    COruUString m_error;
};
