// The server-state upgrade: the id sequences that older releases did not
// keep (row ids of registered tables, feature ids of layers) made for an
// instance or one schema in one pass over the table registry, the deletes
// tables of multiversioned tables of releases before 8.3 given their new
// key, and every step reported to the upgrade log.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dbget_layer.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblayer_config.h"
#include "dblayer_io.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbs_sequence.h"
#include "dbs_upgrade.h"
#include "dbutil.h"
#include "zeldb_raster.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// Both release limits are inclusive: 80999 still counts as before 8.1, 81000 does not. The DBMS
// codes are compared with the positive results of db_execute_ddlsql and with the connection's
// ext_error.
enum {
    kBefore81 = 80999, // release numbers up to this are before 8.1
    kBefore83 = 82999, // and before 8.3
    kTableMissing = 942,
    kNoSuchConstraint = 2431, // DISABLE CONSTRAINT of a missing constraint
    kNoPrimaryKey = 2433,     // DISABLE PRIMARY KEY without one
    kDropNoConstraint = 2443, // DROP CONSTRAINT of a missing constraint
    kDropNoPrimaryKey = 2441, // DROP PRIMARY KEY without one
    kMessageUnits = 8192,
};

// The one upgrade log of the process (stderr when none could be opened).
std::mutex g_logMutex;
// Null means standard error. Both variables are read and changed only with g_logMutex held.
FILE* g_log = nullptr;
// True only while g_log is a file opened here, which then has to be closed; it keeps fclose away
// from anything else.
bool g_logOwned = false;

// Opens path for appending, a regular file reached without following a
// link (made 0600 when new).
FILE* openAppend(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return nullptr;
    // The check is made on the open descriptor, not on the path, so it judges the very file that
    // will be written.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // On success the stream owns the descriptor and fclose closes both; only a failed fdopen
    // leaves the descriptor to be closed by hand.
    FILE* f = ::fdopen(fd, "a");
    if (f == nullptr)
        ::close(fd);
    return f;
}

int writeLine(const WCHAR* text) {
    // A UTF-16 unit needs at most 3 bytes in UTF-8 (a surrogate pair takes 4 for its two units),
    // so a full message of 8192 units fits with its terminator in 24577 bytes.
    char bytes[kMessageUnits * 3 + 1];
    int length = 0;
    if (ZES_wstrtoUTF8(bytes, static_cast<int>(sizeof bytes), text, -1, &length) != 0)
        return -1;
    // The lock covers choosing the stream, writing and flushing, so messages of several threads do
    // not mix and the log cannot be closed halfway through one. The caller must not hold
    // g_logMutex already, since it is not recursive.
    std::lock_guard<std::mutex> lock(g_logMutex);
    FILE* out = g_log != nullptr ? g_log : stderr;
    const size_t n = std::strlen(bytes);
    if (std::fwrite(bytes, 1, n, out) != n)
        return -1;
    // Flushing after each message hands it to the system at once, so the steps reported so far
    // remain in the log if the process dies in a later one.
    return std::fflush(out) == 0 ? 0 : -1;
}

std::string localNow() {
    char text[128] = {0};
    const time_t now = std::time(nullptr);
    struct tm t;
    std::memset(&t, 0, sizeof t);
    localtime_r(&now, &t);
    std::strftime(text, sizeof text, "%c", &t);
    return text;
}

// Folds only a to z, independent of the locale: "vlb_7" passes. A shorter name such as "VL" fails
// at its terminator, so nothing behind the end is read.
bool beginsVlb(const WCHAR* table) {
    static const char16_t prefix[] = u"VLB_";
    for (int i = 0; i < 4; ++i) {
        WCHAR c = table[i];
        if (c >= u'a' && c <= u'z')
            c = static_cast<WCHAR>(c - u'a' + u'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// A missing table shows up either as its own code or as a general DBMS error with 942 in the
// connection's record. Ask directly after the failing call, while that record still belongs to it.
bool missingTable(_DB_ConnectionRecord* conn, int rc) {
    return rc == ZE_TABLE_NOEXIST || (rc == ZE_DBMS_ERROR && conn->xerr.ext_error == kTableMissing);
}

// How a registration's step ends: go on with the next registration, or stop
// the pass with a code.
struct Step {
    // With stop false the pass goes on and rc has no meaning. Leaving out the rest of one
    // registration is a separate matter, told through the skip_rest flags.
    bool stop;
    int rc;
};
constexpr Step kNext{false, 0};
Step stopWith(int rc) {
    return Step{true, rc};
}

// Step 7: the row-id sequence R<id> of a table whose row ids the engine
// keeps. A missing table ends the registration's steps (next).
Step rowIdSequence(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, int32_t release,
                   bool* skip_rest) {
    WCHAR name[DBS_SEQUENCE_NAME_UNITS] = {0};
    int rc = DBS_registered_table_make_sequence_name(conn, reg.owner, static_cast<uint32_t>(reg.id),
                                                     name);
    if (rc != 0)
        return stopWith(rc);
    // Three outcomes: 0 means the sequence exists, DBS_SEQUENCE_NOT_FOUND leads on to making it,
    // and any other code stops the pass.
    rc = DBS_sequence_exists(conn, name);
    if (rc != 0 && rc != DBS_SEQUENCE_NOT_FOUND) {
        S_printf_upgrade("Error %d while testing the existence of sequence %U for table %U.%U "
                         "(%d)\n",
                         rc, name, reg.owner, reg.table, reg.id);
        return stopWith(rc);
    }
    if (rc == 0) {
        // From 8.1 on an existing sequence is kept as it is. For an older release it is deleted,
        // and the code below makes it again from the largest row id in use.
        if (release > kBefore81)
            return kNext;
        S_printf_upgrade("Deleting existing sequence %U for table %U.%U (%d).\n", name, reg.owner,
                         reg.table, reg.id);
        rc = DBS_sequence_delete(conn, name);
        if (rc != 0) {
            S_printf_upgrade("Unable to delete existing sequence %U for table %U.%U (%d).\n  "
                             "Error is %d\n",
                             name, reg.owner, reg.table, reg.id, rc);
            return stopWith(rc);
        }
        // The runs given back to the old sequence's pipe are not ids of the
        // new one.
        DBS_registration_clear_rowids(conn, reg.id);
    }
    uint32_t largest = 0;
    rc = DB_registered_table_get_max_rowid(conn, &reg, &largest);
    if (rc != 0) {
        // A registration can outlive its table. That is reported and ends this registration's
        // steps only, while any other failure stops the whole pass.
        if (missingTable(conn, rc)) {
            if ((reg.flags & DB_REG_MULTIVERSION) != 0)
                S_printf_upgrade("Either %U.%U or %U.A%d not found.\n", reg.owner, reg.table,
                                 reg.owner, reg.id);
            else
                S_printf_upgrade("Table %U.%U not found.\n", reg.owner, reg.table);
            *skip_rest = true;
            return kNext;
        }
        S_printf_upgrade("Error %d in determining max row id (%U) for table %U.%U (%d)\n", rc,
                         reg.rowid_column, reg.owner, reg.table, reg.id);
        return stopWith(rc);
    }
    // Starts after the largest id in use, or at the registered minimum when that is higher. With a
    // largest id of 120 the start is 121; a minimum of 500 makes it 500, a minimum of 50 changes
    // nothing.
    uint32_t start = largest + 1;
    if (reg.minimum_id > 0 && static_cast<uint32_t>(reg.minimum_id) > start)
        start = static_cast<uint32_t>(reg.minimum_id);
    // With an increment of 16 each value drawn stands for a run of 16 ids: from 121 the sequence
    // gives 121, 137, 153. Only a VLB_ table whose owner is the instance administrator counts one
    // by one.
    const int increment =
        beginsVlb(reg.table) && DB_instance_user_is_zel_admin(conn, reg.owner) == 1 ? 1 : 16;
    // The upper bound is the largest signed 32-bit number, so a value drawn here fits an int32_t.
    rc = DBS_sequence_create(conn, name, start, increment, 2147483647u, 0,
                             DBS_SEQUENCE_DEFAULT_CACHE);
    // An "exists" answer counts as success, which covers a sequence made by another session
    // between the test above and this call.
    if (rc != 0 && rc != DBS_SEQUENCE_EXISTS) {
        S_printf_upgrade("Unable to create sequence %U for table %U.%U (%d), error = %d\n", name,
                         reg.owner, reg.table, reg.id, rc);
        return stopWith(rc);
    }
    S_printf_upgrade("Sequence %U successfully created for table %U.%U (%d) with a starting id "
                     "of %d.\n",
                     name, reg.owner, reg.table, reg.id, static_cast<int>(start));
    return kNext;
}

// Step 9: the feature-id sequence I<layer id> of a layer kept by the
// engine. A layer that cannot be read or whose table is missing ends the
// registration's steps.
Step featureIdSequence(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, bool* skip_rest) {
    WCHAR qualified[DB_NAME_UNITS * 2 + 4 + 160] = {0};
    ZES_wsprintf(qualified, "%U.%U", reg.owner, reg.table);
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info_by_table_name(conn, nullptr, qualified, nullptr, reg.owner, &layer);
    // Success without a layer is turned into a failure code, so the test below also protects the
    // later uses of layer.
    if (rc == 0 && layer == nullptr)
        rc = ZE_LAYER_NOT_FOUND;
    if (rc != 0) {
        S_printf_upgrade("Unable to fetch layer description for table %U (%d), error = %d\n",
                         qualified, reg.id, rc);
        *skip_rest = true;
        return kNext;
    }
    // Only layers whose storage is the engine's own need the sequence. The ST_GEOMETRY kind is
    // tested first merely to give it a message of its own; both other kinds go on to the
    // registration's next step.
    const int32_t kind = db_layer_storage_of_flags(layer->eflags);
    const int id = static_cast<int>(layer->layer_id);
    if (kind == DB_LAYER_STORAGE_SQLTYPE) {
        S_printf_upgrade("Layer %U,%U (%d) is ST_GEOMETRY type layer, no sequence is required.\n",
                         layer->table, layer->spatial_column, id);
        return kNext;
    }
    if (!db_layer_storage_is_engine(kind)) {
        S_printf_upgrade("Layer %U,%U (%d) is a spatial type layer, no sequence is required.\n",
                         layer->table, layer->spatial_column, id);
        return kNext;
    }
    WCHAR name[DBS_SEQUENCE_NAME_UNITS] = {0};
    rc = DBS_layer_make_sequence_name(conn, layer->owner, static_cast<uint32_t>(id), name);
    if (rc != 0)
        return stopWith(rc);
    rc = DBS_sequence_exists(conn, name);
    // Unlike the row-id sequence, one that exists is kept whatever the old release was.
    if (rc == 0) {
        S_printf_upgrade("Sequence %U for layer %U,%U (%d) already exists.\n", name, layer->table,
                         layer->spatial_column, id);
        return kNext;
    }
    if (rc != DBS_SEQUENCE_NOT_FOUND) {
        S_printf_upgrade("Error %d while testing the existence of sequence  %U for layer %U,%U "
                         "(%d)\n",
                         rc, name, layer->table, layer->spatial_column, id);
        return stopWith(rc);
    }
    // Feature ids are looked up by layer id, not by registration id; the F<id> in the message
    // below is numbered the same way.
    LONG largest = 0;
    rc = DB_layer_get_max_fid(conn, id, &largest);
    if (rc != 0) {
        if (missingTable(conn, rc)) {
            S_printf_upgrade("Table %U.F%d not found.\n", layer->owner, id);
            *skip_rest = true;
            return kNext;
        }
        S_printf_upgrade("Error %d in determining max FID for layer %U,%U (%d)\n", rc, layer->table,
                         layer->spatial_column, id);
        return stopWith(rc);
    }
    // Same rule as for row ids: a largest id of 40 gives 41 unless the layer's minimum is higher.
    // A minimum of 0 never wins, as the start is then at least 1.
    uint32_t start = static_cast<uint32_t>(largest) + 1;
    if (layer->minimum_id > start)
        start = layer->minimum_id;
    // The increment is 10, so from 41 the sequence gives 41, 51, 61. With 100 values cached, one
    // fill of the cache covers 1000 ids.
    rc = DBS_sequence_create(conn, name, start, 10, static_cast<uint32_t>(DBS_SEQUENCE_NO_MAXIMUM),
                             0, 100);
    if (rc != 0 && rc != DBS_SEQUENCE_EXISTS) {
        S_printf_upgrade("Unable to create sequence %U for layer %U,%U (%d), error = %d\n", name,
                         layer->table, layer->spatial_column, id, rc);
        return stopWith(rc);
    }
    S_printf_upgrade("Sequence %U successfully created for layer %U,%U (%d) with a starting id "
                     "of %d.\n",
                     name, layer->table, layer->spatial_column, id, static_cast<int>(start));
    return kNext;
}

// Step 10, one of the raster column's two sequences (raster ids
// ZEL_RID_<n> or band ids ZEL_BID_<n>), made when missing after the
// largest id in use. *skip_rest: the column's table is missing.
Step rasterSequence(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO& column, int kind,
                    bool* skip_rest) {
    // This flag picks the wording, the query for the largest id and whether the column's minimum
    // applies; the rest is the same for both sequences.
    const bool bands = kind == DBS_BAND_IDS;
    const char* what = bands ? "raster band sequence" : "sequence";
    const char* What = bands ? "Raster band sequence" : "Sequence";
    const int id = static_cast<int>(column.id);
    WCHAR name[DBS_SEQUENCE_NAME_UNITS] = {0};
    int rc = DBS_rastercolumn_make_sequence_name(conn, column.owner, static_cast<uint32_t>(id),
                                                 kind, name);
    if (rc != 0)
        return stopWith(rc);
    rc = DBS_sequence_exists(conn, name);
    if (rc == 0) {
        S_printf_upgrade("%s %U for raster column %U,%U (%d) already exists.\n", What, name,
                         column.table, column.column, id);
        return kNext;
    }
    if (rc != DBS_SEQUENCE_NOT_FOUND) {
        S_printf_upgrade("Error %d while testing the existence of %s %U for raster column "
                         "%U,%U (%d)\n",
                         rc, what, name, column.table, column.column, id);
        return stopWith(rc);
    }
    LONG largest = 0;
    // Each kind reads the largest id from its own table, so the two sequences of one column can
    // start at different numbers.
    rc = bands ? DB_rasterband_get_max_id(conn, column.id, &largest)
               : DB_raster_get_max_id(conn, column.id, &largest);
    if (rc != 0) {
        if (missingTable(conn, rc)) {
            S_printf_upgrade("Table %U.ZEL_%s_%d not found.\n", column.owner, bands ? "BND" : "RAS",
                             id);
            *skip_rest = true;
            return kNext;
        }
        S_printf_upgrade("Error %d in determining max %s id for raster column %U,%U (%d)\n", rc,
                         bands ? "raster band" : "raster", column.table, column.column, id);
        return stopWith(rc);
    }
    uint32_t start = static_cast<uint32_t>(largest) + 1;
    // The column's minimum holds for raster ids only; band ids start right after the largest in
    // use.
    if (!bands && column.minimum_id > 0 && static_cast<uint32_t>(column.minimum_id) > start)
        start = static_cast<uint32_t>(column.minimum_id);
    // The increment is 1 here, so each value drawn is one id and not the start of a run.
    rc = DBS_sequence_create(conn, name, start, 1, static_cast<uint32_t>(DBS_SEQUENCE_NO_MAXIMUM),
                             0, DBS_SEQUENCE_DEFAULT_CACHE);
    if (rc != 0 && rc != DBS_SEQUENCE_EXISTS) {
        S_printf_upgrade("Unable to create %s %U for raster column %U,%U (%d), error = %d\n", what,
                         name, column.table, column.column, id, rc);
        return stopWith(rc);
    }
    // (The band sequence's message keeps its historical spelling.)
    S_printf_upgrade("%s %U successfully created for raster column %U,%U (%d) with a starting id "
                     "of %d.\n",
                     bands ? "Raster abnd sequence" : "Sequence", name, column.table, column.column,
                     id, static_cast<int>(start));
    return kNext;
}

// One registration's steps: 0 to go on, else the stopping failure.
Step upgradeOne(_DB_ConnectionRecord* conn, int global, int32_t release, const WCHAR* user,
                const ZE_REGINFO& reg) {
    WCHAR line[kMessageUnits];
    ZES_wsprintf(line, "Scan found %U.%U (%d): %s%s%s\n", reg.owner, reg.table, reg.id,
                 (reg.flags & DB_REG_ROWID_BY_ENGINE) != 0 ? "/ ZEL-maintained row ids " : "",
                 (reg.flags & DB_REG_HAS_LAYER) != 0 ? "/ Layer " : "",
                 (reg.flags & DB_REG_HAS_RASTER) != 0 ? "/ Raster Column " : "");
    S_printf_upgrade("%U", line);
    // The owner is compared exactly, case included, with the user name read in upgradePass. That
    // name is empty in a global pass, where this test is not reached.
    if (global == 0 && ZES_wstrcmp(reg.owner, user) != 0) {
        S_printf_upgrade("Not upgrading %U.%U (%d), not owner and not performing global "
                         "upgrade.\n",
                         reg.owner, reg.table, reg.id);
        return kNext;
    }
    if (reg.view_name[0] != 0)
        S_printf_upgrade("Table %U.%U (%d) has multiversioned view %U.%U\n", reg.owner, reg.table,
                         reg.id, reg.owner, reg.view_name);
    // Shared by the steps below. When one sets it, its Step is kNext, so returning s leaves this
    // registration, the deletes key included, and the pass goes on with the next one.
    bool skip = false;
    if ((reg.flags & DB_REG_ROWID_BY_ENGINE) != 0) {
        Step s = rowIdSequence(conn, reg, release, &skip);
        if (s.stop || skip)
            return s;
    }
    if ((reg.flags & DB_REG_HAS_LAYER) != 0) {
        Step s = featureIdSequence(conn, reg, &skip);
        if (s.stop || skip)
            return s;
    }
    if ((reg.flags & DB_REG_HAS_RASTER) != 0) {
        WCHAR qualified[DB_NAME_UNITS * 2 + 4 + 160] = {0};
        ZES_wsprintf(qualified, "%U.%U", reg.owner, reg.table);
        ZE_RASCOLINFO column;
        std::memset(&column, 0, sizeof column);
        const int rc =
            DB_rastercolumn_get_info_by_name(conn, nullptr, qualified, nullptr, reg.owner, &column);
        // A raster column that cannot be read is only reported, but the return also leaves out the
        // deletes key of this registration.
        if (rc != 0) {
            S_printf_upgrade("Unable to fetch raster column description for table  %U (%d), "
                             "error = %d\n",
                             qualified, reg.id, rc);
            return kNext;
        }
        // The owner goes into the sequence name and the messages, so an empty one is filled from
        // the registration first.
        if (column.owner[0] == 0)
            ZES_wstrcpy(column.owner, reg.owner);
        // Raster ids come before band ids; if the raster table is missing, the band sequence is
        // not tried either.
        for (int kind : {DBS_RASTER_IDS, DBS_BAND_IDS}) {
            Step s = rasterSequence(conn, column, kind, &skip);
            if (s.stop || skip)
                return s;
        }
    }
    // Runs last, for old releases up to 82999. A failure is logged and does not stop the pass,
    // unlike a failure in making a sequence.
    if ((reg.flags & DB_REG_MULTIVERSION) != 0 && release <= kBefore83) {
        if (S_upgrade_deletes_constraint(conn, &reg) == 0)
            S_printf_upgrade("Constraint %U.D%d_PK on deletes table %U.D%d successfully "
                             "upgraded.\n",
                             reg.owner, reg.id, reg.owner, reg.id);
        else
            S_printf_upgrade("Error upgrading constraint on %U.D%d (%d)\n", reg.owner, reg.id,
                             reg.id);
    }
    return kNext;
}

// Everything that can refuse the whole pass comes first: the privileges (global pass only), the
// layer count and cache, and the user name. No sequence is touched until the registry has been
// read to its end, so a failed scan changes none.
int upgradePass(_DB_ConnectionRecord* conn, int global, int32_t release) {
    int rc = 0;
    if (global != 0) {
        rc = DB_check_special_privileges(conn, 1);
        if (rc != 0) {
            S_printf_upgrade("Check for special privileges failed with error %d.\n", rc);
            return rc;
        }
        S_printf_upgrade("Successfully tested for required special privileges.\n");
    }
    int32_t layers = 0;
    rc = DB_instance_get_layer_count(conn, &layers);
    if (rc != 0) {
        S_printf_upgrade("Error %d in getting layer count for instance.\n", rc);
        return rc;
    }
    // Rounds down to a multiple of 5 and adds 10, which leaves 6 to 10 spare places: 0 gives 10,
    // 12 gives 20, 14 gives 20 and 15 gives 25.
    const int32_t rounded = layers - layers % 5 + 10;
    rc = db_layers_cache_create(conn, rounded);
    if (rc != 0) {
        S_printf_upgrade("Error %d when trying to create layer cache for %d layers (rounded "
                         "up).\n",
                         rc, rounded);
        return rc;
    }
    S_printf_upgrade("Successfully created layer cache for %d layers (rounded up).\n", rounded);
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (global == 0 && (rc = DB_instance_get_current_user(conn, user)) != 0)
        return rc;

    // The registrations are read whole first: the steps below run
    // statements of their own between two rows of the scan.
    S_printf_upgrade("About to start scan of TABLES_REGISTRY.\n");
    std::vector<ZE_REGINFO> registrations;
    try {
        ZE_REGINFO reg;
        // restart is 1 for the first call only, which begins the scan; the calls after it take the
        // next row. The record is cleared each time so that nothing of the previous row remains in
        // it.
        for (int restart = 1;; restart = 0) {
            std::memset(&reg, 0, sizeof reg);
            rc = DB_registration_scan(conn, restart, &reg);
            if (rc == DB_REG_END_OF_SCAN)
                break;
            if (rc != 0)
                return rc;
            registrations.push_back(reg);
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    // The first stopping failure ends the pass. Sequences made for earlier registrations stay in
    // place.
    for (const ZE_REGINFO& reg : registrations) {
        Step s = upgradeOne(conn, global, release, user, reg);
        if (s.stop)
            return s.rc;
    }
    return 0;
}

} // namespace

// %U takes a WCHAR string and %s a char string, and the compiler does not check the arguments, so
// each must match its format by hand. No line end is added; the formats bring their own.
int S_printf_upgrade(const char* format, ...) {
    if (format == nullptr)
        return -1;
    WCHAR text[kMessageUnits];
    va_list ap;
    va_start(ap, format);
    const int n = ZES_vwsprintf(text, kMessageUnits, format, ap);
    va_end(ap);
    // A result of -393 does not count as a failure: what is in the buffer is still written. Other
    // negative results write nothing.
    if (n < 0 && n != -393)
        return -1;
    return writeLine(text);
}

int S_create_upgrade_log(_DB_ConnectionRecord* conn, int global,
                         const DB_InstanceRelease* old_release) {
    if (conn == nullptr || old_release == nullptr)
        return ZE_INVALID_POINTER;
    const char* home = std::getenv("ZELHOME");
    {
        // The block ends the lock before the first message below. writeLine takes the same mutex,
        // so printing inside the block would block this thread for good.
        std::lock_guard<std::mutex> lock(g_logMutex);
        // A log left open by an earlier pass is closed first, so its stream is not lost when g_log
        // is set anew.
        if (g_log != nullptr && g_logOwned)
            std::fclose(g_log);
        g_log = nullptr;
        g_logOwned = false;
        if (home != nullptr && home[0] != 0)
            g_log = openAppend(std::string(home) + "/etc/upgrade.log");
        // Reached when ZELHOME is unset or empty, or when its file cannot be opened. If this fails
        // too, g_log stays null and writeLine falls back to standard error, so the upgrade runs on
        // without a file.
        if (g_log == nullptr)
            g_log = openAppend("upgrade.log");
        g_logOwned = g_log != nullptr;
    }
    if (!g_logOwned)
        S_printf_upgrade("Unable to create upgrade.log, reporting to stderr instead.\n\n");
    S_printf_upgrade("Upgrading instance to VelZEL %s\n", "9.2");
    S_printf_upgrade("Old Release:    %d.%d.%d (%d)\n", old_release->major, old_release->minor,
                     old_release->bugfix, old_release->release);
    S_printf_upgrade("ZELHOME:        %s\n", home != nullptr ? home : "(unknown)");
    S_printf_upgrade("Upgrade Type:   %s\n", global != 0 ? "instance" : "schema");
    S_printf_upgrade("Upgrade Start:  %s\n\n", localNow().c_str());
    return 0;
}

int S_close_upgrade_log(_DB_ConnectionRecord*) {
    // Printed before the lock is taken, because writeLine locks the same mutex, and before the
    // file is closed, so that the line still lands in it. Messages after this call go to standard
    // error.
    S_printf_upgrade("\nUpgrade Finish: %s\n", localNow().c_str());
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_log != nullptr && g_logOwned)
        std::fclose(g_log);
    g_log = nullptr;
    g_logOwned = false;
    return 0;
}

int S_delta_cons_create_storage(_DB_ConnectionRecord* conn, WCHAR* statement, size_t capacity,
                                const WCHAR* table) {
    if (conn == nullptr || statement == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    DBTUNE_KEYWORD_INFO* info = nullptr;
    if (db_read_layer_config(conn, u"DEFAULTS", &info) != 0 || info == nullptr || !info->found)
        return 0; // an unreadable keyword adds nothing
    const WCHAR* storage = db_get_dbtune_str_param(info, DBTUNE_D_INDEX_STATE_ROWID);
    if (storage == nullptr || storage[0] == 0)
        return 0;
    // The text is added in place at the terminator, and capacity counts units, not bytes. No blank
    // is put in front: the caller's statement ends with a closing parenthesis, so ")USING INDEX
    // ..." is still valid SQL.
    const size_t used = ZES_wstrlen(statement);
    if (used >= capacity)
        return ZE_INVALID_PARAM_VALUE;
    const int n = ZES_wsprintf(statement + used, capacity - used, "USING INDEX %U", storage);
    return n < 0 ? ZE_INVALID_PARAM_VALUE : 0;
}

int S_upgrade_deletes_constraint(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    // For owner ZEL and id 42 the table is ZEL.D42 and the constraint D42_PK.
    WCHAR table[DB_NAME_UNITS + 24] = {0}, constraint[24] = {0}, sql[2048] = {0};
    ZES_wsprintf(table, "%U.D%d", reg->owner, reg->id);
    ZES_wsprintf(constraint, "D%d_PK", reg->id);
    // The statement stays in sql after the call, so the messages below can show the text that
    // failed. Formats with a single %U ignore b, which is then null.
    auto ddl = [&](const char* format, const WCHAR* a, const WCHAR* b) {
        ZES_wsprintf(sql, format, a, b);
        return db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
    };
    bool disabled = false;
    // The key is tried by its expected name first. If no constraint has that name, the primary key
    // is addressed without a name, which also reaches a key that was named differently.
    int rc = ddl("ALTER TABLE %U DISABLE CONSTRAINT %U", table, constraint);
    if (rc == kNoSuchConstraint) {
        S_printf_upgrade("Constraint %U.D%d_PK on deletes table %U.D%d not found. %d \n %U \n",
                         reg->owner, reg->id, reg->owner, reg->id, rc, sql);
        rc = ddl("ALTER TABLE %U DISABLE PRIMARY KEY", table, nullptr);
        if (rc == kNoPrimaryKey)
            S_printf_upgrade("Primary Key Constraint not defined on deletes table %U.D%d %d \n %U "
                             "\n",
                             reg->owner, reg->id, rc, sql);
    }
    disabled = rc == 0;
    // The drop is tried only after a successful disable and falls back in the same way. Neither
    // result is returned: a table that had no key goes straight on to the new one, and the ADD
    // below decides the outcome.
    if (disabled) {
        rc = ddl("ALTER TABLE %U DROP CONSTRAINT %U", table, constraint);
        if (rc == kDropNoConstraint) {
            S_printf_upgrade("Constraint %U.D%d_PK does not exist on deletes table %U.D%d %d \n "
                             "%U \n",
                             reg->owner, reg->id, reg->owner, reg->id, rc, sql);
            rc = ddl("ALTER TABLE %U DROP PRIMARY KEY", table, nullptr);
            if (rc == kDropNoPrimaryKey)
                S_printf_upgrade("Primary Key Constraint not defined on deletes table %U.D%d %d "
                                 "\n %U \n",
                                 reg->owner, reg->id, rc, sql);
        }
    }
    ZES_wsprintf(sql,
                 "ALTER TABLE %U ADD CONSTRAINT %U PRIMARY KEY "
                 "(deleted_at,zel_deletes_row_id,zel_state_id)",
                 table, constraint);
    S_delta_cons_create_storage(conn, sql, sizeof sql / sizeof sql[0], table);
    rc = db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
    if (rc != 0) {
        if (rc == kTableMissing)
            S_printf_upgrade("Error creating constraint on %U.D%d %d. %U.D%d does not exist \n %U "
                             "\n",
                             reg->owner, reg->id, rc, reg->owner, reg->id, sql);
        else
            S_printf_upgrade("Error creating constraint on %U.D%d %d. Invalid storage parameters "
                             "\n %U \n",
                             reg->owner, reg->id, rc, sql);
        // Positive results are DBMS error numbers; callers get the package's general code for
        // them, while negative codes pass through.
        return rc > 0 ? ZE_DBMS_ERROR : rc;
    }
    WCHAR stats[512] = {0};
    ZES_wsprintf(stats, "BEGIN DBMS_STATS.gather_table_stats ('%U','D%d'); END;", reg->owner,
                 reg->id);
    // The statistics are an extra: the new key is in place by now, so a failure is logged and the
    // result is still 0.
    rc = db_execute_ddlsql(conn, stats, 0, DB_EXEC_DEFAULT);
    if (rc != 0)
        S_printf_upgrade("Failed to gather table stats on %U.D%d %d.  \n %U \n", reg->owner,
                         reg->id, rc, stats);
    return 0;
}

int DBS_upgrade(_DB_ConnectionRecord* conn, int global, const DB_InstanceRelease* old_release) {
    if (conn == nullptr || old_release == nullptr)
        return ZE_INVALID_POINTER;
    S_create_upgrade_log(conn, global, old_release);
    // The result is held while the log is closed, so a pass that stopped early also gets its
    // finish line and the caller still sees the pass's own code.
    const int rc = upgradePass(conn, global, old_release->release);
    S_close_upgrade_log(conn);
    return rc;
}
