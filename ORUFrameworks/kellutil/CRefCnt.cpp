#include "CRefCnt.h"

// Out of line so that the class's virtual table and type information live
// once, in this library, for every library that derives from it.
CRefCnt::~CRefCnt() = default;

void CRefCnt::release() {
    if (--m_refCount == 0)
        delete this;
}
