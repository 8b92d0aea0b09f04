// Reads a whole export file as a tool would: the header, then up to a
// number of records into value holders made from the header's columns.
// The answer is 0 when the data ended cleanly after whole records, else
// the first failure's code. Shared by the tests and the fuzzing harness.
#pragma once

#include <cstring>
#include <ctime>
#include <vector>

#include "zelalloc.h"
#include "zelrasterapi.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelshape.h"
#include "zlxcodec.h"
#include "zlxinfo.h"
#include "zlxvol.h"

// Holders of one row for the columns of a file (sizes capped: the reader
// of a tool makes its holders from checked sizes too).
class ZlxRowHolders {
  public:
    ZlxRowHolders(const ZE_COLUMN_DEFW* defs, SHORT count) : defs_(defs, defs + count) {
        for (const ZE_COLUMN_DEFW& c : defs_) {
            size_t bytes = 16;
            LONG size = c.size < 0 ? 0 : (c.size > 8192 ? 8192 : c.size);
            if (c.zel_type == ZE_STRING_TYPE || c.zel_type == ZE_NSTRING_TYPE)
                bytes = 2 * (static_cast<size_t>(size) + 1);
            else if (c.zel_type == ZE_UUID_TYPE)
                bytes = 2 * 39;
            else if (c.zel_type == ZE_DATE_TYPE)
                bytes = sizeof(struct tm);
            else if (c.zel_type == ZE_XML_TYPE)
                bytes = sizeof(ZE_XMLDOC);
            if (c.zel_type == ZE_SHAPE_TYPE) {
                ZE_SHAPE s = nullptr;
                ZES_shape_create(nullptr, &s);
                values_.push_back(s);
            } else if (c.zel_type == ZE_RASTER_TYPE) {
                // A raster value as a loader holds it.
                auto* a = static_cast<ZE_RASTERATTR*>(ZES_calloc(1, sizeof(ZE_RASTERATTR)));
                if (a != nullptr && ZES_initialize_rasterattr(a, 1) != 0) {
                    ZES_free(a);
                    a = nullptr;
                }
                values_.push_back(a);
            } else {
                values_.push_back(ZES_calloc(1, bytes));
            }
        }
        for (ZE_COLUMN_DEFW& c : defs_)
            if (c.size > 8192)
                c.size = 8192;
        ind_.assign(defs_.size(), 2);
    }
    ~ZlxRowHolders() {
        for (size_t i = 0; i < defs_.size(); ++i) {
            void* p = values_[i];
            if (p == nullptr)
                continue;
            if (defs_[i].zel_type == ZE_SHAPE_TYPE)
                ZES_shape_free(static_cast<ZE_SHAPE>(p));
            else if (defs_[i].zel_type == ZE_RASTER_TYPE)
                ZE_rasterattr_free_API(static_cast<ZE_RASTERATTR*>(p));
            else
                ZES_zlxinfo_free_value(defs_[i].zel_type, p);
        }
    }
    ZlxRowHolders(const ZlxRowHolders&) = delete;
    ZlxRowHolders& operator=(const ZlxRowHolders&) = delete;
    int read(ZE_ZLXINFO* o) {
        SHORT* p = ind_.data();
        return ZES_zlxfile_XDR_read_record(o, nullptr, static_cast<SHORT>(defs_.size()),
                                           defs_.data(), &p, values_.data());
    }

  private:
    std::vector<ZE_COLUMN_DEFW> defs_;
    std::vector<void*> values_;
    std::vector<SHORT> ind_;
};

inline int zlxReadAll(const char* path, int64_t volume_size, int max_records) {
    ZE_ZLXINFO* o = nullptr;
    int rc = ZE_zlxinfo_create(&o);
    if (rc != 0)
        return rc;
    FILE* quiet = std::fopen("/dev/null", "w");
    if (quiet != nullptr)
        o->messages = quiet;
    rc = ZLXVOLINFO_create(&o->vol, path, volume_size, ZLX_IOMODE_READ, 65536, o);
    if (rc == 0) {
        o->version = o->vol->version;
        rc = ZES_zlxfile_XDR_read_header(o);
    }
    if (rc == 0 && o->num_columns > 0) {
        ZlxRowHolders row(o->column_defs, o->num_columns);
        for (int i = 0; i < max_records && rc == 0; ++i)
            rc = row.read(o);
        if (rc == ZE_FINISHED)
            rc = 0;
    }
    if (o->vol != nullptr)
        ZLXVOL_close(o->vol);
    o->vol = nullptr;
    ZE_zlxinfo_free(o);
    if (quiet != nullptr)
        std::fclose(quiet);
    return rc;
}
