#pragma once

// The state tree of the version tests: 1 and 4 below the base state, 2 and
// 3 below 1, 5 below 2; lineage names 0 (0 1 2 5), 3 (0 1 3) and 4 (0 4).
// The state records the server hands the layer and the STATE_LINEAGES rows
// of the tree.

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zelrecdefs.h"
#include "zelshape.h"

namespace db2test {

inline const std::map<int64_t, int64_t> kTreeParent = {{1, 0}, {2, 1}, {3, 1}, {4, 0}, {5, 2}};
inline const std::map<int64_t, int64_t> kTreeName = {{0, 0}, {1, 0}, {2, 0},
                                                     {3, 3}, {4, 4}, {5, 0}};

// A state's ancestors from the base state down, without the state.
inline std::vector<int64_t> treeAncestors(int64_t id) {
    std::vector<int64_t> up;
    for (int64_t s = id; s != 0; s = kTreeParent.at(s))
        up.insert(up.begin(), kTreeParent.at(s));
    return up;
}

// A state record with its lineage encoded as the server sends it.
struct TreeState {
    ZE_STATEINFO info;
    unsigned char bytes[128];
};

inline std::unique_ptr<TreeState> treeStateOf(int64_t id) {
    auto s = std::make_unique<TreeState>();
    std::memset(&s->info, 0, sizeof s->info);
    std::vector<int64_t> a = treeAncestors(id);
    s->info.state_id = id;
    s->info.lineage_name = kTreeName.at(id);
    s->info.lineage_length = LONG(a.size());
    const LONG body = a.empty() ? 0 : ZES_size_varINT64_array(a.data(), LONG(a.size()));
    unsigned char* p = ZES_encode_varLONG(body, s->bytes);
    for (int64_t v : a)
        p = ZES_encode_varINT64(v, p);
    s->info.lineage = s->bytes;
    return s;
}

// The (lineage_name, lineage_id) rows of the tree, for a VALUES list.
inline std::string treeLineageRows() {
    std::string rows;
    for (const auto& [name, leaf] : std::map<int64_t, int64_t>{{0, 5}, {3, 3}, {4, 4}}) {
        std::vector<int64_t> ids = treeAncestors(leaf);
        ids.push_back(leaf);
        for (int64_t id : ids)
            rows += std::string(rows.empty() ? "" : ",") + "(" + std::to_string(name) + "," +
                    std::to_string(id) + ")";
    }
    return rows;
}

} // namespace db2test
