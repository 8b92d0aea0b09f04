#pragma once

#include "wincom.h"

// The one reference-counting base of this system's COM objects: a plain
// count (objects live on one thread), QueryInterface answered from the
// derived class's interface table, and the process-wide live count that
// the leak checks read.
//
// A class derives from its interfaces and from WincomObject, and answers
// `findInterface` with the matching base pointer (or null), e.g.
//   void* findInterface(REFIID iid) override {
//       if (iid == IID_IPoint || iid == IID_IGeometry) return static_cast<IPoint*>(this);
//       return nullptr;
//   }
// The macro WINCOM_UNKNOWN(primary) supplies the three IUnknown operations.
class WincomObject {
  public:
    WincomObject();
    virtual ~WincomObject();
    WincomObject(const WincomObject&) = delete;
    WincomObject& operator=(const WincomObject&) = delete;
    virtual void* findInterface(REFIID iid) = 0;

    HRESULT wincomQuery(REFIID iid, void** object, IUnknown* self);
    ULONG wincomAddRef() { return ++m_refs; }
    ULONG wincomRelease() {
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

  private:
    ULONG m_refs = 1;
};

#define WINCOM_UNKNOWN(primary)                                                                    \
    HRESULT QueryInterface(REFIID iid, void** object) override {                                   \
        return wincomQuery(iid, object, static_cast<primary*>(this));                              \
    }                                                                                              \
    ULONG AddRef() override {                                                                      \
        return wincomAddRef();                                                                     \
    }                                                                                              \
    ULONG Release() override {                                                                     \
        return wincomRelease();                                                                    \
    }
