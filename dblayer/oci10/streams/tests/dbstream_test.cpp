// Streams of the Oracle database layer: set-up from the server
// configuration, close and free; the fetch buffers streams borrow from
// their connection (on the test database: arrays fetched through the
// attribute layout); and the value slots of edit streams bound to an insert
// of every column type, read back from the database.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "DbTestEnv.h"
#include "InstanceTestEnv.h"
#include "dbarray.h"
#include "dbarray_fetch.h"
#include "dbconn.h"
#include "dbenv_flags.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dbmisc_io.h"
#include "dbobject.h"
#include "dbsetup_tables.h"
#include "dbspat_io_search.h"
#include "dbstream.h"
#include "dbutil.h"
#include "dbvalue.h"
#include "sql_string.h"
#include "zelalloc.h"
#include "zelconfig.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelrecords.h"
#include "zelwstr.h"

namespace dbstream_test {

using dbtest::LayerConn;

// A stream that is freed (DB_stream_free, then free) with the test.
struct Stream {
    // A null record means there is nothing to release, so a holder whose set-up failed is
    // harmless. A test that frees the record by hand must set this back to null, or the destructor
    // would free it twice.
    _DB_StreamRecord* s = nullptr;
    ~Stream() {
        if (s) {
            // The free call gives up what the record holds but leaves the record itself, so plain
            // free has to come second. Both use the connection's state, which is why the tests
            // declare the connection before the Stream: locals are destroyed in reverse order, so
            // the stream goes first.
            DB_stream_free(s);
            std::free(s);
        }
    }
    _DB_StreamRecord* operator->() { return s; }
};

DB_STREAM_LABEL label(const char* text) {
    // Zeroing the whole label and copying at most one byte less than its size keeps the text
    // terminated, even for text that is too long.
    DB_STREAM_LABEL l = {};
    std::strncpy(l.text, text, sizeof l.text - 1);
    return l;
}

// Tests vary the two limits that decide the rows per fetch. The other sizes are the same defaults
// the configuration test expects, so a stream made this way matches one set up from an empty
// configuration in those fields.
DB_STREAM_SPEC spec(int32_t max_array, int32_t attribute_bytes) {
    DB_STREAM_SPEC s = {16384, 32768, 200, max_array, attribute_bytes, 400000, 0, 0, 0, 0};
    return s;
}

// Returns the layer's code instead of asserting it. Callers check it for statements that must work
// and ignore it for a DROP of a table that may not exist yet.
int run(LayerConn& c, const std::string& sql) {
    std::u16string w = oradrv::toUtf16(sql);
    return db_execute_ddlsql(c.get(), w.c_str(), 1, DB_EXEC_DEFAULT);
}

// ---- The stream settings from the server configuration -------------------------------

TEST(DbStreamSpec, ConfigurationValuesWithDefaultsAndTheArrayLimit) {
    // Each row gives six configuration values and the whole expected specification. Zero and
    // negative values both fall back to the default: a maxarraysize of -1 gives 100, while 1000 is
    // cut to 250 and 250 itself passes unchanged.
    struct Case {
        LONG minbuf, maxbuf, minobj, maxarray, attr, shapepts;
        DB_STREAM_SPEC want;
    } cases[] = {
        // the server's defaults where the record holds none
        {0, 0, 0, 0, 0, 0, {16384, 32768, 200, 100, 50000, 400000, 0, 0, 0, 0}},
        {8192, 65536, 50, 200, 100000, 800000, {8192, 65536, 50, 200, 100000, 800000, 0, 0, 0, 0}},
        // the array never holds more than 250 rows
        {0, 0, 0, 1000, 0, 0, {16384, 32768, 200, 250, 50000, 400000, 0, 0, 0, 0}},
        {0, 0, 0, 250, 0, 0, {16384, 32768, 200, 250, 50000, 400000, 0, 0, 0, 0}},
        {-5, 0, 0, -1, -2, 0, {16384, 32768, 200, 100, 50000, 400000, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The record is zeroed before the six settings go in, so nothing left on the stack can
        // influence the result.
        ServerConfigRecord config = {};
        config.minbufsize = c.minbuf;
        config.maxbufsize = c.maxbuf;
        config.minbufobjects = c.minobj;
        config.maxarraysize = c.maxarray;
        config.attrbufsize = c.attr;
        config.shapeptsbufsize = c.shapepts;
        DB_STREAM_SPEC got = db_stream_spec_from_config(&config);
        // The comparison covers the whole structure, so the four trailing fields have to come out
        // as zero too, and a field added to the specification would be covered without a new
        // check.
        EXPECT_EQ(std::memcmp(&got, &c.want, sizeof got), 0)
            << c.maxarray << " -> " << got.max_array_size;
    }
    // A missing configuration is accepted and treated like an empty one.
    DB_STREAM_SPEC none = db_stream_spec_from_config(nullptr);
    EXPECT_EQ(none.max_array_size, 100);
    EXPECT_EQ(none.attribute_bytes, 50000);
}

// Checks the state of a fresh stream field by field. Many fields start at a value other than zero,
// so clearing the record's memory would not be enough to initialize it.
TEST(DbStreamInit, DefaultsAndTheClampedArraySize) {
    LayerConn c;
    // The release is put on the connection before the set-up, because the stream takes its own
    // dbms_release from there.
    c->dbms_release = 10;
    WCHAR user[] = u"GIS";
    Stream st;
    // The specification asks for 1000 rows and the stream keeps 250. The limit is thus applied
    // again at set-up, for specifications that did not come through the configuration.
    ASSERT_EQ(DB_stream_init(&st.s, c.get(), user, label("3_7"), spec(1000, 50000)), 0);
    ASSERT_NE(st.s, nullptr);
    EXPECT_EQ(st->conn, c.get());
    EXPECT_EQ(st->user_name, user);
    EXPECT_STREQ(st->label.text, "3_7");
    EXPECT_EQ(st->dbms_release, 10);
    EXPECT_EQ(st->spec.max_array_size, 250);
    EXPECT_EQ(st->spec.attribute_bytes, 50000);
    EXPECT_EQ(st->query_plan, 5);
    EXPECT_EQ(st->operation_mode, 0);
    // Positions start at -1, since 0 would be indistinguishable from a real first position.
    EXPECT_EQ(st->feature_position, -1);
    EXPECT_EQ(st->points_only, -1);
    EXPECT_EQ(st->feature_array_bytes, -1);
    EXPECT_EQ(st->raster_position, -1);
    EXPECT_EQ(st->first_row, 1);
    EXPECT_EQ(st->rowlock_bounds[0], -1);
    EXPECT_EQ(st->tail_words[1], -1);
    // Both maps must be filled to their full length. The fatal assertion stops at the first wrong
    // entry instead of reporting the rest as well.
    for (int i = 0; i < DB_STREAM_POSITION_MAP; ++i) {
        ASSERT_EQ(st->engine_position[i], -1);
        ASSERT_EQ(st->select_position[i], -1);
    }
    // The extents start inside out, with the minimum above the maximum: x runs from 2 to the power
    // 63 down to 0, while the z minimum and the m maximum use plus and minus 9.999e35.
    EXPECT_DOUBLE_EQ(st->extent_minx, 9.223372036854776e18);
    EXPECT_DOUBLE_EQ(st->extent_maxx, 0.0);
    EXPECT_DOUBLE_EQ(st->extent_minz, 9.999e35);
    EXPECT_DOUBLE_EQ(st->extent_maxm, -9.999e35);
    // Four bytes are compared, so the terminating zero after the three letters belongs to the tag.
    EXPECT_EQ(std::memcmp(st->sda.tag, "SdA", 4), 0);
    EXPECT_EQ(std::memcmp(st->misc_sda.tag, "SdA", 4), 0);

    // Without a connection nothing is made.
    _DB_StreamRecord* none = reinterpret_cast<_DB_StreamRecord*>(&c);
    // The output pointer holds a non-null address on entry, so finding it null afterwards shows
    // that the failing call cleared it and did not just leave it alone.
    EXPECT_EQ(DB_stream_init(&none, nullptr, user, label("x"), spec(100, 50000)), -65);
    EXPECT_EQ(none, nullptr);
}

TEST(DbStreamInit, OperationModeAndRasterColumn) {
    LayerConn c;
    Stream st;
    ASSERT_EQ(DB_stream_init(&st.s, c.get(), nullptr, label("1_1"), spec(100, 50000)), 0);
    // The cases run in order on one stream, so a refused mode must leave the value of the row
    // before: 3 is accepted, then 4 gives -66 and the mode stays 3. The value 0xFFFFFFFF would
    // slip through a range check done on a signed integer, where it is -1.
    const struct {
        unsigned mode;
        int rc;
        int32_t after;
    } cases[] = {{1, 0, 1}, {3, 0, 3}, {4, -66, 3}, {0xFFFFFFFFu, -66, 3}, {2, 0, 2}, {0, 0, 0}};
    for (const auto& k : cases) {
        EXPECT_EQ(DB_stream_set_operation_mode(st.s, k.mode), k.rc) << k.mode;
        EXPECT_EQ(st->operation_mode, k.after) << k.mode;
    }
    LONG id = -1;
    // A null output pointer is refused with -65 and not written through.
    EXPECT_EQ(DB_stream_get_rastercolumn_id(st.s, nullptr), -65);
    EXPECT_EQ(DB_stream_set_rastercolumn_id(st.s, 17), 0);
    ASSERT_EQ(DB_stream_get_rastercolumn_id(st.s, &id), 0);
    EXPECT_EQ(id, 17);
    // Mode 2 is set again because the table above ended with 0. With column 17 still stored, the
    // close now has two non-zero values to reset.
    DB_stream_set_operation_mode(st.s, 2);
    EXPECT_EQ(DB_stream_close(st.s, 0, 0), 0);
    ASSERT_EQ(DB_stream_get_rastercolumn_id(st.s, &id), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(st->operation_mode, 0);
}

TEST(DbStreamClose, SpatialConstraintsSurviveUnlessReset) {
    LayerConn c;
    Stream st;
    ASSERT_EQ(DB_stream_init(&st.s, c.get(), nullptr, label("1_2"), spec(100, 50000)), 0);
    // Puts two zeroed filters on the stream. The array comes from the library's allocator because
    // the stream takes it over and releases it, and the counts must agree with its length.
    auto give = [&] {
        st->filters = static_cast<ZE_FILTER*>(ZES_calloc(2, sizeof(ZE_FILTER)));
        st->filter_count = 2;
        st->spatial_constraints = 2;
    };
    give();
    // The plan and a search bound get values other than their defaults, so the checks after the
    // close can tell a reset from a field that was not touched.
    st->query_plan = 3;
    st->search_bounds[0] = 5;
    // With the reset argument at 0 the filters stay for the next run of the stream, while the plan
    // and the search bounds still go back to their starting values.
    ASSERT_EQ(DB_stream_close(st.s, 0, 0), 0);
    EXPECT_NE(st->filters, nullptr);
    EXPECT_EQ(st->filter_count, 2);
    EXPECT_EQ(st->query_plan, 5);
    // An unset bound is the largest signed 64-bit integer, 2 to the power 63 minus 1.
    EXPECT_EQ(st->search_bounds[0], 9223372036854775807LL);
    // The close puts 2 to the power 31 minus 1 here, which differs from the 2 to the power 63 that
    // the set-up stores. Code must not compare against one single value to recognise an unset
    // extent.
    EXPECT_DOUBLE_EQ(st->extent_minx, 2147483647.0);
    // The second argument set to 1 releases the filters and clears their count together, so the
    // count cannot describe an array that is gone.
    ASSERT_EQ(DB_stream_close(st.s, 1, 0), 0);
    EXPECT_EQ(st->filters, nullptr);
    EXPECT_EQ(st->filter_count, 0);
    // The freed stream's record stays for its creator to free.
    give();
    // Freeing releases the filters without being asked for a reset. The record can still be read
    // afterwards, and the Stream destructor will free it a second time, so the call has to bear
    // being repeated.
    EXPECT_EQ(DB_stream_free(st.s), 0);
    EXPECT_EQ(st->filters, nullptr);
    EXPECT_EQ(st->conn, c.get());
}

// Each descriptor the close frees gives up whatever it holds, and its counts
// are cleared, whichever one thing it holds: bind or define handles, the saved text, a returning
// area, or only a count or a status.
TEST(DbStreamClose, EveryDescriptorGivesUpWhatItHoldsWhateverThatIs) {
    LayerConn c;
    Stream st;
    ASSERT_EQ(DB_stream_init(&st.s, c.get(), nullptr, label("1_2"), spec(100, 50000)), 0);
    // Each entry changes as little as possible on an otherwise empty descriptor. A close that
    // looked at one field, such as the statement handle, to decide whether there is work to do
    // would miss most of these. The lambdas capture nothing, so they convert to plain function
    // pointers.
    const struct {
        const char* what;
        void (*give)(DB_SDA_DEF*);
    } holds[] = {
        {"bind handles",
         [](DB_SDA_DEF* d) {
             // The count goes in first because the allocation takes the number of bind handles
             // from the descriptor and not from an argument.
             d->nbnd_cols = 3;
             ASSERT_EQ(db_sda_alloc_bind_handles(d), 0);
         }},
        {"define handles",
         [](DB_SDA_DEF* d) {
             // As with the binds, the number of define handles is read from the descriptor, so it
             // is set before the allocation.
             d->ndfn_cols = 2;
             ASSERT_EQ(db_sda_alloc_define_handles(d), 0);
         }},
        {"the saved text",
         [](DB_SDA_DEF* d) { d->sql_text = static_cast<WCHAR*>(std::calloc(8, sizeof(WCHAR))); }},
        {"a returning area",
         [](DB_SDA_DEF* d) {
             // count is the length of the values array, here one entry. The close has two levels
             // to free: the block behind values[0] and then the array itself.
             d->returning.count = 1;
             d->returning.elements = 4;
             d->returning.values = static_cast<void**>(std::calloc(1, sizeof(void*)));
             d->returning.values[0] = std::malloc(16);
         }},
        {"binds wanted", [](DB_SDA_DEF* d) { d->nbnd_cols = 2; }},
        {"defines wanted", [](DB_SDA_DEF* d) { d->ndfn_cols = 5; }},
        {"a status", [](DB_SDA_DEF* d) { d->status = 1403; }},
        {"rows processed", [](DB_SDA_DEF* d) { d->rpc = 7; }},
        {"rows counted", [](DB_SDA_DEF* d) { d->rpc_counted = 7; }},
        {"fixed names", [](DB_SDA_DEF* d) { d->names_fixed = 1; }},
        {"a returning count", [](DB_SDA_DEF* d) { d->returning.elements = 2; }},
    };
    // The accessors reach descriptors held directly and descriptors inside arrays, at an index
    // other than 0 for some, so a close that handles just the first element of an array fails
    // here.
    const struct {
        const char* name;
        DB_SDA_DEF* (*of)(_DB_StreamRecord*);
    } descriptors[] = {
        {"main", [](_DB_StreamRecord* s) { return &s->sda; }},
        {"companion 0", [](_DB_StreamRecord* s) { return &s->sda_companion[0]; }},
        {"companion 1", [](_DB_StreamRecord* s) { return &s->sda_companion[1]; }},
        {"blob", [](_DB_StreamRecord* s) { return &s->blob_sda; }},
        {"difference 2", [](_DB_StreamRecord* s) { return &s->diff_sda[2]; }},
        {"spatial 1", [](_DB_StreamRecord* s) { return &s->spatial_sda[1]; }},
    };
    // Six descriptors times eleven holdings make 66 closes of one stream. Each close must
    // therefore leave the descriptor ready to be filled again by the next entry.
    for (const auto& where : descriptors) {
        for (const auto& h : holds) {
            SCOPED_TRACE(std::string(where.name) + " holding " + h.what);
            DB_SDA_DEF* d = where.of(st.s);
            h.give(d);
            ASSERT_EQ(DB_stream_close(st.s, 0, 0), 0);
            EXPECT_EQ(d->stmthp, nullptr);
            EXPECT_EQ(d->errhp, nullptr);
            EXPECT_EQ(d->bindhp, nullptr);
            EXPECT_EQ(d->bind_names, nullptr);
            EXPECT_EQ(d->dfnhp, nullptr);
            EXPECT_EQ(d->sql_text, nullptr);
            EXPECT_EQ(d->returning.values, nullptr);
            EXPECT_EQ(d->returning.count, 0);
            EXPECT_EQ(d->returning.elements, 0);
            // Joining the counts with a bitwise or gives zero only when each of them is zero, so
            // one check covers the group.
            EXPECT_EQ(d->nbnd_cols | d->nbnd_alloc | d->nbnd_names, 0);
            EXPECT_EQ(d->ndfn_cols | d->ndfn_alloc, 0);
            EXPECT_EQ(d->status | d->rpc | d->rpc_counted | d->names_fixed, 0);
            // The tag survives the close: the descriptor is emptied, not torn down, and can be
            // used for another statement without a new initialization.
            EXPECT_EQ(std::memcmp(d->tag, "SdA", 4), 0);
        }
    }
}

// The blocks a close gives back serve the next layout's requests of every
// size: each taken block holds its request (the sanitizers' tree sees a
// write past it) and reads all zeros whatever it held; a round that asks
// again for what the one before gave takes given blocks, small and large;
// the store stays within its counts, and the release frees what it holds.
TEST(DbStreamClose, KeptBlocksServeEachRequestZeroedWhateverItsSize) {
    LayerConn c;
    Stream st;
    ASSERT_EQ(DB_stream_init(&st.s, c.get(), nullptr, label("1_2"), spec(100, 50000)), 0);
    // The rounds mix sizes around multiples of 8 (31, 32, 33 and 24, 25), one very large block, a
    // request for zero bytes, and long runs of equal small or larger sizes that put pressure on
    // the two stores.
    const std::vector<std::vector<size_t>> rounds = {
        {4000, 200, 32, 24, 24, 6, 1},
        {4000, 200, 32, 24, 24, 6, 1}, // the same again: all of them kept ones
        {33, 25, 16, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 400},
        {32, 31, 70000, 2, 201, 3999, 64, 24},
        {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
         100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
        {24, 100, 8, 100},
    };
    std::vector<void*> given;
    for (size_t r = 0; r < rounds.size(); ++r) {
        std::vector<void*> taken;
        // Counts the blocks whose address is among those given back in the previous round. The old
        // pointers are compared but not followed.
        size_t reused = 0;
        for (size_t bytes : rounds[r]) {
            auto* block = static_cast<unsigned char*>(db_spare_take(st.s, bytes));
            ASSERT_NE(block, nullptr) << r << " " << bytes;
            // A request for zero bytes still has to return a block, and at least one byte of it
            // must be usable.
            const size_t n = bytes > 0 ? bytes : 1;
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(block[i], 0) << "round " << r << ", " << bytes << " bytes, at " << i;
            // The block is filled after its zero check. When it is handed out again in a later
            // round, that round's zero check proves that taking a block clears it.
            std::memset(block, 0xAB, n);
            for (void* g : given)
                if (g == block)
                    ++reused;
            taken.push_back(block);
        }
        // Round 1 repeats the seven sizes of round 0, so all seven blocks must be reused. Other
        // rounds ask for different sizes, where the number reused depends on what fits.
        if (r == 1) {
            EXPECT_EQ(reused, rounds[r].size()) << "the same requests take the blocks given";
        }
        // Given back in another order than taken.
        given.clear();
        // Even places go first and odd ones after them: seven blocks come back in the order 0, 2,
        // 4, 6, 1, 3, 5. The store may not rely on getting blocks back in the order it gave them
        // out.
        for (size_t i = 0; i < taken.size(); i += 2)
            given.push_back(taken[i]);
        for (size_t i = 1; i < taken.size(); i += 2)
            given.push_back(taken[i]);
        for (void* g : given)
            db_spare_give(st.s, g);
        // Giving back a null pointer is allowed, so callers need no test of their own.
        db_spare_give(st.s, nullptr);
        // Small blocks have a store of their own with a separate limit. However many blocks a
        // round gives back, neither count may pass its limit.
        EXPECT_LE(st->spare_count, int32_t(DB_STREAM_SPARE_BLOCKS)) << r;
        EXPECT_LE(st->spare_small_count, int32_t(DB_STREAM_SPARE_SMALL)) << r;
        // At least one block must have been kept, otherwise a store that keeps nothing would also
        // satisfy the two limits.
        EXPECT_GT(st->spare_count + st->spare_small_count, 0) << r;
    }
    // After this the pointers remembered in given no longer refer to live memory. Both counts must
    // be zero so that the stream's own free does not release the blocks again.
    db_spare_release(st.s);
    EXPECT_EQ(st->spare_count, 0);
    EXPECT_EQ(st->spare_small_count, 0);
}

// Another group's release call runs at every close, once however often it
// was registered.
int g_hook_calls = 0;
// The sum records both how often the hook ran and with which arguments: a call adds 1, plus 10 for
// reset and 100 for release.
void countingHook(_DB_StreamRecord*, int reset, int release) {
    g_hook_calls += 1 + 10 * reset + 100 * release;
}
TEST(DbStreamClose, OtherGroupsReleaseThroughTheirHooks) {
    LayerConn c;
    Stream st;
    ASSERT_EQ(DB_stream_init(&st.s, c.get(), nullptr, label("1_3"), spec(100, 50000)), 0);
    // The counter is a global, and the hook may run again when an earlier stream is destroyed, so
    // the test starts it from zero.
    g_hook_calls = 0;
    EXPECT_EQ(db_stream_add_close_hook(st.s, countingHook), 0);
    EXPECT_EQ(db_stream_add_close_hook(st.s, countingHook), 0);
    // One run with both arguments 0 adds 1. Had the double registration counted, the total would
    // be 2.
    DB_stream_close(st.s, 0, 0);
    EXPECT_EQ(g_hook_calls, 1);
    // Reset and release together add 1 + 10 + 100 = 111, which takes the total from 1 to 112.
    DB_stream_close(st.s, 1, 1);
    EXPECT_EQ(g_hook_calls, 112);
}

// ZELPRETTYSQL turns pretty printing on, whatever its value (even empty);
// stream set-up and close take it again on the connection's free builders.
TEST(DbStreamInit, PrettySqlFollowsTheEnvironmentAtEveryReset) {
    LayerConn c;
    SQLStringBuilder* b = nullptr;
    // Taking a builder and giving it straight back leaves a free one in the connection's pool.
    // Set-up and close change the pretty flag on free builders, so this gives the loops below
    // something to check.
    ASSERT_EQ(db_get_SQLstring(c.get(), &b), 0);
    db_release_SQLstring(c.get(), b);
    // The text is copied at once because later changes to the environment may invalidate the
    // pointer. From then on old is used just to tell whether the variable was set.
    const char* old = std::getenv("ZELPRETTYSQL");
    std::string saved = old ? old : "";
    setenv("ZELPRETTYSQL", "", 1);
    // The switch is cached in the process, so a change of the environment has no effect here until
    // the flags are read again.
    db_env_flags_reread();
    Stream st;
    ASSERT_EQ(DB_stream_init(&st.s, c.get(), nullptr, label("1_4"), spec(100, 50000)), 0);
    for (SQLStringPoolNode* n = &c->sql_strings; n; n = n->next)
        EXPECT_EQ(n->string.pretty, 1);
    unsetenv("ZELPRETTYSQL");
    db_env_flags_reread();
    // The builders still carry the 1 from the set-up. The close is what applies the changed switch
    // to them.
    DB_stream_close(st.s, 0, 0);
    for (SQLStringPoolNode* n = &c->sql_strings; n; n = n->next)
        EXPECT_EQ(n->string.pretty, 0);
    // If the variable was not set at the start, the test has already left it unset and read again,
    // so there is nothing to restore.
    if (old) {
        setenv("ZELPRETTYSQL", saved.c_str(), 1);
        db_env_flags_reread();
    }
    db_free_SQLstring_pool(c.get());
}

// The switch is kept for the process between connects: set or cleared
// meanwhile it counts from the next connect, whose builders follow it.
TEST(DbStreamInit, PrettySqlSetMeanwhileCountsFromTheNextConnect) {
    const char* old = std::getenv("ZELPRETTYSQL");
    std::string saved = old ? old : "";
    unsetenv("ZELPRETTYSQL");
    // Starts from a known cached state, off, whatever the environment of the test run holds.
    db_env_flags_reread();
    setenv("ZELPRETTYSQL", "1", 1);
    // The variable is set, but nothing has read it since, so the cached answer is still off.
    EXPECT_FALSE(db_env_pretty_sql());
    {
        LayerConn c;
        // Connecting reads the environment again, which is why no explicit reread stands between
        // the change above and the check below.
        ASSERT_EQ(dbtest::connectPg(c), 0);
        EXPECT_TRUE(db_env_pretty_sql());
        SQLStringBuilder* b = nullptr;
        ASSERT_EQ(db_get_SQLstring(c.get(), &b), 0);
        ASSERT_EQ(db_SQLstring_addline(b, "SELECT 1", nullptr), 0);
        // The used count is in bytes, so it is halved for UTF-16 units: eight characters and the
        // line break make 9 units, or 18 bytes. With pretty printing on, the added line ends in a
        // line break.
        EXPECT_EQ(std::u16string(b->text, b->used / 2), u"SELECT 1\n");
        db_release_SQLstring(c.get(), b);
        db_free_SQLstring_pool(c.get());
    }
    // The cached switch is still on from the first connection; the second connect must notice that
    // the variable has gone.
    unsetenv("ZELPRETTYSQL");
    {
        LayerConn c;
        ASSERT_EQ(dbtest::connectPg(c), 0);
        EXPECT_FALSE(db_env_pretty_sql());
        db_free_SQLstring_pool(c.get());
    }
    // The variable is unset at this point, so it is put back if it existed. The reread then runs
    // in either case, because the cached state should match the environment for the tests that
    // follow.
    if (old)
        setenv("ZELPRETTYSQL", saved.c_str(), 1);
    db_env_flags_reread();
}

// The layer of a table, looked up for the stream's user, is bound to the
// stream with its spatial column; a table without a layer gives the
// lookup's error and no layer.
int32_t layersChangedAt(void*, LONG) {
    // A constant answer means the time of the last change never moves during the test.
    return 1000;
}
TEST(DbStreamLayer, TheLayerOfATableIsBoundWithItsSpatialColumn) {
    ORA_NEED_PG();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "zel"));
    // The stream is set up below with the session user, so this makes the layer lookup run as the
    // instance owner.
    ZES_wstrcpy(c->session_user, c->instance_owner);
    // The connection asks for the time of the last layer change through this function pointer. The
    // cast is needed because the stub's signature differs from the general callback type.
    c->server_link.layer_get_time_of_last_DDL =
        reinterpret_cast<DB_ServerCallback>(&layersChangedAt);
    // Leftovers of an earlier run are dropped first, since the creations below would fail on
    // existing tables.
    insttest::startWithout({"TABLE zel.layers", "TABLE zel.spatial_references",
                            "TABLE zel.zel_tables_modified", "TABLE zel.st_roads"});
    ASSERT_EQ(DB_instance_spatial_ref_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(DB_instance_layers_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(insttest::run("CREATE TABLE zel.st_roads (objectid INTEGER, geom INTEGER)"), 0);
    // The layer inserted next refers to srid 1, so its spatial reference goes in before it.
    ASSERT_EQ(insttest::run("INSERT INTO zel.spatial_references (srid, falsex, falsey, xyunits, "
                            "falsez, zunits, falsem, munits, object_flags, srtext) VALUES (1, "
                            "-400, -300, 1000, 0, 1, 0, 1, 2, 'UNKNOWN')"),
              0);
    // The eflags value 16777216 is 0x01000000, the binary storage bit the buffer tests use. The
    // names are stored in upper case, while the lookup below passes the table name in lower case.
    ASSERT_EQ(insttest::run("INSERT INTO zel.layers (layer_id, description, database_name, "
                            "owner, table_name, spatial_column, eflags, layer_mask, gsize1, "
                            "gsize2, gsize3, minx, miny, maxx, maxy, cdate, srid, "
                            "base_layer_id) VALUES (41, 'roads', NULL, 'ZEL', 'ST_ROADS', 'GEOM', "
                            "16777216, 0, 100, 0, 0, 1, 2, 30, 40, 1700000000, 1, 0)"),
              0);
    {
        // The stream lives in its own block so that it is gone before the connection's catalog is
        // freed below.
        Stream st;
        ASSERT_EQ(DB_stream_init(&st.s, c.get(), c->session_user, label("l"), spec(100, 50000)), 0);
        // An unknown table gives -20 and must leave the layer pointer null, so later code cannot
        // work on a half-bound layer.
        EXPECT_EQ(DB_stream_set_layer(st.s, u"nowhere", u"ZEL"), -20);
        EXPECT_EQ(st->layer, nullptr);
        // The table is found although the stored name is ST_ROADS, so the lookup does not depend
        // on the case of the name given.
        ASSERT_EQ(DB_stream_set_layer(st.s, u"st_roads", u"ZEL"), 0);
        ASSERT_NE(st->layer, nullptr);
        EXPECT_EQ(st->layer->layer_id, 41);
        EXPECT_EQ(std::u16string(st->column_names_work), u"GEOM");
        // A plain close, without reset or release, already unbinds the layer. A stream that is
        // used again has to have its layer set again.
        DB_stream_close(st.s, 0, 0);
        EXPECT_EQ(st->layer, nullptr);
    }
    db_catalog_free(c.get());
    insttest::startWithout({"TABLE zel.layers", "TABLE zel.spatial_references",
                            "TABLE zel.zel_tables_modified", "TABLE zel.st_roads"});
}

// ---- Fetch buffers ----------------------------------------------------------------------

// A connection with its buffer pools (freed with it).
struct PoolConn {
    LayerConn c;
    // A constructor cannot use the fatal assertions, which return from the function, so a failure
    // is recorded and the test goes on.
    PoolConn() { EXPECT_EQ(db_buffer_pool_heads_alloc(c.get()), 0); }
    // The destructor body runs before the member connection is destroyed, so the pools are freed
    // while the connection still exists. Tests declare their streams after this object, so these
    // are gone by then.
    ~PoolConn() { db_buffer_pools_free(c.get(), nullptr); }
};

TEST(DbArrayPools, StreamsShareReturnAndReuseAttributeBuffers) {
    PoolConn p;
    Stream a, b, third, larger;
    ASSERT_EQ(DB_stream_init(&a.s, p.c.get(), nullptr, label("a"), spec(100, 50000)), 0);
    ASSERT_EQ(DB_stream_init(&b.s, p.c.get(), nullptr, label("b"), spec(100, 50000)), 0);
    ASSERT_EQ(db_buffer_attr_initialize(p.c.get(), a.s), 0);
    // Of the two bits in the mask, 0x20 must be set and 0x02 must stay clear.
    EXPECT_EQ(p.c->cache.pool_flags & 0x22, 0x20);
    ASSERT_EQ(db_cache_set_buffer_ptrs(a.s, DB_BUF_ATTRIBUTE), 0);
    ASSERT_EQ(db_cache_set_buffer_ptrs(b.s, DB_BUF_ATTRIBUTE), 0);
    ASSERT_NE(a->attr_start, nullptr);
    ASSERT_NE(b->attr_start, nullptr);
    // Both streams hold a buffer at the same time, so they must not share one.
    EXPECT_NE(a->attr_start, b->attr_start);
    EXPECT_EQ(a->attr_size, 50000);
    // Both buffers are whole: writing all of each disturbs nothing.
    std::memset(a->attr_start, 0xA5, 50000);
    std::memset(b->attr_start, 0x5A, 50000);
    // The last byte is the one most likely to be overwritten if the second buffer began too early.
    EXPECT_EQ(static_cast<unsigned char>(a->attr_start[49999]), 0xA5);

    char* first = a->attr_start;
    // The third argument is the release. The address was saved above because the close clears the
    // stream's own pointers.
    DB_stream_close(a.s, 0, 1); // the release gives the buffer back
    EXPECT_EQ(a->attr_node, nullptr);
    ASSERT_EQ(DB_stream_init(&third.s, p.c.get(), nullptr, label("c"), spec(100, 50000)), 0);
    ASSERT_EQ(db_cache_set_buffer_ptrs(third.s, DB_BUF_ATTRIBUTE), 0);
    // The third stream wants the same 50000 bytes, so the free buffer fits and is taken again
    // instead of a new one being made.
    EXPECT_EQ(third->attr_start, first);

    // A node smaller than the stream wants is skipped; a larger one appended.
    DB_stream_close(third.s, 0, 1);
    // This stream wants 80000 bytes while the free buffer has 50000, so reuse is not possible
    // although a node is idle.
    ASSERT_EQ(DB_stream_init(&larger.s, p.c.get(), nullptr, label("d"), spec(100, 80000)), 0);
    ASSERT_EQ(db_cache_set_buffer_ptrs(larger.s, DB_BUF_ATTRIBUTE), 0);
    EXPECT_NE(larger->attr_start, first);
    EXPECT_EQ(larger->attr_size, 80000);
    int counts[4] = {};
    // The two streams that still hold buffers are freed before the pools are, so no record is left
    // with a pointer into freed memory. Setting the holder to null keeps its destructor away from
    // the freed record.
    DB_stream_free(larger.s);
    std::free(larger.s);
    larger.s = nullptr;
    DB_stream_free(b.s);
    std::free(b.s);
    b.s = nullptr;
    db_buffer_pools_free(p.c.get(), counts);
    // Four streams needed three buffers: one used by the first stream and again by the third, one
    // for the second stream, and one of 80000 bytes for the last.
    EXPECT_EQ(counts[0], 3);
    // The pools were freed by hand, so their heads are made again for the destructor of the
    // connection holder, which frees them once more.
    EXPECT_EQ(db_buffer_pool_heads_alloc(p.c.get()), 0);
}

// The storage kind is read from the layer's eflags: its layer mask (here a
// secondary reference and a sparse grid) says nothing about the buffers.
TEST(DbArrayPools, FeatureAndSpatialIndexBuffersGoBackOnDeactivate) {
    PoolConn p;
    _ZE_LayerRecord layer = {};
    layer.eflags = 0x01000000 | 0x4; // binary storage, lines
    layer.layer_flags = DB_LAYER_MASK_SECONDARY | ZE_LAYER_SPARSE_GRID;
    Stream a, b;
    ASSERT_EQ(DB_stream_init(&a.s, p.c.get(), nullptr, label("a"), spec(100, 50000)), 0);
    ASSERT_EQ(DB_stream_init(&b.s, p.c.get(), nullptr, label("b"), spec(100, 50000)), 0);
    a->layer = &layer;
    b->layer = &layer;
    ASSERT_EQ(db_buffer_spatial_initialize(p.c.get(), a.s), 0);
    // Both bits must be set: one alone would mean that just one of the feature and spatial index
    // pools was prepared.
    EXPECT_EQ(p.c->cache.pool_flags & 0xC0, 0xC0);
    ASSERT_EQ(db_cache_set_buffer_ptrs(a.s, DB_BUF_FEATURE_SPIX), 0);
    ASSERT_NE(a->feature_node, nullptr);
    ASSERT_NE(a->spix_node, nullptr);
    // The node is sized for the stream's array limit of 100 rows, at 148 bytes a row.
    EXPECT_EQ(a->spix_node->size, 100 * 148); // 14800, a multiple of 8
    EXPECT_EQ(a->feature_node->capacity, 100);
    EXPECT_EQ(a->feature_array, a->feature_node->array);
    ASSERT_EQ(db_cache_set_buffer_ptrs(b.s, DB_BUF_FEATURE_SPIX), 0);
    EXPECT_NE(b->feature_node, a->feature_node);
    DB_FeatureBufferNode* first = a->feature_node;
    db_buffer_deactivate(a.s);
    EXPECT_EQ(a->feature_node, nullptr);
    // Deactivating marks the node free but does not release its memory, so the saved pointer can
    // still be read.
    EXPECT_EQ(first->in_use, 0);
    // A rerun re-points at held buffers, or takes the free one.
    ASSERT_EQ(db_buffer_set_array_ptrs(a.s, DB_BUF_FEATURE_SPIX), 0);
    // The other stream still holds its node, so the one given back above is the free one to be
    // found.
    EXPECT_EQ(a->feature_node, first);
    EXPECT_EQ(first->in_use, 1);
    // A freed stream gives its buffers back: the next stream takes them.
    DB_FeatureBufferNode* held = b->feature_node;
    // The node pointers are saved before the free. The nodes belong to the connection's pool and
    // outlive the stream that borrowed them.
    DB_SpixBufferNode* held_spix = b->spix_node;
    b->layer = nullptr;
    DB_stream_free(b.s);
    std::free(b.s);
    b.s = nullptr;
    Stream c;
    ASSERT_EQ(DB_stream_init(&c.s, p.c.get(), nullptr, label("c"), spec(100, 50000)), 0);
    c->layer = &layer;
    // The first stream has taken its own nodes again, so the free ones are exactly those the freed
    // stream gave back.
    ASSERT_EQ(db_cache_set_buffer_ptrs(c.s, DB_BUF_FEATURE_SPIX), 0);
    EXPECT_EQ(c->feature_node, held);
    EXPECT_EQ(c->spix_node, held_spix);
    // The layer is a local record and not one from the catalog, so it is taken off the streams
    // before their destructors run.
    c->layer = nullptr;
    a->layer = nullptr;
}

// The spatial-type buffers of SDO_GEOMETRY storage: a node holds a geometry
// object with its indicator structure per row; the stream holds the node
// and gives it back on deactivate.
TEST(DbArrayPools, SpatialTypeBuffersHoldAGeometryWithItsIndicatorsPerRow) {
    ORA_NEED_PG();
    PoolConn p;
    ASSERT_EQ(dbtest::connectPg(p.c), 0);
    _ZE_LayerRecord layer = {};
    layer.eflags = 0x08000000;
    Stream st;
    ASSERT_EQ(DB_stream_init(&st.s, p.c.get(), nullptr, label("s"), spec(20, 50000)), 0);
    st->layer = &layer;
    EXPECT_EQ(db_buffer_spatial_initialize(p.c.get(), st.s), 0);
    EXPECT_NE(p.c->cache.pool_flags & DB_POOL_SPATIAL_SET, 0);
    ASSERT_EQ(db_cache_set_buffer_ptrs(st.s, DB_BUF_SPATIAL_TYPE), 0);
    ASSERT_NE(st->spatial_node, nullptr);
    EXPECT_EQ(st->spatial_node->in_use, 1);
    // The array limit was set to 20, so there must be 20 separate geometries, one per row of a
    // fetch.
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(st->sdo_geometries[i], nullptr) << i;
        void* ind = nullptr;
        // The indicator is asked for again from the object itself and compared with the pointer
        // the stream stored, which proves that geometry and indicator of a row belong together.
        ASSERT_EQ(db_oci_object_get_ind(p.c.get(), st->sdo_geometries[i], &ind), 0) << i;
        EXPECT_EQ(st->sdo_geometry_inds[i], ind) << i;
        // A fresh geometry is NULL as a whole, so a row that was not fetched cannot pass for a
        // shape.
        EXPECT_EQ(static_cast<SDO_GEOMETRY_ind*>(ind)->_atomic, OCI_IND_NULL) << i;
    }
    DB_SpatialTypeNode* node = st->spatial_node;
    db_buffer_deactivate(st.s);
    EXPECT_EQ(node->in_use, 0);
    EXPECT_EQ(st->spatial_node, nullptr);
    st->layer = nullptr;
}

// A cached cursor keeps its buffers; a second stream on the same cursor
// while the first still holds them gets fresh ones the cursor adopts.
TEST(DbArrayPools, CachedCursorBuffersAreSharedOrReplaced) {
    PoolConn p;
    _ZE_LayerRecord layer = {};
    layer.eflags = 0x01000000;
    Stream a, b;
    ASSERT_EQ(DB_stream_init(&a.s, p.c.get(), nullptr, label("a"), spec(50, 50000)), 0);
    ASSERT_EQ(DB_stream_init(&b.s, p.c.get(), nullptr, label("b"), spec(50, 50000)), 0);
    a->layer = b->layer = &layer;
    // The cursor starts without buffers, so the first check takes fresh ones for the stream and
    // records them in the cursor, with buffer_owned set to 1.
    DB_CursorBuffers cursor = {};
    ASSERT_EQ(db_cache_buffer_check_status(a.s, &cursor), 0);
    EXPECT_EQ(cursor.feature, a->feature_node);
    EXPECT_EQ(cursor.buffer_owned, 1);
    // The flag is cleared by hand so that the next call has to set it. The cursor's node is still
    // in use by the first stream, so the second gets another one, and the cursor changes over to
    // it.
    cursor.buffer_owned = 0;
    ASSERT_EQ(db_cache_buffer_check_status(b.s, &cursor), 0);
    EXPECT_NE(b->feature_node, a->feature_node);
    EXPECT_EQ(cursor.feature, b->feature_node);
    EXPECT_EQ(cursor.buffer_owned, 1);
    db_buffer_deactivate(b.s);
    // Now the second stream has given the node back, so the cursor's own buffer is free. The check
    // takes that node again and adopts nothing, so the flag stays 0.
    cursor.buffer_owned = 0;
    DB_FeatureBufferNode* kept = cursor.feature;
    ASSERT_EQ(db_cache_buffer_check_status(b.s, &cursor), 0);
    EXPECT_EQ(b->feature_node, kept);
    EXPECT_EQ(cursor.buffer_owned, 0);
    a->layer = b->layer = nullptr;
}

// The rows of a batch are handed out in fetch order or in feature-id order
// by the plan and by the storage kind in the layer's eflags; the layer mask
// (a secondary reference and a sparse grid here) plays no part.
TEST(DbArrayLayout, RowOrderByPlanAndStorageKind) {
    PoolConn p;
    Stream st;
    ASSERT_EQ(DB_stream_init(&st.s, p.c.get(), nullptr, label("o"), spec(10, 50000)), 0);
    const std::vector<int32_t> fetched = {0, 1, 2}, by_id = {2, 0, 1};
    // Binary and BLOB storage follow the feature-id order under plans 5 and 3. Binary storage
    // under plan 2, and the other storage kinds, keep the order of the fetch. The rows member is a
    // reference, so the two lists must outlive the table.
    struct Case {
        ULONG eflags;
        int32_t plan;
        const std::vector<int32_t>& rows;
    } cases[] = {
        {DB_LAYER_STORAGE_BINARY, 5, by_id},    {DB_LAYER_STORAGE_BINARY, 3, by_id},
        {DB_LAYER_STORAGE_BLOB, 5, by_id},      {DB_LAYER_STORAGE_BINARY, 2, fetched},
        {DB_LAYER_STORAGE_SQLTYPE, 5, fetched}, {DB_LAYER_STORAGE_SDO, 3, fetched},
        {DB_LAYER_STORAGE_TOPO, 5, fetched},
    };
    // Each pair is a feature id and the row it was fetched at, sorted by id: id 10 lies in row 2,
    // id 20 in row 0 and id 30 in row 1, which gives the order 2, 0, 1.
    DB_FidRow sorted[] = {{10, 2}, {20, 0}, {30, 1}};
    _ZE_LayerRecord layer = {};
    layer.layer_flags = DB_LAYER_MASK_SECONDARY | ZE_LAYER_SPARSE_GRID;
    st->layer = &layer;
    st->fid_sort_list = sorted;
    // Held at 1 for all cases, so that a difference in the result comes from the plan or the
    // storage kind alone.
    st->selects_spatial_column = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.eflags << " plan " << k.plan);
        layer.eflags = k.eflags | 0x4;
        st->query_plan = k.plan;
        // Each call hands out one row and counts rows_left down, so both counts are refilled
        // before a case; after three calls nothing is left.
        st->batch_rows = st->rows_left = 3;
        std::vector<int32_t> got;
        for (int i = 0; i < 3; ++i)
            got.push_back(db_GetAttrRowPosition(st.s));
        EXPECT_EQ(got, k.rows);
        EXPECT_EQ(st->rows_left, 0);
    }
    // The sort list and the layer are locals of this test, so both pointers are cleared before the
    // stream is freed.
    st->fid_sort_list = nullptr;
    st->layer = nullptr;
}

// A layer without a spatial index (its eflags say so) is not searched
// through the grid; the layer mask does not decide it.
TEST(DbStreamLayer, ALayerWithoutSpatialIndexIsNotSearched) {
    PoolConn p;
    _ZE_LayerRecord layer = {};
    layer.layer_flags = DB_LAYER_MASK_SECONDARY | ZE_LAYER_SPARSE_GRID;
    const int64_t box[4] = {10, 10, 20, 20};
    // The two values differ in the one bit that marks a layer without a spatial index. A new
    // stream per value keeps the constraints of the first from reaching the second.
    for (const ULONG no_index : {0u, 0x40000000u}) {
        Stream st;
        ASSERT_EQ(DB_stream_init(&st.s, p.c.get(), nullptr, label("q"), spec(10, 50000)), 0);
        layer.eflags = DB_LAYER_STORAGE_BINARY | 0x4 | no_index;
        st->layer = &layer;
        // Setting the constraints succeeds in both cases. The missing index shows afterwards, when
        // the stream is asked whether it is a search.
        ASSERT_EQ(DB_stream_set_spatial_constraints(st.s, 0, nullptr, box, 0), 0);
        EXPECT_EQ(db_stream_is_search(st.s), no_index ? 0 : 1) << std::hex << layer.eflags;
        st->layer = nullptr;
    }
}

TEST(DbArrayLayout, RowsPerFetchFromTheBufferAndTheArrayLimit) {
    PoolConn p;
    Stream st;
    ASSERT_EQ(DB_stream_init(&st.s, p.c.get(), nullptr, label("l"), spec(250, 50000)), 0);
    // Sizes and types are what the layout receives. A text size arrives in characters with the
    // terminator and is replaced by its size in bytes: 101 becomes 202. Columns are padded to 8
    // bytes in the row, and the rows per fetch lie between 1 and the array limit.
    struct Case {
        std::vector<int32_t> sizes;
        std::vector<uint16_t> types;
        int32_t rows;
        std::vector<int32_t> bytes; // per column after the layout
    } cases[] = {
        // ten NUMBER(10) as 4-byte integers: 80 bytes a row, 625 rows cut to 250
        {std::vector<int32_t>(10, 4), std::vector<uint16_t>(10, 3), 250,
         std::vector<int32_t>(10, 4)},
        // VARCHAR2(100): 101 units, 202 bytes, 208 in the row; 50000 / 208
        {{101}, {5}, 240, {202}},
        // a DATE, a VARNUM and a double: 8 + 24 + 8 = 40 bytes a row
        {{7, 22, 8}, {12, 6, 4}, 250, {7, 22, 8}},
        // a long binary value fetched in place: its own buffer; 60000 bytes
        // a row do not fit 50000, so one row at a time
        {{4, 60000}, {3, 24}, 1, {4, 60000}},
    };
    for (const Case& k : cases) {
        const int32_t n = static_cast<int32_t>(k.sizes.size());
        st->array_columns = n;
        // The layout writes the byte sizes back into this array, so it works on a copy and the
        // case's own input stays as it was.
        st->column_sizes = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
        st->column_types = static_cast<uint16_t*>(std::malloc(n * sizeof(uint16_t)));
        std::memcpy(st->column_sizes, k.sizes.data(), n * sizeof(int32_t));
        std::memcpy(st->column_types, k.types.data(), n * sizeof(uint16_t));
        ASSERT_EQ(db_cache_init_attr_array(st.s), 0);
        EXPECT_EQ(st->rows_per_fetch, k.rows);
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(st->column_sizes[i], k.bytes[i]) << i;
            // Every value is 8-byte aligned inside its buffer.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(st->column_data[i]) % 8, 0u);
            // A column with a long buffer of its own lies outside the attribute buffer, so the
            // range checks do not apply to it.
            if (!st->long_buffers[i]) {
                EXPECT_GE(static_cast<char*>(st->column_data[i]), st->attr_start);
                // The end is computed from the padded width times the rows. For the text column,
                // 208 * 240 = 49920 bytes still fit into 50000.
                EXPECT_LE(static_cast<char*>(st->column_data[i]) +
                              int64_t{(k.bytes[i] + 7) / 8 * 8} * k.rows,
                          st->attr_start + st->attr_size);
            }
        }
        // The size and type arrays are allocated by the test and freed by it after the layout is
        // gone. Pointers and column count are then cleared so that neither the next case nor the
        // stream's free meets stale memory.
        db_cache_free_attr_array(st.s);
        std::free(st->column_sizes);
        std::free(st->column_types);
        st->column_sizes = nullptr;
        st->column_types = nullptr;
        st->array_columns = 0;
    }
}

// The layout under real array fetches: 600 rows of an integer and a text,
// fetched rows_per_fetch at a time into the stream's attribute buffer, and a
// second query of the stream on the same buffer.
TEST(DbArrayLayout, ArrayFetchesThroughTheAttributeBuffer) {
    ORA_NEED_PG();
    PoolConn p;
    ASSERT_EQ(dbtest::connectPg(p.c), 0);
    // The result is ignored, because the table exists only if an earlier run was broken off.
    run(p.c, "DROP TABLE STREAM_ROWS");
    ASSERT_EQ(run(p.c, "CREATE TABLE STREAM_ROWS (ID NUMBER(10), NAME NVARCHAR2(40))"), 0);
    ASSERT_EQ(run(p.c, "INSERT INTO STREAM_ROWS SELECT g, 'row ' || g FROM "
                       "generate_series(1, 600) g"),
              0);
    Stream st;
    // 10000 bytes: 8 + 88 = 96 bytes a row, 104 rows per fetch.
    ASSERT_EQ(DB_stream_init(&st.s, p.c.get(), nullptr, label("f"), spec(250, 10000)), 0);
    // Keeps the address of the buffer used by the first query, so the second can be shown to work
    // on the same one.
    char* buffer_first_query = nullptr;
    for (int query = 0; query < 2; ++query) {
        st->array_columns = 2;
        st->column_sizes = static_cast<int32_t*>(std::malloc(2 * sizeof(int32_t)));
        st->column_types = static_cast<uint16_t*>(std::malloc(2 * sizeof(uint16_t)));
        st->column_sizes[0] = 4;
        st->column_types[0] = 3;
        // Forty characters and the terminator: 82 bytes, padded to 88. With 8 for the integer a
        // row takes 96 bytes, and 10000 / 96 gives 104 rows.
        st->column_sizes[1] = 41;
        st->column_types[1] = 5;
        ASSERT_EQ(db_cache_init_attr_array(st.s), 0);
        ASSERT_EQ(st->rows_per_fetch, 104);
        if (query == 0)
            buffer_first_query = st->attr_start;
        else
            EXPECT_EQ(st->attr_start, buffer_first_query);
        DB_SDA_DEF& sda = st->sda;
        // The define count is set before the prepare; the defines below then address columns 1 and
        // 2.
        sda.ndfn_cols = 2;
        const char16_t* sql = query == 0
                                  ? u"SELECT ID, NAME FROM STREAM_ROWS ORDER BY ID"
                                  : u"SELECT ID, NAME FROM STREAM_ROWS WHERE ID > 300 ORDER BY ID";
        ASSERT_EQ(db_sda_prepare_stmt(&sda, sql), 0);
        // The stride is the padded width, 8 and 88 bytes, and not the size of the value. It must
        // match the layout, otherwise from the second row on values would land in the wrong place.
        for (int col = 0; col < 2; ++col)
            ASSERT_EQ(db_sda_define_array_by_pos(&sda, col + 1, st->column_data[col],
                                                 st->column_sizes[col], st->column_types[col],
                                                 st->column_inds[col], st->column_lens[col],
                                                 (st->column_sizes[col] + 7) / 8 * 8, nullptr),
                      0);
        // The execute also fetches the first batch, so the loop begins with rows already in the
        // buffer.
        int rc = db_sda_execute_stmt(&sda, st->rows_per_fetch, DB_EXEC_FETCH);
        int32_t seen = 0, expect = query == 0 ? 1 : 301, fetches = 0;
        // The code 1403 means that the rows have run out, but the same call may still have
        // delivered a last, partly filled batch. It is therefore handled like a success and ends
        // the loop after its rows are read.
        while (rc == 0 || rc == 1403) {
            // The descriptor counts rows over the whole query, so the rows of this batch are the
            // difference to the count before: after the second fetch, 208 - 104 = 104.
            const int32_t rows = sda.rpc - seen;
            ++fetches;
            for (int32_t r = 0; r < rows; ++r, ++expect) {
                int32_t id = 0;
                std::memcpy(&id, static_cast<char*>(st->column_data[0]) + 8 * r, 4);
                ASSERT_EQ(id, expect);
                // The text was fetched as a terminated string, so it can be read without its
                // length, at 88 bytes a row.
                const WCHAR* name =
                    reinterpret_cast<const WCHAR*>(static_cast<char*>(st->column_data[1]) + 88 * r);
                ASSERT_EQ(std::u16string(name), u"row " + oradrv::toUtf16(std::to_string(expect)));
            }
            seen = sda.rpc;
            if (rc == 1403)
                break;
            rc = db_sda_fetch(&sda, st->rows_per_fetch);
        }
        EXPECT_EQ(rc, 1403);
        EXPECT_EQ(expect, 601);
        // 600 rows need five full batches of 104 and one of 80; 300 rows need two full ones and
        // one of 92. More calls are allowed, since the end may also be reported by an empty fetch.
        EXPECT_GE(fetches, query == 0 ? 6 : 3);
        // No release is asked for, so the stream keeps its attribute buffer for the second query.
        // The size and type arrays are not freed here by the test but left to the close.
        DB_stream_close(st.s, 0, 0);
    }
    run(p.c, "DROP TABLE STREAM_ROWS");
}

// ---- Row value slots --------------------------------------------------------------------

ZE_COLUMN_DEFW def(const char16_t* name, LONG type, LONG size) {
    ZE_COLUMN_DEFW d = {};
    // One character less than the limit is copied into the zeroed record, so the name stays
    // terminated.
    ZES_wstrncpy(d.column_name, name, ZE_MAX_COLUMN_LEN - 1);
    d.zel_type = type;
    d.size = size;
    return d;
}

// Slot sizes are multiples of 8, so slots laid end to end stay aligned for any value type. A
// refused type or width gives 0 bytes along with an error code.
TEST(DbValueSlots, SlotSizesByTypeAndRefusedTypes) {
    struct Case {
        LONG type, size;
        int tail;
        int bytes, error;
    } cases[] = {
        {ZE_INT16_TYPE, 0, 0, 8, 0},
        {ZE_INT32_TYPE, 0, 0, 8, 0},
        {ZE_FLOAT32_TYPE, 0, 0, 8, 0},
        {ZE_FLOAT64_TYPE, 0, 0, 8, 0},
        {ZE_STRING_TYPE, 10, 0, 48, 0}, // 42 bytes rounded up
        {ZE_NSTRING_TYPE, 1, 0, 8, 0},
        {ZE_DATE_TYPE, 0, 0, 8, 0},
        {ZE_SHAPE_TYPE, 0, 0, 144, 0},
        {ZE_SHAPE_TYPE, 0, 1, 712, 0},
        {ZE_RASTER_TYPE, 0, 0, 176, 0},
        {ZE_XML_TYPE, 0, 0, 24, 0},
        {ZE_INT64_TYPE, 0, 0, 24, 0},
        {ZE_UUID_TYPE, 0, 0, 80, 0},
        {ZE_BLOB_TYPE, 0, 0, 16, 0},
        {ZE_CLOB_TYPE, 0, 0, 16, 0},
        {ZE_NCLOB_TYPE, 0, 0, 16, 0},
        {0, 0, 0, 0, -114},
        {16, 0, 0, 0, -114},
        {ZE_STRING_TYPE, 100000, 0, 0, -56},
    };
    for (const Case& k : cases) {
        ZE_COLUMN_DEFW d = def(u"C", k.type, k.size);
        // The error starts at 1, so finding 0 for a good type proves that the function wrote it.
        int error = 1;
        EXPECT_EQ(db_value_slot_bytes(&d, k.tail, &error), k.bytes) << k.type;
        EXPECT_EQ(error, k.error) << k.type;
    }
    LayerConn c;
    Stream st;
    ASSERT_EQ(DB_stream_init(&st.s, c.get(), nullptr, label("v"), spec(100, 50000)), 0);
    // The first column is fine and the second is not. The whole area must be refused and the
    // stream left without one, not with slots for half the row.
    ZE_COLUMN_DEFW bad[] = {def(u"A", ZE_INT32_TYPE, 0), def(u"B", 99, 0)};
    EXPECT_EQ(db_value_area_init(st.s, bad, 2, 1, 0), -114);
    EXPECT_EQ(st->values, nullptr);
}

TEST(DbValueSlots, CurveTestOfCadBytes) {
    LayerConn c;
    Stream st;
    ASSERT_EQ(DB_stream_init(&st.s, c.get(), nullptr, label("v"), spec(100, 50000)), 0);
    ZE_COLUMN_DEFW d[] = {def(u"A", ZE_INT32_TYPE, 0)};
    ASSERT_EQ(db_value_area_init(st.s, d, 1, 1, 0), 0);
    // The two longer arrays differ in their second byte alone, so that byte decides between the
    // results 0 and 1.
    const uint8_t plain[] = {0x05, 0xac, 0xdb, 0x91, 0x3a, 1, 2};
    const uint8_t curved[] = {0x05, 0xad, 0xdb, 0x91, 0x3a, 1, 2};
    const uint8_t short_bytes[] = {0x05, 0xac};
    EXPECT_EQ(S_check_cad_for_curve(st.s, plain, sizeof plain), 0);
    EXPECT_EQ(S_check_cad_for_curve(st.s, curved, sizeof curved), 1);
    // Input too short to be judged counts as a curve, so a caller cannot take it for plain.
    EXPECT_EQ(S_check_cad_for_curve(st.s, short_bytes, sizeof short_bytes), 1);
}

// Every column type of an edit row: copied into the slots, bound to the
// insert's ":a%d" placeholders and read back from the table.
TEST(DbValueSlots, EveryColumnTypeBoundAndWritten) {
    ORA_NEED_PG();
    LayerConn c;
    ASSERT_EQ(dbtest::connectPg(c), 0);
    run(c, "DROP TABLE STREAM_VALUES");
    ASSERT_EQ(run(c, "CREATE TABLE STREAM_VALUES (I16 NUMBER(5), I32 NUMBER(10), F32 "
                     "NUMBER, F64 NUMBER, S NVARCHAR2(10), NS NVARCHAR2(10), D DATE, "
                     "I64 NUMBER(19), U NCHAR(38), B BLOB, R NUMBER(10), X NUMBER(10))"),
              0);
    Stream st;
    ASSERT_EQ(DB_stream_init(&st.s, c.get(), nullptr, label("v"), spec(100, 50000)), 0);
    ZE_COLUMN_DEFW defs[] = {
        def(u"I16", ZE_INT16_TYPE, 5),   def(u"I32", ZE_INT32_TYPE, 10),
        def(u"F32", ZE_FLOAT32_TYPE, 0), def(u"F64", ZE_FLOAT64_TYPE, 0),
        def(u"S", ZE_STRING_TYPE, 10),   def(u"NS", ZE_NSTRING_TYPE, 10),
        def(u"D", ZE_DATE_TYPE, 0),      def(u"I64", ZE_INT64_TYPE, 0),
        def(u"U", ZE_UUID_TYPE, 38),     def(u"B", ZE_BLOB_TYPE, 0),
        def(u"R", ZE_RASTER_TYPE, 0),    def(u"X", ZE_XML_TYPE, 0),
    };
    // The length shared by the definitions, the value pointers and the indicators; the three must
    // stay in the same column order.
    const int n = 12;
    ASSERT_EQ(db_value_area_init(st.s, defs, n, 1, 0), 0);
    st->values->db_lob_types[9] = 113; // a BLOB: bound when the insert runs
    // The BLOB's placeholder sits at the end of the statement, so R and X
    // take :a10 and :a11.
    DB_SDA_DEF sda;
    // Twelve columns need eleven binds, because the BLOB is written as EMPTY_BLOB() in the
    // statement and has no placeholder.
    db_sda_init(c.get(), &sda);
    sda.nbnd_cols = 11;
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"INSERT INTO STREAM_VALUES (I16, I32, F32, F64, S, NS, D, "
                                        u"I64, U, R, X, B) VALUES (:a1, :a2, :a3, :a4, :a5, :a6, "
                                        u":a7, :a8, :a9, :a10, :a11, EMPTY_BLOB())"),
              0);
    // The bind call below takes no descriptor argument: it finds the statement through this
    // pointer, so the pointer must be set first.
    st->values->bind_sda = &sda;

    int16_t i16 = -12345;
    int32_t i32 = 2000000001;
    float f32 = 1.5f;
    double f64 = -2.25;
    const char16_t s[] = u"héllo wörld!"; // cut to the width of 10
    const char16_t ns[] = u"ǅemal";
    // The structure counts years from 1900 and months from 0, so this is 29 February 2024, a day
    // that exists just in leap years and shows a wrong month or year at once.
    struct tm d = {};
    d.tm_year = 2024 - 1900;
    d.tm_mon = 1;
    d.tm_mday = 29;
    d.tm_hour = 13;
    d.tm_min = 14;
    d.tm_sec = 15;
    // This is 2 to the power 53 plus 1, the smallest positive integer a double cannot hold. A
    // detour through floating point would read back as ...992.
    int64_t i64 = 9007199254740993LL;
    const char16_t u[39] = u"{0F0E0D0C-0B0A-0908-0706-050403020100}";
    ZE_BLOB_INFO blob = {3, const_cast<char*>("abc")};
    // The raster and XML records carry their id in the first four bytes. The table columns are
    // plain numbers, so the id is what reaches the row, 77 and 88.
    uint8_t raster[172] = {};
    int32_t raster_id = 77;
    std::memcpy(raster, &raster_id, 4);
    uint8_t xml[20] = {};
    int32_t xml_id = 88;
    std::memcpy(xml, &xml_id, 4);
    void* values[] = {&i16,
                      &i32,
                      &f32,
                      &f64,
                      const_cast<char16_t*>(s),
                      const_cast<char16_t*>(ns),
                      &d,
                      &i64,
                      const_cast<char16_t*>(u),
                      &blob,
                      raster,
                      xml};
    int16_t inds[n];
    for (int16_t& i : inds)
        i = DB_VALUE_SET;
    ASSERT_EQ(S_copy_row_data(st.s, inds, values, 0), 0);
    EXPECT_EQ(st->values->lens[4], 20); // ten UTF-16 units
    // The binds point at the slots and not at the caller's variables. They are made once; the
    // second row is copied into the same slots and the statement is run again without binding.
    ASSERT_EQ(S_bind_insert_table(st.s), 0);
    ASSERT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), 0);

    // A second row of NULLs (the BLOB stays empty).
    for (int16_t& i : inds)
        i = DB_VALUE_NULL;
    // The first column keeps a value in the row of NULLs, so the row can be selected later, and it
    // sorts after -12345.
    i16 = 2;
    inds[0] = DB_VALUE_SET;
    ASSERT_EQ(S_copy_row_data(st.s, inds, values, 0), 0);
    ASSERT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), 0);
    db_sda_free(&sda);

    // Read back as text.
    DB_SDA_DEF q;
    db_sda_init(c.get(), &q);
    q.ndfn_cols = 1;
    ASSERT_EQ(db_sda_prepare_stmt(
                  &q,
                  u"SELECT I16 || '|' || I32 || '|' || F32 || '|' || F64 || '|' || S || '|' || NS "
                  u"|| '|' || TO_CHAR(D, 'YYYY-MM-DD HH24:MI:SS') || '|' || I64 || '|' || U || '|' "
                  u"|| R || '|' || X FROM STREAM_VALUES "
                  u"ORDER BY I16"),
              0);
    // Type 1 is text without a terminator, so the result is cut with the returned length, which is
    // in bytes and therefore halved.
    WCHAR text[256] = {};
    int16_t ind = 0;
    uint16_t len = 0;
    ASSERT_EQ(db_sda_define_by_pos(&q, 1, text, sizeof text, 1, &ind, &len, nullptr), 0);
    ASSERT_EQ(db_sda_execute_and_fetch(&q, 1), 0);
    EXPECT_EQ(std::u16string(text, len / 2),
              u"-12345|2000000001|1.5|-2.25|héllo wörl|ǅemal|2024-02-29 13:14:15|9007199254740993|"
              u"{0F0E0D0C-0B0A-0908-0706-050403020100}|77|88");
    // The second row is fetched just to show that it is there. Its NULL columns would join as
    // empty text, so a separate count checks them.
    EXPECT_EQ(db_sda_fetch(&q, 1), 0);
    db_sda_free(&q);
    db_sda_init(c.get(), &q);
    q.ndfn_cols = 1;
    // Counts the row only if each nullable bound column is NULL. One stray value left over from
    // the first row would make the count 0.
    ASSERT_EQ(db_sda_prepare_stmt(
                  &q, u"SELECT COUNT(*) FROM STREAM_VALUES WHERE I16 = 2 AND I32 IS NULL AND F32 "
                      u"IS NULL AND F64 IS NULL AND S IS NULL AND NS IS NULL AND D IS NULL AND I64 "
                      u"IS NULL AND U IS NULL AND R IS NULL AND X IS NULL"),
              0);
    int32_t nulls = 0;
    ASSERT_EQ(db_sda_define_by_pos(&q, 1, &nulls, 4, 3, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(db_sda_execute_and_fetch(&q, 1), 0);
    EXPECT_EQ(nulls, 1);
    db_sda_free(&q);
    run(c, "DROP TABLE STREAM_VALUES");
}

// Large values through single binds: LONG RAW by value, BLOB and CLOB by a
// fresh locator (an empty value).
TEST(DbValueSlots, LargeValueBinds) {
    ORA_NEED_PG();
    LayerConn c;
    ASSERT_EQ(dbtest::connectPg(c), 0);
    run(c, "DROP TABLE STREAM_LOBS");
    ASSERT_EQ(run(c, "CREATE TABLE STREAM_LOBS (L LONG RAW, B BLOB, C CLOB)"), 0);
    Stream st;
    ASSERT_EQ(DB_stream_init(&st.s, c.get(), nullptr, label("v"), spec(100, 50000)), 0);
    ZE_COLUMN_DEFW defs[] = {def(u"L", ZE_BLOB_TYPE, 0), def(u"B", ZE_BLOB_TYPE, 0),
                             def(u"C", ZE_CLOB_TYPE, 0)};
    ASSERT_EQ(db_value_area_init(st.s, defs, 3, 1, 0), 0);
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    sda.nbnd_cols = 3;
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"INSERT INTO STREAM_LOBS VALUES (:a1, :a2, :a3)"), 0);
    // The pattern i * 7 modulo 256 runs through every byte value, zeros included, so a bind that
    // stops at a zero byte or converts characters would be noticed.
    std::string bytes(5000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    ZE_BLOB_INFO info = {static_cast<LONG>(bytes.size()), bytes.data()};
    int16_t ind = 0;
    uint16_t len = 0;
    EXPECT_EQ(S_bind_column(st.s, &sda, ":a1", &defs[0], &info, &ind, &len, 24, 0), 0);
    // The LOB columns get the same 5000 bytes passed in, yet what is bound is a new empty locator.
    // That is why the length read back is 0 and not 5000.
    EXPECT_EQ(S_bind_column(st.s, &sda, ":a2", &defs[1], &info, &ind, &len, 113, 1), 0);
    EXPECT_EQ(S_bind_column(st.s, &sda, ":a3", &defs[2], &info, &ind, &len, 112, 2), 0);
    ZE_COLUMN_DEFW wrong = def(u"W", 0, 0);
    // A column without a known type is refused with -114. The placeholder keeps the good bind made
    // just before, so the insert below still runs.
    EXPECT_EQ(S_bind_column(st.s, &sda, ":a3", &wrong, &info, &ind, &len, 0, 2), -114);
    ASSERT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), 0);
    db_sda_free(&sda);
    DB_SDA_DEF q;
    db_sda_init(c.get(), &q);
    q.ndfn_cols = 3;
    ASSERT_EQ(db_sda_prepare_stmt(&q, u"SELECT L, B, C FROM STREAM_LOBS"), 0);
    // The buffer is larger than the 5000 bytes expected, so extra data would show in the returned
    // length.
    std::string back(6000, '\0');
    uint16_t back_len = 0;
    OCILobLocator* blob = nullptr;
    OCILobLocator* clob = nullptr;
    // The locators must exist before the defines, which are given the address of the pointer and
    // have the fetch fill the descriptor behind it.
    ASSERT_EQ(db_oci_LOB_alloc_descriptor(c.get(), &blob), 0);
    ASSERT_EQ(db_oci_LOB_alloc_descriptor(c.get(), &clob), 0);
    // Starting at -2, which is neither 0 for a value nor -1 for NULL, shows whether the fetch
    // wrote the indicator.
    int16_t qind[3] = {-2, -2, -2};
    ASSERT_EQ(db_sda_define_by_pos(&q, 1, back.data(), 6000, 24, &qind[0], &back_len, nullptr), 0);
    ASSERT_EQ(db_sda_define_by_pos(&q, 2, &blob, sizeof blob, 113, &qind[1], nullptr, nullptr), 0);
    ASSERT_EQ(db_sda_define_by_pos(&q, 3, &clob, sizeof clob, 112, &qind[2], nullptr, nullptr), 0);
    ASSERT_EQ(db_sda_execute_and_fetch(&q, 1), 0) << oradrv::toUtf8(c->xerr.err_msg1);
    EXPECT_EQ(back.substr(0, back_len), bytes);
    EXPECT_EQ(qind[0], 0);
    EXPECT_EQ(qind[1], 0);
    // The BLOB length starts at 1 so that the 0 must come from the call. The CLOB length starts at
    // 0 because the call is skipped when the column comes back as NULL.
    uint32_t blen = 1, clen = 0;
    EXPECT_EQ(db_oci_LOB_get_length(c.get(), blob, &blen), 0);
    EXPECT_EQ(blen, 0u);
    // The database under the layer keeps an empty character LOB as NULL.
    if (qind[2] == 0) {
        EXPECT_EQ(db_oci_LOB_get_length(c.get(), clob, &clen), 0);
    }
    EXPECT_EQ(clen, 0u);
    db_oci_LOB_free_descriptor(&blob);
    db_oci_LOB_free_descriptor(&clob);
    db_sda_free(&q);
    run(c, "DROP TABLE STREAM_LOBS");
}

// Rows copied into an array buffer: each at the next free row, with the
// indicators and lengths of each row; a full buffer refuses another row.
TEST(DbValueSlots, ArrayModeFillsTheNextFreeRow) {
    LayerConn c;
    Stream st;
    ASSERT_EQ(DB_stream_init(&st.s, c.get(), nullptr, label("v"), spec(100, 50000)), 0);
    ZE_COLUMN_DEFW defs[] = {def(u"I", ZE_INT32_TYPE, 0), def(u"S", ZE_STRING_TYPE, 8),
                             def(u"G", ZE_SHAPE_TYPE, 0)};
    // Room for three rows of three columns; the fourth copy below has nowhere to go.
    ASSERT_EQ(db_value_area_init(st.s, defs, 3, 3, 0), 0);
    uint8_t shape[140] = {};
    // The rows differ in their text column: a normal value in row 0, an empty string in row 1 and
    // a NULL in row 2.
    for (int32_t r = 0; r < 3; ++r) {
        int32_t v = 100 + r;
        const char16_t* text = r == 1 ? u"" : u"abc";
        void* values[] = {&v, const_cast<char16_t*>(text), shape};
        int16_t inds[] = {DB_VALUE_SET, static_cast<int16_t>(r == 2 ? DB_VALUE_NULL : DB_VALUE_SET),
                          DB_VALUE_SET};
        // The variables are rebuilt on each turn, so the values must be copied during the call.
        // The last argument selects the array mode, where the row moves on by itself.
        ASSERT_EQ(S_copy_row_data(st.s, inds, values, 1), 0);
    }
    EXPECT_EQ(st->values->row_count, 3);
    for (int32_t r = 0; r < 3; ++r) {
        int32_t v = 0;
        std::memcpy(&v, db_value_slot(st.s, 0, r), 4);
        EXPECT_EQ(v, 100 + r);
    }
    // Lengths and indicators are stored row by row, at row * columns + column. This is row 0,
    // column 1: three characters of text, 6 bytes.
    EXPECT_EQ(st->values->lens[0 * 3 + 1], 6);
    EXPECT_EQ(st->values->lens[1 * 3 + 1], 0);
    // An empty string keeps indicator 0 and length 0 and so stays different from the NULL of row
    // 2, whose indicator is -1.
    EXPECT_EQ(st->values->inds[1 * 3 + 1], 0);
    EXPECT_EQ(st->values->inds[2 * 3 + 1], -1);
    // The shape record has 140 bytes, but the length to bind is 4, the size of a single integer.
    EXPECT_EQ(st->values->lens[0 * 3 + 2], 4);
    int32_t v = 0;
    void* values[] = {&v, const_cast<char16_t*>(u"x"), shape};
    int16_t inds[] = {DB_VALUE_SET, DB_VALUE_SET, DB_VALUE_SET};
    // Three rows fill the area, so this one is refused with -66 instead of being written past the
    // last slot.
    EXPECT_EQ(S_copy_row_data(st.s, inds, values, 1), -66);
}

} // namespace dbstream_test
