#pragma once

#include "IOruRefCnt.h"

// Interface ids answered by the utility library's classes.
enum {
    ORU_IID_HASHTABLE = 18,
    ORU_IID_HASHEDOBJECT = 19,
    ORU_IID_OBJECT = 24,
    ORU_IID_KEY = 54,
    ORU_IID_OBJECTDICTIONARY = 59,
    ORU_IID_ERRORHANDLER = 62,
};

// A reference-counted object found by numeric interface id.
class IOruObject : public IOruRefCnt {
  public:
    // The object with one reference added when it answers to `id`, else null.
    virtual IOruObject* queryInterface(long id) = 0;
    // A new object holding one reference, or null when the class cannot copy.
    virtual IOruObject* clone() const = 0;
};
