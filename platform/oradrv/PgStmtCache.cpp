/*
 * Keeps prepared server statements in a recency list, with a map from types and text to positions
 * in it. A find or an add brings a statement to the front, and trim walks from the back dropping
 * those no handle holds, judged by shared_ptr use counts. A dropped statement's name goes to
 * unwanted_ from remove when idle, or from release when its last handle lets go. The list and the
 * map change together.
 */
#include "PgStmtCache.h"

namespace oradrv {

// Types 23 and 25 give "23,25,|" before the text; null types 0 and 25 make it "23,25,n0,25,|", so
// the two lists cannot be confused.
std::string PgStmtCache::keyOf(const std::string& text, const std::vector<uint32_t>& types,
                               const std::vector<uint32_t>& nullTypes) {
    std::string key;
    key.reserve(text.size() + 2 + (types.size() + nullTypes.size()) * 5);
    for (uint32_t t : types) {
        key += std::to_string(t);
        key += ',';
    }
    if (!nullTypes.empty())
        key += 'n';
    for (uint32_t t : nullTypes) {
        key += std::to_string(t);
        key += ',';
    }
    key += '|';
    key += text;
    return key;
}

std::shared_ptr<PgServerStmt> PgStmtCache::find(const std::string& text,
                                                const std::vector<uint32_t>& types,
                                                const std::vector<uint32_t>& nullTypes) {
    auto it = map_.find(keyOf(text, types, nullTypes));
    if (it == map_.end())
        return nullptr;
    // splice moves the node itself, so the iterator kept in map_ stays valid.
    lru_.splice(lru_.begin(), lru_, it->second);
    return *it->second;
}

void PgStmtCache::add(const std::shared_ptr<PgServerStmt>& stmt) {
    if (!stmt)
        return;
    const std::string key = keyOf(stmt->text, stmt->types, stmt->nullTypes);
    auto it = map_.find(key);
    if (it != map_.end())
        remove(it->second); // the older one of the same text goes
    // Must follow remove, which marks the statement given up when the same one is added again.
    stmt->given_up = false;
    lru_.push_front(stmt);
    map_[key] = lru_.begin();
    trim();
}

void PgStmtCache::release(std::shared_ptr<PgServerStmt>& stmt) {
    if (!stmt)
        return;
    // The last handle of a statement the cache gave up: the server's goes too.
    if (stmt->given_up && stmt.use_count() == 1)
        unwanted_.push_back(stmt->name);
    // Let go before trim, which passes over a statement with more than one owner.
    stmt.reset();
    trim();
}

void PgStmtCache::giveUp(const std::shared_ptr<PgServerStmt>& stmt) {
    if (!stmt || stmt->given_up)
        return;
    auto it = map_.find(keyOf(stmt->text, stmt->types, stmt->nullTypes));
    if (it != map_.end() && *it->second == stmt)
        remove(it->second);
}

void PgStmtCache::giveUpAll() {
    while (!lru_.empty())
        remove(lru_.begin());
}

void PgStmtCache::forget() {
    for (auto& s : lru_)
        s->given_up = true;
    lru_.clear();
    map_.clear();
    unwanted_.clear();
}

std::vector<std::string> PgStmtCache::takeUnwanted() {
    std::vector<std::string> out;
    out.swap(unwanted_);
    return out;
}

void PgStmtCache::remove(Lru::iterator it) {
    std::shared_ptr<PgServerStmt> s = *it;
    map_.erase(keyOf(s->text, s->types, s->nullTypes));
    lru_.erase(it);
    s->given_up = true;
    if (s.use_count() == 1) // only this copy: no handle holds it
        unwanted_.push_back(s->name);
}

void PgStmtCache::trim() {
    if (map_.size() <= capacity_)
        return;
    for (auto it = lru_.end(); it != lru_.begin() && map_.size() > capacity_;) {
        --it;
        if (it->use_count() > 1)
            continue; // a handle holds it
        auto victim = it;
        // Stepping off the victim before it is erased keeps the iterator valid; the next --it
        // reaches the entry used more recently.
        ++it;
        remove(victim);
    }
}

} // namespace oradrv
