#pragma once

#include <atomic>
#include <cstdint>

#include "OruObjectImpl.h"

// The base of the objects the host hands to every worker thread at once:
// the controller, a component's parameters and the log. The component
// objects of the workers take and drop references to them from their own
// threads at the same time (when they are initialised, for every request,
// and when the workers stop together), so their count is atomic. A lost
// update would leave the object behind after the last release, or free it
// while a worker still holds it.
template <class Base, long... Ids> class HostSharedObject : public TOruObject<Base, Ids...> {
  public:
    HostSharedObject() = default;
    HostSharedObject(const HostSharedObject&) = delete;
    HostSharedObject& operator=(const HostSharedObject&) = delete;

    void addRef() override { m_sharedCount.fetch_add(1, std::memory_order_relaxed); }
    void release() override {
        if (m_sharedCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // The current count (for tests and diagnostics).
    int32_t getRefCount() const { return m_sharedCount.load(std::memory_order_acquire); }

  private:
    std::atomic<int32_t> m_sharedCount{1};
};
