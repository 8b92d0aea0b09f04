#pragma once

#include <cstdint>

#include "IOruObject.h"
#include "OruDataIds.h"

class COruUString;

// Description of one attribute column (interface id 13).
class IOruField : public IOruObject {
  public:
    // Field type codes. Whoever lists fields keeps the two pseudo fields.
    typedef int32_t Type;
    enum : int32_t {
        TYPE_ROWID = -99, // "#ID#"
        TYPE_SHAPE = -98, // "#SHAPE#"
        TYPE_LOGICAL = -7,
        TYPE_INTEGER = 4,
        TYPE_SMALLINT = 5,
        TYPE_FLOAT = 6,
        TYPE_DOUBLE = 8,
        TYPE_TEXT = 12,
        TYPE_LONGTEXT = 13,
        TYPE_LONGUNICODETEXT = 15,
        TYPE_OTHER = 56,
        TYPE_DATE = 91,
        TYPE_BLOB = 2005,
    };

    // The column width.
    virtual uint32_t getSize() const = 0;
    virtual const COruUString& getName() const = 0;
    // Decimal places.
    virtual uint8_t getPrecision() const = 0;
    virtual Type getType() const = 0;
    // The display name; empty unless given.
    virtual const COruUString& getAlias() const = 0;

    uint32_t getWidth() const { return getSize(); }
};
