#pragma once

// KeptTranslations: the translations of the Oracle texts a thread prepared
// last, so that a text prepared again (the layer prepares the same few texts
// for every query) is not translated again, with each translation's
// placeholder positions by name. The translation of a text depends on the
// text alone; only texts that translated are kept. Bounded (the least
// recently used goes first); one per thread, as sessions are.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "OraToPg.h"

namespace oradrv {

struct KeptTranslation {
    sqlcompat::Translation tr;
    // 1-based position of each distinct placeholder, by its upper-case name.
    std::unordered_map<std::string, uint32_t> positions;
};

class KeptTranslations {
  public:
    static constexpr size_t kCapacity = 256;
    // The translation of sql: a kept one, or one made now (and kept). Null
    // with why set when no rule translates the text.
    static std::shared_ptr<const KeptTranslation> translate(std::string_view sql, std::string& why);
};

} // namespace oradrv
