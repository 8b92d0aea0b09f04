#include "KeptTranslations.h"

#include <list>
#include <utility>

namespace oradrv {

namespace {

struct Lru {
    using Entry = std::pair<std::string, std::shared_ptr<const KeptTranslation>>;
    std::list<Entry> order; // most recently used first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> byText;
};

} // namespace

std::shared_ptr<const KeptTranslation> KeptTranslations::translate(std::string_view sql,
                                                                   std::string& why) {
    thread_local Lru kept;
    auto it = kept.byText.find(sql);
    if (it != kept.byText.end()) {
        kept.order.splice(kept.order.begin(), kept.order, it->second);
        return it->second->second;
    }
    auto made = std::make_shared<KeptTranslation>();
    if (!sqlcompat::translateOracle(sql, made->tr, why))
        return nullptr;
    for (size_t i = 0; i < made->tr.binds.size(); ++i)
        made->positions.emplace(made->tr.binds[i], static_cast<uint32_t>(i + 1));
    kept.order.emplace_front(std::string(sql), made);
    kept.byText.emplace(kept.order.front().first, kept.order.begin());
    if (kept.order.size() > kCapacity) {
        kept.byText.erase(kept.order.back().first);
        kept.order.pop_back();
    }
    return made;
}

} // namespace oradrv
