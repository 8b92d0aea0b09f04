#pragma once

// The raster tables of the engine raster source's tests, made once for the
// program on the test instance: KZR_PHOTOS (ID and the raster column IMAGE
// in a coordinate reference), KZR_SCANS (ID, NAME and IMAGE without one),
// KZR_PLAIN (ID only) and the colour-map description table KZR_LEGEND; and
// a raster workspace over an engine workspace connected to the instance.

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "CZelRasterDatasetImpl.h"
#include "CZelRasterWorkspaceImpl.h"
#include "CZelWorkspaceImpl.h"
#include "ZelTestInstance.h"
#include "zel.h"
#include "zel_raster.h"

namespace kzrws {

inline COruUString uz(const std::string& s) {
    COruUString out;
    out.setUTF8String(s.c_str());
    return out;
}

inline ZE_COLUMN_DEFW columnDef(const char16_t* name, LONG type, LONG size) {
    ZE_COLUMN_DEFW d{};
    std::u16string n(name);
    std::copy(n.begin(), n.end(), d.column_name);
    d.zel_type = type;
    d.size = size;
    d.nulls_allowed = 1;
    d.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    return d;
}

// Inserts the row of `id` with `raster` as its IMAGE into `table`'s ID and
// IMAGE columns on a stream of its own. The failed call with its code and
// the engine's texts, or empty.
inline std::string insertRaster(ZE_CONNECTION c, const char16_t* table, LONG id,
                                ZE_RASTERATTR* raster) {
    ZE_STREAM s = nullptr;
    std::string failed;
    auto step = [&](const char* name, int rc) {
        if (failed.empty() && rc != 0)
            failed = std::string(name) + " " + std::to_string(rc);
        return failed.empty();
    };
    SHORT present = 2;
    const WCHAR* columns[] = {u"ID", u"IMAGE"};
    step("stream", ZE_stream_create(c, &s)) &&
        step("insert", ZE_stream_insert_tableW(s, table, 2, columns)) &&
        step("id", ZE_stream_set_integer(s, 1, &id)) &&
        step("bind", ZE_stream_bind_input_columnW(s, 2, raster, &present)) &&
        step("execute", ZE_stream_execute(s));
    if (s && !failed.empty()) {
        ZE_ERROR error{};
        if (ZE_stream_get_ext_error(s, &error) == 0)
            failed += std::string(" ") + error.err_msg1 + " " + error.err_msg2;
    }
    if (s)
        ZE_stream_free(s);
    return failed;
}

// The tables of these tests, made once for the program: KZR_PHOTOS (ID and
// the raster column IMAGE in a coordinate reference), KZR_SCANS (ID, NAME
// and IMAGE without one), KZR_PLAIN (ID only) and the colour-map
// description table KZR_LEGEND.
class RasterTables : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        zeltest::Instance& i = zeltest::Instance::get();
        if (!i.ok())
            return;
        c_ = i.connect();
        if (!c_)
            return;
        for (const char16_t* t : {u"KZR_PHOTOS", u"KZR_SCANS"})
            ZE_rastercolumn_deleteW(c_, t, u"IMAGE");
        for (const char16_t* t : {u"KZR_PHOTOS", u"KZR_SCANS", u"KZR_PLAIN", u"KZR_LEGEND"})
            ZE_table_deleteW(c_, t);
        const ZE_COLUMN_DEFW id[] = {columnDef(u"ID", ZE_INT32_TYPE, 10)};
        const ZE_COLUMN_DEFW named[] = {columnDef(u"ID", ZE_INT32_TYPE, 10),
                                        columnDef(u"NAME", ZE_STRING_TYPE, 64)};
        const ZE_COLUMN_DEFW legend[] = {columnDef(u"COLORMAP_INDEX", ZE_INT32_TYPE, 10),
                                         columnDef(u"DESCRIPTION", ZE_STRING_TYPE, 600)};
        made_ = ZE_table_createW(c_, u"KZR_PHOTOS", 1, id, nullptr) == 0 &&
                ZE_table_createW(c_, u"KZR_SCANS", 2, named, nullptr) == 0 &&
                ZE_table_createW(c_, u"KZR_PLAIN", 1, id, nullptr) == 0 &&
                ZE_table_createW(c_, u"KZR_LEGEND", 2, legend, nullptr) == 0;
        ZE_COORDREF ref = nullptr;
        made_ = made_ && ZE_coordref_create(&ref) == 0 && ZE_coordref_set_by_id(ref, 26912) == 0 &&
                ZE_coordref_set_xy(ref, 0, 0, 1000) == 0;
        made_ = made_ && rasterColumn(u"KZR_PHOTOS", ref) && rasterColumn(u"KZR_SCANS", nullptr);
        if (ref)
            ZE_coordref_free(ref);
    }
    static void TearDownTestSuite() {
        if (c_)
            ZE_connection_free(c_);
        c_ = nullptr;
    }
    static bool rasterColumn(const char16_t* table, ZE_COORDREF ref) {
        ZE_RASCOLINFO* r = nullptr;
        bool ok = ZE_rascolinfo_create(&r) == 0 &&
                  ZE_rascolinfo_set_raster_columnW(r, table, u"IMAGE") == 0 &&
                  (!ref || ZE_rascolinfo_set_coordref(r, ref) == 0) &&
                  ZE_rastercolumn_create(c_, r) == 0;
        if (r)
            ZE_rascolinfo_free(r);
        return ok;
    }
    void SetUp() override {
        zeltest::Instance& i = zeltest::Instance::get();
        if (!i.ok()) {
            if (std::getenv("CI"))
                FAIL() << i.why();
            GTEST_SKIP() << i.why();
        }
        ASSERT_TRUE(made_);
        engine_ =
            new CZelWorkspaceImpl(u"engine", u"localhost", uz(i.instanceName()), COruUString());
        ASSERT_TRUE(engine_->connect(uz("zel"), uz(i.password())));
        ws_ = createZELRWorkspace(engine_);
        ASSERT_NE(ws_, nullptr);
    }
    void TearDown() override {
        if (ws_)
            ws_->release();
        if (engine_)
            engine_->release();
    }
    CZelRasterDatasetImpl* dataset(const char* name) {
        IOruDataset* d = ws_->getDataset(uz(name));
        auto* r = dynamic_cast<CZelRasterDatasetImpl*>(d);
        if (d && !r)
            d->release();
        return r;
    }

    static inline ZE_CONNECTION c_ = nullptr;
    static inline bool made_ = false;
    CZelWorkspaceImpl* engine_ = nullptr;
    CZelRasterWorkspaceImpl* ws_ = nullptr;
};

} // namespace kzrws
