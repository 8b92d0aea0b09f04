#pragma once

#include <vector>

#include "COruFieldCollectionImpl.h"

class IOruField;

// The field list of a table, asked for each field of each record it reads:
// each entry's field interface is found once, when the list is complete
// (seal), rather than by a cast at every call. An entry changed after the
// seal is still answered by the cast.
class CDbfFieldCollection : public COruFieldCollectionImpl {
  public:
    CDbfFieldCollection() = default;

    // Notes the field interface of every entry as it is now. Called once
    // the list is built, before it is shared; nothing changes it after.
    void seal();

    IOruField* getField(int i) const override;

  private:
    struct Entry {
        TOruRef<IOruObject> object; // held, so that its address stays its own
        IOruField* field = nullptr;
    };
    std::vector<Entry> m_entries;
};
