#pragma once

// Stand-ins for what the host hands a service component, for tests that run
// a component in process.

#include <string>
#include <utility>

#include "IOruServerRequestStream.h"

namespace hosttest {

// The request text as the host hands it over; created with one reference,
// freed by its last release.
class RequestText : public IOruServerRequestStream {
  public:
    explicit RequestText(std::string text) : m_text(std::move(text)) {}
    void addRef() override { ++m_count; }
    void release() override {
        if (--m_count == 0)
            delete this;
    }
    const char* getText() override { return m_text.c_str(); }

  private:
    std::string m_text;
    int m_count = 1;
};

} // namespace hosttest
