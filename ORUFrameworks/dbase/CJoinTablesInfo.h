#pragma once

#include <vector>

#include "COruUString.h"
#include "OruObjectImpl.h"

// The joins of a query's join expression, parsed:
//   FROM [STATES.STATE_ID], TO [CITIES.STATE], TYPE [SCAN]; FROM [...], ...
// Joins are separated by ';'; a join has three parts separated by ',' in any
// order. Every name is upper-cased.
class CJoinTablesInfo : public TOruObject<IOruObject>, public COruAllocated {
  public:
    struct Join {
        COruUString fromTable;
        COruUString toTable;
        COruUString fromField;
        COruUString toField;
        COruUString type;
    };

    CJoinTablesInfo() = default;

    // True when every join is valid (an empty expression gives no joins);
    // false at the first invalid one. The joins parsed before stay.
    bool parse(const COruUString& expression);

    int getCount() const { return static_cast<int>(m_joins.size()); }
    // The join at `index`, or null out of range.
    const Join* getJoin(int index) const;

  private:
    static bool parseJoin(const COruUString& text, Join& join);
    std::vector<Join> m_joins;
};
