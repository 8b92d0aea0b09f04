// Named binds of one statement whose values the binder keeps alive until
// the statement is executed: texts (optionally NULL when empty), 32-bit
// integers and doubles. The first failing bind's code is kept in rc and
// later binds are skipped. Internal to the layer.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "dboci.h"

struct DbBinds {
    DB_SDA_DEF& sda;
    int rc = 0;
    std::deque<std::u16string> texts;
    std::deque<int32_t> ints;
    std::deque<double> doubles;
    std::deque<int16_t> indicators;

    explicit DbBinds(DB_SDA_DEF& s) : sda(s) {}

    void text(const char* name, const char16_t* value, bool null_when_empty = false) {
        texts.emplace_back(value ? value : u"");
        indicators.push_back(null_when_empty && texts.back().empty() ? -1 : 0);
        std::u16string& t = texts.back();
        bind(name, &t[0], static_cast<int32_t>((t.size() + 1) * sizeof(char16_t)), oradrv::ext::STR,
             &indicators.back());
    }
    void i32(const char* name, int32_t value, bool null_when_zero = false) {
        ints.push_back(value);
        indicators.push_back(null_when_zero && value == 0 ? -1 : 0);
        bind(name, &ints.back(), 4, oradrv::ext::INT, &indicators.back());
    }
    void f64(const char* name, double value) {
        doubles.push_back(value);
        indicators.push_back(0);
        bind(name, &doubles.back(), 8, oradrv::ext::FLT, &indicators.back());
    }
    // A NULL of any type.
    void null(const char* name) {
        texts.emplace_back();
        indicators.push_back(-1);
        bind(name, &texts.back()[0], 2, oradrv::ext::STR, &indicators.back());
    }

  private:
    void bind(const char* name, void* value, int32_t size, uint16_t type, int16_t* ind) {
        if (rc == 0)
            rc = db_sda_bind_by_name(&sda, name, value, size, type, ind, nullptr);
    }
};
