// A stream row of the given column types (all of one size) with its value
// storage, for row-buffer tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "zelstrmbuf.h"

struct RowHolder {
    STREAM_ROW row = {};
    std::vector<ZE_COLUMN_DEFW> defs;
    std::vector<LONG> flags;
    std::vector<LONG> masks;
    explicit RowHolder(const std::vector<LONG>& types, LONG size = 40, SHORT num_masks = 0) {
        defs.resize(types.size());
        flags.assign(types.size(), 0);
        for (size_t i = 0; i < types.size(); ++i) {
            defs[i].zel_type = types[i];
            defs[i].size = size;
        }
        masks.assign(static_cast<size_t>(num_masks), 0);
        row.num_columns = static_cast<SHORT>(types.size());
        row.column_defs = defs.data();
        row.num_masks = num_masks;
        row.masks = masks.data();
        row.shape_flags = flags.data();
        ZES_allocate_row_pointers(&row, 0);
        for (size_t i = 0; i < types.size(); ++i)
            row.indicators[i] = 2;
    }
    ~RowHolder() {
        ZES_free_row_pointers(&row);
        ZES_free_parameter_pointers(&row);
    }
    template <class T> T* at(int i) { return static_cast<T*>(row.values[i]); }
    void setText(int i, const std::u16string& t) {
        std::copy(t.begin(), t.end(), at<WCHAR>(i));
        at<WCHAR>(i)[t.size()] = 0;
    }
};
