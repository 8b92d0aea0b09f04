#pragma once

// What the archive tests from the client share: the state tree and edits of
// the archived table, the reference history those edits give, writing the
// tree and the deletes as the server keeps them, and reading a history table
// back.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <tuple>

#include "VersionedTableTestEnv.h"
#include "ZelClientEnv.h"

namespace clarchivekit {

// The states of the tests: three in a row under the base state, one
// lineage; the last edits nothing.
constexpr vertest::TreeState kTree[] = {
    {0, 0, 0}, {9101, 0, 9101}, {9102, 9101, 9101}, {9103, 9102, 9101}};
// Base rows 1..4; each version's value is row * 100 + the state that wrote it.
constexpr vertest::Edit kEdits[] = {
    {9101, vertest::kUpdate, 1}, {9101, vertest::kDelete, 2}, {9101, vertest::kInsert, 5},
    {9102, vertest::kUpdate, 1}, {9102, vertest::kDelete, 5}, {9102, vertest::kInsert, 6},
    {9102, vertest::kUpdate, 3},
};
constexpr int32_t kBaseRows = 4;
constexpr int64_t kFarFuture = -1; // the to-date of a current version

// One history version: row, value, from, to (kFarFuture: current).
using HistoryRow = std::tuple<int64_t, int64_t, int64_t, int64_t>;

// The reference history after archiving the states after `from` up to `to`
// at `when`: the current version of a row that changed or went is closed,
// the row's new version is current from then on.
inline void archiveReference(std::multiset<HistoryRow>* history, const vertest::ReplayModel& m,
                             int64_t from, int64_t to, int64_t when) {
    const auto& old = m.seen.at(from);
    const auto& now = m.seen.at(to);
    std::multiset<HistoryRow> out;
    for (const HistoryRow& h : *history) {
        const auto row = static_cast<int32_t>(std::get<0>(h));
        auto o = old.find(row);
        auto n = now.find(row);
        const bool changed = o != old.end() && (n == now.end() || n->second != o->second);
        if (std::get<3>(h) == kFarFuture && changed)
            out.emplace(std::get<0>(h), std::get<1>(h), std::get<2>(h), when);
        else
            out.insert(h);
    }
    for (const auto& [row, v] : now) {
        auto o = old.find(row);
        if (o == old.end() || o->second != v)
            out.emplace(row, v.first, when, kFarFuture);
    }
    *history = out;
}

// The state that wrote a version, from its value (row * 100 + state).
inline int64_t writerOf(int64_t row, int64_t value) {
    return value == row * 100 ? 0 : value - row * 100;
}

// The states of the tree as the server keeps them: STATES and
// STATE_LINEAGES rows, the table of registration `id` marked modified in
// each state that edits it.
inline void writeTree(const std::string& id) {
    for (const vertest::TreeState& s : kTree) {
        if (s.id == 0)
            continue;
        const std::string state = std::to_string(s.id), name = std::to_string(s.lineage_name);
        ASSERT_TRUE(zelclient::raw("INSERT INTO zel.states VALUES (" + state +
                                   ", 'ZEL', now(), now(), " + std::to_string(s.parent) + ", " +
                                   name + ")"));
        ASSERT_TRUE(
            zelclient::raw("INSERT INTO zel.state_lineages VALUES (" + name + ", " + state + ")"));
        if (s.id != 9103) {
            ASSERT_TRUE(zelclient::raw("INSERT INTO zel.mvtables_modified VALUES (" + state + ", " +
                                       id + ")"));
        }
    }
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.state_lineages VALUES (9101, 0)"));
}

// The deletes rows of the model for the table of registration `id`.
inline void writeDeletes(const vertest::ReplayModel& model, const std::string& id) {
    for (const auto& d : model.deletes)
        ASSERT_TRUE(zelclient::raw(
            "INSERT INTO zel.d" + id + " (zel_state_id, zel_deletes_row_id, deleted_at) VALUES (" +
            std::to_string(std::get<0>(d)) + ", " + std::to_string(std::get<1>(d)) + ", " +
            std::to_string(std::get<2>(d)) + ")"));
}

// A history table's rows (ID, VAL, FROM_T, TO_T) as the reference keeps them.
inline std::multiset<HistoryRow> historyOf(const std::string& table) {
    std::multiset<HistoryRow> out;
    for (const std::string& r :
         zelclient::rows("SELECT id, val, extract(epoch FROM from_t AT TIME ZONE "
                         "current_setting('TimeZone'))::bigint, CASE WHEN to_t >= '9999-12-31' "
                         "THEN -1 ELSE extract(epoch FROM to_t AT TIME ZONE "
                         "current_setting('TimeZone'))::bigint END FROM " +
                         table)) {
        int64_t v[4] = {0, 0, 0, 0};
        size_t at = 0;
        for (int i = 0; i < 4; ++i) {
            const size_t bar = r.find('|', at);
            v[i] = std::stoll(r.substr(at, bar - at));
            at = bar + 1;
        }
        out.emplace(v[0], v[1], v[2], v[3]);
    }
    return out;
}

} // namespace clarchivekit
