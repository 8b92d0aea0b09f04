// The stored packages of an instance: which are missing or older than this
// server expects (each answers its C_package_release), loading them from the
// script files under the engine home's lib directory, the grants to PUBLIC
// and the recompiling of the packages after a reloaded one.
//
// ST_GEOMETRY: the check reads the installed type's release and, for an
// installation of the administrative schema, compares its packages, types
// and type bodies with the releases this layer needs; the creation detaches
// the layers of a type too old to keep, makes a missing installation in the
// administrative schema (library, metadata schema, then the types and
// packages loaded from their source files under the engine home's lib, the
// synonyms, operators and domain index) and upgrades an installation of an
// earlier release (its older types and packages loaded again), as the
// set-up flags ask for it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

#include "dbconn.h"
#include "dbinstance_steps.h"
#include "dbs_state_tables.h"
#include "dbsetup_support.h"
#include "dbsetup_tables.h"
#include "dbstgeom_admin.h"
#include "dbstgeom_upgrade.h"
#include "zelerrlog.h"
#include "zelwstr.h"

namespace {

// Compares the stored packages and ST_GEOMETRY types in the database with the releases compiled
// into three static tables and brings those that lag behind up to date.
// DB_instance_stored_procedures_exists is the check: it writes found releases and recompile marks
// into the tables and raises bits in conn->install_flags. DB_instance_stored_procedures_create
// acts on both, so it has to follow a check on the same connection, and it clears the bits as the
// work is done. The tables belong to the process, not to a connection, so the entry points that
// use them hold listMutex. A release of 0 stands for missing or unreadable.
struct PackageEntry {
    // Serves both as the identifier in the SQL text and as the stem of the script file name, so
    // the two have to agree.
    const char* name;
    // Selects .sts/.stb files and ALTER TYPE in S_stgeom_create. S_packages_create ignores it,
    // which is why instances_util, marked 1, still loads from .sps and .spb.
    int32_t is_type;
    // Whether the entry has a body file to load. For a "<type>_body" entry that is its sole file.
    int32_t has_body;
    int32_t grant_public;
    // The check accepts this release or a higher one, but after a load the release read back must
    // equal it exactly.
    uint16_t expected_release;
    // Read again after each load too, so an entry loaded before a later failure is not loaded a
    // second time when the create is repeated.
    uint16_t found_release; // filled by the checks
    // In the package lists this marks entries that follow an outdated one; in the ST_GEOMETRY list
    // it marks the outdated entry itself.
    int32_t recompile;      // set by the checks
};

// The packages of the instance owner, in load order.
PackageEntry Package_List[] = {
    {"zel_util", 0, 1, 1, 1023, 0, 0},           {"metadata_util", 0, 1, 1, 1005, 0, 0},
    {"registry_util", 0, 1, 1, 1014, 0, 0},      {"pinfo_util", 0, 1, 1, 1011, 0, 0},
    {"lock_util", 0, 1, 1, 1006, 0, 0},          {"version_util", 0, 1, 1, 1062, 0, 0},
    {"sref_util", 0, 1, 1, 1003, 0, 0},          {"layers_util", 0, 1, 1, 1016, 0, 0},
    {"rastercolumns_util", 0, 1, 1, 1004, 0, 0}, {"locator_util", 0, 1, 1, 1007, 0, 0},
    {"dbtune_util", 0, 1, 1, 1005, 0, 0},        {"version_user_ddl", 0, 1, 1, 1011, 0, 0},
    {"sdo_util", 0, 1, 1, 1002, 0, 0},           {"svr_config_util", 0, 1, 1, 1001, 0, 0},
    {"xml_util", 0, 1, 1, 1006, 0, 0},           {"logfile_util", 0, 1, 1, 1001, 0, 0},
    {"keyset_util", 0, 1, 1, 1009, 0, 0},        {"archive_util", 0, 1, 1, 1003, 0, 0},
};
// Taken from the array, currently 18, so a new row needs no change here.
constexpr int kPackageCount = sizeof Package_List / sizeof Package_List[0];

// The one package of the "ZEL" schema, whatever the instance owner.
PackageEntry Master_Package_List[] = {{"instances_util", 1, 1, 1, 1002, 0, 0}};
// Written by hand: it must match the number of rows above, because the loops index the list by it.
constexpr int kMasterCount = 1;

// The ST_GEOMETRY types and packages, in load order: a package with its
// body; a type's declaration, then its body (an entry "<type>_body").
PackageEntry ST_GEOMETRY_List[] = {
    {"st_geometry_vexlib_pkg", 0, 1, 1, 1003, 0, 0},
    {"st_type_user", 0, 1, 1, 1001, 0, 0},
    {"st_type_util", 0, 1, 1, 1003, 0, 0},
    {"st_geom_util", 0, 1, 1, 1003, 0, 0},
    {"st_geom_cols_util", 0, 1, 1, 1002, 0, 0},
    {"st_spref_util", 0, 1, 1, 1001, 0, 0},
    {"st_cref_util", 0, 1, 1, 1001, 0, 0},
    {"spx_util", 0, 1, 1, 1009, 0, 0},
    {"st_type_export", 0, 1, 1, 1001, 0, 0},
    {"st_geometry", 1, 0, 1, 1007, 0, 0},
    {"st_geometry_body", 1, 1, 1, 1002, 0, 0},
    {"st_point", 1, 0, 1, 1001, 0, 0},
    {"st_point_body", 1, 1, 1, 1002, 0, 0},
    {"st_curve", 1, 0, 1, 1001, 0, 0},
    {"st_curve_body", 1, 1, 1, 1002, 0, 0},
    {"st_surface", 1, 0, 1, 1001, 0, 0},
    {"st_surface_body", 1, 1, 1, 1002, 0, 0},
    {"st_geomcollection", 1, 0, 1, 1001, 0, 0},
    {"st_geomcollection_body", 1, 1, 1, 1002, 0, 0},
    {"st_linestring", 1, 0, 1, 1001, 0, 0},
    {"st_linestring_body", 1, 1, 1, 1002, 0, 0},
    {"st_polygon", 1, 0, 1, 1001, 0, 0},
    {"st_polygon_body", 1, 1, 1, 1002, 0, 0},
    {"st_multipoint", 1, 0, 1, 1001, 0, 0},
    {"st_multipoint_body", 1, 1, 1, 1003, 0, 0},
    {"st_multicurve", 1, 0, 1, 1001, 0, 0},
    {"st_multicurve_body", 1, 1, 1, 1002, 0, 0},
    {"st_multisurface", 1, 0, 1, 1001, 0, 0},
    {"st_multisurface_body", 1, 1, 1, 1002, 0, 0},
    {"st_multilinestring", 1, 0, 1, 1001, 0, 0},
    {"st_multilinestring_body", 1, 1, 1, 1002, 0, 0},
    {"st_multipolygon", 1, 0, 1, 1001, 0, 0},
    {"st_multipolygon_body", 1, 1, 1, 1002, 0, 0},
    {"st_pointfromtext", 1, 0, 1, 1001, 0, 0},
    {"st_pointfromtext_body", 1, 1, 1, 1002, 0, 0},
    {"st_mpointfromtext", 1, 0, 1, 1001, 0, 0},
    {"st_mpointfromtext_body", 1, 1, 1, 1002, 0, 0},
    {"st_linefromtext", 1, 0, 1, 1001, 0, 0},
    {"st_linefromtext_body", 1, 1, 1, 1002, 0, 0},
    {"st_mlinefromtext", 1, 0, 1, 1001, 0, 0},
    {"st_mlinefromtext_body", 1, 1, 1, 1002, 0, 0},
    {"st_polyfromtext", 1, 0, 1, 1001, 0, 0},
    {"st_polyfromtext_body", 1, 1, 1, 1002, 0, 0},
    {"st_mpolyfromtext", 1, 0, 1, 1001, 0, 0},
    {"st_mpolyfromtext_body", 1, 1, 1, 1002, 0, 0},
    {"st_geomfromtext", 1, 0, 1, 1001, 0, 0},
    {"st_geomfromtext_body", 1, 1, 1, 1002, 0, 0},
    {"st_domain_operators", 0, 1, 1, 1002, 0, 0},
    {"st_relation_operators", 0, 1, 1, 1005, 0, 0},
    {"st_geometry_operators", 0, 1, 1, 1005, 0, 0},
    {"st_domain_methods", 1, 0, 1, 1001, 0, 0},
    {"st_domain_methods_body", 1, 1, 1, 1016, 0, 0},
    {"st_domain_stats", 1, 0, 1, 1001, 0, 0},
    {"st_domain_stats_body", 1, 1, 1, 1008, 0, 0},
};
constexpr int kStCount = sizeof ST_GEOMETRY_List / sizeof ST_GEOMETRY_List[0];
// 12 packages plus 21 types with two entries each make 54. A row added or dropped stops the build
// until this number is changed as well.
static_assert(kStCount == 54, "the ST_GEOMETRY list has 54 entries");

// Tells a "<type>_body" row by its name; has_body cannot serve, as packages carry it too. The text
// is matched anywhere in the name, while baseName cuts the last five characters, so "_body" may
// stand only at the end.
bool isBodyEntry(const PackageEntry& e) {
    return std::strstr(e.name, "_body") != nullptr;
}

// The type an entry "<type>_body" belongs to.
std::string baseName(const PackageEntry& e) {
    // "st_point_body" has 13 characters and keeps the first 8, "st_point"; a name without the
    // suffix comes back unchanged.
    std::string n = e.name;
    return isBodyEntry(e) ? n.substr(0, n.size() - 5) : n;
}

// The local static is built on first use, and C++ makes that thread-safe. The mutex is not
// recursive: code that runs under it, such as S_stgeom_check or S_packages_create, must not call
// an entry point that locks it again.
std::mutex& listMutex() {
    static std::mutex m;
    return m;
}

// Ignores case, unlike the lookups by strcmp further down. S_package_get_release uses it to choose
// the schema.
bool isMaster(const char* name) {
    for (const PackageEntry& e : Master_Package_List)
        if (strcasecmp(e.name, name) == 0)
            return true;
    return false;
}

// "$ZELHOME/lib/<name><extension>", or empty without ZELHOME.
std::string scriptPath(const char* name, const char* extension) {
    // The environment is read on each call, so ZELHOME has to be set before packages are loaded.
    // Callers turn the empty result into -79, the code of a missing file.
    const char* home = std::getenv("ZELHOME");
    if (!home || !*home)
        return std::string();
    // With ZELHOME "/srv/zel" or "/srv/zel/", "zel_util" and ".sps" give
    // "/srv/zel/lib/zel_util.sps"; the slash is added only when it is missing.
    std::string path = home;
    if (path.back() != '/')
        path += '/';
    return path + "lib/" + name + extension;
}

// The release constant of one type of the ST_GEOMETRY owner, from the
// dictionary's type versions: 0 with the release (0 when the type or its
// constant is missing), or -51 with the DBMS error recorded.
int stTypeRelease(_DB_ConnectionRecord* conn, const char* type, uint16_t* release) {
    *release = 0;
    WCHAR sql[256];
    // The LIKE wildcards go in as arguments, because a bare % in the format would be read as a
    // conversion. The finished pattern is '%C_Type_Release%'.
    ZES_wsprintf(sql,
                 "select text from ALL_TYPE_VERSIONS where owner = upper(:owner) and type_name = "
                 "upper(:type_name) and text like '%sC_Type_Release%s'",
                 "%", "%");
    WCHAR typeName[64] = {};
    // Widens byte by byte, which is right for the ASCII names of the table. Stopping at 63 leaves
    // the last unit zero as the terminator.
    for (int i = 0; type[i] && i < 63; ++i)
        typeName[i] = static_cast<WCHAR>(static_cast<unsigned char>(type[i]));
    WCHAR owner[DB_NAME_UNITS + 1] = {};
    ZES_wstrncpy(owner, conn->stgeom_owner, DB_NAME_UNITS);
    // The lengths are in bytes, not characters: "st_point" gives 8 * sizeof(WCHAR). The binds take
    // their addresses, so these variables have to stay alive until the statement has run.
    uint16_t ownerLen = static_cast<uint16_t>(ZES_wstrlen(owner) * sizeof(WCHAR));
    uint16_t typeLen = static_cast<uint16_t>(ZES_wstrlen(typeName) * sizeof(WCHAR));
    WCHAR text[1024] = {};
    int16_t textInd = 0;
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 2;
    sda.ndfn_cols = 1;
    // Each step runs only while rc is 0, so the error reported below belongs to the first step
    // that failed.
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":owner", owner, sizeof owner, oradrv::ext::CHR, nullptr,
                                 &ownerLen);
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":type_name", typeName, sizeof typeName, oradrv::ext::CHR,
                                 nullptr, &typeLen);
    if (rc == 0)
        rc = db_sda_define_by_pos(&sda, 1, text, sizeof text, oradrv::ext::STR, &textInd, nullptr,
                                  nullptr);
    if (rc != 0) {
        // The error has to be read out of the statement area before db_sda_free releases it.
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return -51;
    }
    rc = db_sda_execute_and_fetch(&sda, 1);
    db_sda_free(&sda);
    // 1403 is Oracle's "no data found": the type or its constant is missing. That is a valid
    // answer, and release 0 lies below every expected release.
    if (rc == 1403)
        return 0;
    if (rc != 0)
        return -51;
    // The value is capped, not cut, to 16 bits: 70000 becomes 65535, where a plain cast would wrap
    // it to 4464 and could make a new type look old.
    const int32_t value = db_stgeom_type_release_of(text);
    *release = static_cast<uint16_t>(value > 0xFFFF ? 0xFFFF : value);
    return 0;
}

// The release constant of one ST_GEOMETRY package, 0 when it cannot be read.
uint16_t stPackageRelease(_DB_ConnectionRecord* conn, const char* name) {
    // A package constant can be read from PL/SQL but not from a plain query, hence the anonymous
    // block. Schema and package are identifiers, which cannot be bound, so they are formatted into
    // the text.
    const std::u16string block =
        dbsetup::sqlf("BEGIN /* VelZEL plsql */ :package_release := %U.%s.C_package_release; END;",
                      conn->stgeom_owner, name);
    uint16_t release = 0;
    int dbms = 0;
    // A failed read is an ordinary answer here, so the connection's earlier error is put back and
    // callers do not see a stray one.
    ZE_ERRORW saved = conn->xerr;
    if (dbsetup::fetchUnsigned16(conn, block, ":package_release", &release, &dbms) != 0) {
        conn->xerr = saved;
        release = 0;
    }
    return release;
}
} // namespace

// Reads C_package_release through a PL/SQL block and answers 0 on any failure, so a missing
// package sorts below its expected release and gets loaded.
uint16_t S_package_get_release(_DB_ConnectionRecord* conn, const char* name) {
    std::u16string block =
        isMaster(name)
            ? dbsetup::sqlf(
                  "BEGIN /* VelZEL plsql */ :package_release := %s.%s.C_package_release; END;",
                  "ZEL", name)
            : dbsetup::sqlf(
                  "BEGIN /* VelZEL plsql */ :package_release := %U.%s.C_package_release; END;",
                  dbsetup::owner(conn), name);
    uint16_t release = 0;
    int dbms = 0;
    ZE_ERRORW saved = conn->xerr;
    if (dbsetup::fetchUnsigned16(conn, block, ":package_release", &release, &dbms) != 0) {
        // 6550 is Oracle's PL/SQL compilation error, raised when the block names a package that is
        // missing or invalid. With own_process set, that just means "not there" and leaves no
        // trace; in other cases the failure is logged and stays in conn->xerr.
        if (conn->own_process && dbms == 6550) {
            conn->xerr = saved;
        } else {
            // The log's verbosity is raised for this one message and then put back, since the log
            // belongs to the caller. Without a log there is nothing to change.
            int verbose = conn->error_log ? conn->error_log->verbose : 0;
            if (conn->error_log)
                conn->error_log->verbose = 1;
            dbsetup::logf(
                conn,
                "DB_instance_stored_procedures_exists OCI Execute error (%d) when executing %s "
                "package.\n",
                dbms, name);
            if (conn->error_log)
                conn->error_log->verbose = verbose;
        }
        release = 0;
    }
    return release;
}

// Runs a whole script file as one statement: -79 if the file cannot be read in full, -12 if memory
// runs out, otherwise the result of dbsetup::ddl. Binary mode keeps the size from ftell equal to
// the number of bytes read.
int S_execute_sql_file(_DB_ConnectionRecord* conn, const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return -79;
    std::string text;
    if (std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return -79;
    }
    long size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return -79;
    }
    try {
        // resize throws when memory is short; catching it here closes the file and turns the
        // exception into a return code.
        text.resize(static_cast<size_t>(size));
    } catch (...) {
        std::fclose(f);
        return -12;
    }
    size_t got = size > 0 ? std::fread(&text[0], 1, text.size(), f) : 0;
    std::fclose(f);
    // A short read counts as an unreadable file, so a truncated script is never sent to the
    // database.
    if (got != text.size())
        return -79;

    // The owner in place of every "&1.".
    char ownerName[4 * DB_NAME_UNITS + 1] = {0};
    std::string ownerUtf8 = oradrv::toUtf8(dbsetup::owner(conn));
    std::snprintf(ownerName, sizeof ownerName, "%s", ownerUtf8.c_str());
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // The period belongs to the marker, as in SQL*Plus, and disappears with it. For owner GIS,
        // "&1..layers" becomes "GIS.layers" and "&1.layers" becomes "GISlayers". Jumping 3
        // characters also means that the inserted name is not scanned again.
        if (text.compare(i, 3, "&1.") == 0) {
            out += ownerName;
            i += 3;
        } else {
            out += text[i++];
        }
    }
    // The script's terminator line: its last "/" after a line end.
    size_t slash = out.rfind('/');
    if (slash != std::string::npos && slash > 0 &&
        static_cast<unsigned char>(out[slash - 1]) < 0x20)
        out.resize(slash);
    return dbsetup::ddl(conn, oradrv::toUtf16(out), 1, 3);
}

namespace {

// Loads the entries whose found release is below the expected one and
// recompiles the ones marked: 0 or the first failure.
int S_packages_create(_DB_ConnectionRecord* conn, int count, PackageEntry* list) {
    // The rows are handled in load order and the first failure ends the loop. Packages loaded
    // before it stay in the database.
    for (int i = 0; i < count; ++i) {
        PackageEntry& e = list[i];
        if (e.found_release < e.expected_release) {
            // The specification goes first because a package body compiles against it:
            // zel_util.sps, then zel_util.spb.
            const char* parts[] = {".sps", e.has_body ? ".spb" : nullptr};
            for (const char* extension : parts) {
                if (!extension)
                    continue;
                std::string path = scriptPath(e.name, extension);
                int rc = path.empty() ? -79 : S_execute_sql_file(conn, path.c_str());
                if (rc == 0)
                    continue;
                // Just these three codes get a message of their own; any other failure is still
                // returned, but without a log line from here.
                if (rc == -79)
                    dbsetup::logf(
                        conn, "Unable to load package %s, file %s not found or badly formatted.\n",
                        e.name, path.c_str());
                else if (rc == -51)
                    dbsetup::logf(conn,
                                  "Unable to load package %s, underlying DBMS error encountered.\n",
                                  e.name);
                else if (rc == -12)
                    dbsetup::logf(
                        conn, "Unable to load package %s, Unable to allocate sufficient memory.\n",
                        e.name);
                // Clears away what the failed load left, such as a specification without its body.
                // The outcome of the drop is not looked at, so the caller gets the code of the
                // load.
                dbsetup::ddl(conn, dbsetup::sqlf("DROP PACKAGE %s", e.name), 0);
                return rc;
            }
            // The release is read back from the database, not assumed, which shows whether the
            // script really carried the expected one. With 1023 expected, both 1022 and 1024 end
            // in -88.
            e.found_release = S_package_get_release(conn, e.name);
            if (e.found_release != e.expected_release) {
                dbsetup::logf(conn,
                              "WARNING!! Release %u of package %s found, release %u expected.\n",
                              static_cast<unsigned>(e.found_release), e.name,
                              static_cast<unsigned>(e.expected_release));
                return -88;
            }
            if (e.grant_public &&
                dbsetup::ddl(
                    conn, dbsetup::sqlf("GRANT EXECUTE ON %s TO PUBLIC WITH GRANT OPTION", e.name),
                    0) != 0) {
                dbsetup::logf(
                    conn,
                    "WARNING: unable to make package %s accessible to PUBLIC -- manual action "
                    "required!\n",
                    e.name);
                return -51;
            }
        } else if (e.recompile) {
            // Replacing a package can invalidate those that depend on it. A package that is
            // current but stands after an outdated one is therefore compiled at once, not left for
            // its first use.
            if (dbsetup::ddl(conn, dbsetup::sqlf("ALTER PACKAGE %s COMPILE", e.name), 0) != 0) {
                dbsetup::logf(conn, "WARNING: package %s did not compile!\n", e.name);
                return -51;
            }
        }
    }
    return 0;
}

// Reads the found releases of a list; from the first entry below its
// expected release on, the later entries are marked for recompiling.
// 1 when something is to load, else 0.
int checkList(_DB_ConnectionRecord* conn, int count, PackageEntry* list) {
    int result = 0;
    // The marks are all cleared in a pass of their own; clearing them in the loop below would wipe
    // marks that an earlier row had just set.
    for (int i = 0; i < count; ++i) {
        list[i].found_release = S_package_get_release(conn, list[i].name);
        list[i].recompile = 0;
    }
    for (int i = 0; i < count; ++i) {
        if (list[i].found_release < list[i].expected_release) {
            result = 1;
            // If lock_util (index 4) is found at 1005 with 1006 expected, indexes 5 to 17 are
            // marked and 0 to 3 are left alone.
            for (int k = i + 1; k < count; ++k)
                list[k].recompile = 1;
            // The first outdated row has already marked all the rows after it, so looking further
            // would add nothing.
            break;
        }
    }
    return result;
}

} // namespace

// Reads the installed release of one row in one of three ways, depending on whether it is a
// package, a type declaration or a type body. The name must match exactly; an unknown one gives
// -1. A package or body that cannot be read gives 0 with success, while a failed dictionary query
// for a declaration is an error.
int S_stgeom_entry_release(_DB_ConnectionRecord* conn, const char* name, uint16_t* release) {
    *release = 0;
    for (const PackageEntry& e : ST_GEOMETRY_List) {
        if (std::strcmp(e.name, name) != 0)
            continue;
        if (!e.is_type) {
            *release = stPackageRelease(conn, e.name);
            return 0;
        }
        if (!isBodyEntry(e))
            return stTypeRelease(conn, e.name, release);
        // A type body answers its get_release.
        const std::u16string block =
            dbsetup::sqlf("BEGIN /* VelZEL plsql */ :body_release := %U.%s.get_release; END;",
                          dbsetup::owner(conn), baseName(e).c_str());
        // The body is asked through a function called on the type itself, without an object. If
        // the type or its body is missing, the call fails, the earlier error is put back and the
        // release stays 0.
        uint16_t found = 0;
        int dbms = 0;
        ZE_ERRORW saved = conn->xerr;
        if (dbsetup::fetchUnsigned16(conn, block, ":body_release", &found, &dbms) != 0) {
            conn->xerr = saved;
            found = 0;
        }
        *release = found;
        return 0;
    }
    return -1;
}

// Reads the release of every ST_GEOMETRY row into the table and turns the differences into install
// flags. It expects DB_INSTALL_STGEOM_OLD to be settled already, which S_stgeom_check sees to.
int S_stgeom_compare_releases(_DB_ConnectionRecord* conn) {
    // A type too old to upgrade is made again.
    if (conn->install_flags & DB_INSTALL_STGEOM_OLD)
        conn->install_flags |= DB_INSTALL_STGEOM_CREATE;
    bool older = false;
    for (PackageEntry& e : ST_GEOMETRY_List) {
        e.recompile = 0;
        const int rc = S_stgeom_entry_release(conn, e.name, &e.found_release);
        // Only a failed dictionary query for a type declaration gets here; unreadable packages and
        // bodies come back as release 0 and count as outdated.
        if (rc != 0)
            return rc;
        if (e.found_release < e.expected_release) {
            dbsetup::logf(conn, "ST_GEOMETRY %s %s release %u found, release %u needed.\n",
                          e.is_type ? "type" : "package", e.name,
                          static_cast<unsigned>(e.found_release),
                          static_cast<unsigned>(e.expected_release));
            e.recompile = 1;
            older = true;
        }
    }
    if (older)
        conn->install_flags |= DB_INSTALL_STGEOM_UPGRADE;
    // Made from scratch: everything loads.
    if (conn->install_flags & DB_INSTALL_STGEOM_CREATE)
        for (PackageEntry& e : ST_GEOMETRY_List)
            e.found_release = 0;
    return 0;
}

int S_stgeom_check(_DB_ConnectionRecord* conn) {
    // Cleared before the release is read, so that a mark left by an earlier check on this
    // connection cannot force a new installation.
    conn->install_flags &= ~DB_INSTALL_STGEOM_OLD;
    const int rc = db_instance_read_stgeom_release(conn);
    // -1015 is taken as "no installation": it becomes work for the create step, not an error. The
    // table is not touched on this path, so it may still hold releases from an earlier check.
    if (rc == -1015) {
        conn->install_flags |= DB_INSTALL_STGEOM_CREATE;
        return 0;
    }
    if (rc != 0)
        return rc;
    // Only an installation of the administrative schema is this layer's
    // to upgrade; one of another owner is used as it stands.
    if (ZES_wstrcasecmp(conn->stgeom_owner, dbsetup::owner(conn)) != 0) {
        conn->install_flags &= ~DB_INSTALL_STGEOM_OLD;
        return 0;
    }
    return S_stgeom_compare_releases(conn);
}

// Answers 1 when something has to be loaded, 0 when all is current, and another code when the
// check itself fails. With check 0 it returns at once and leaves flags and tables as they are.
int DB_instance_stored_procedures_exists(_DB_ConnectionRecord* conn, int check) {
    if (check == 0)
        return 0;
    // Held for the whole check, because the helpers below rewrite the shared tables row by row.
    std::lock_guard<std::mutex> lock(listMutex());

    // 1. The built-in packages the stored procedures use.
    char package[64] = {0};
    int rc = DBS_system_privileges_check(conn, package);
    // -903 and -904 both end in -25 and differ in the advice given. Oracle ignores privileges that
    // come through a role when it compiles stored PL/SQL with definer's rights, hence the demand
    // for a direct grant.
    if (rc == -903) {
        dbsetup::logf(
            conn,
            "Execute privilege for required Oracle builtin package %s must be directly granted "
            "for the ZEL DBA user, granting them a ROLE with execute access is insufficient.\n",
            package);
        return -25;
    }
    if (rc == -904) {
        dbsetup::logf(conn, "No execute privilege for required Oracle builtin package %s.\n",
                      package);
        return -25;
    }
    if (rc == -51) {
        dbsetup::logf(
            conn,
            "ERROR in testing builtin package execute privileges.\nError: %d\nDBMS error code: "
            "%d\n%U\n%U\n",
            rc, static_cast<int>(conn->xerr.ext_error), conn->xerr.err_msg1, conn->xerr.err_msg2);
        return -51;
    }
    if (rc != 0) {
        dbsetup::logf(conn, "ERROR in testing builtin package execute privileges.\nError: %d\n",
                      rc);
        return rc;
    }
    // Reached only when the privilege test passed; each failure above returns first.
    conn->privileges_checked = 1;

    // 2. The instance's packages.
    int result = checkList(conn, kPackageCount, Package_List);

    // 3. The ST_GEOMETRY installation: missing, too old, or older than
    // the releases this layer needs.
    rc = S_stgeom_check(conn);
    if (rc != 0) {
        dbsetup::logf(conn, "ERROR in checking the ST_GEOMETRY installation.\nError: %d\n", rc);
        return rc;
    }

    // 4-5. The flags, and the master package.
    if (result == 1)
        conn->install_flags |= DB_INSTALL_PACKAGES;
    if (conn->install_flags & (DB_INSTALL_STGEOM_UPGRADE | DB_INSTALL_STGEOM_CREATE))
        result = 1;
    if (checkList(conn, kMasterCount, Master_Package_List) == 1) {
        result = 1;
        conn->install_flags |= DB_INSTALL_MASTER_PACKAGE;
    }
    return result;
}

// Loads the entries below their expected release from their files, each
// release read again and granted; recompiles the ones marked. 0 or the
// first failure.
static int S_stgeom_create(_DB_ConnectionRecord* conn, int count, PackageEntry* list) {
    for (int i = 0; i < count; ++i) {
        PackageEntry& e = list[i];
        // SQL statements and file names use the type's own name; the "_body" suffix exists only in
        // the table.
        const std::string base = baseName(e);
        if (e.found_release < e.expected_release) {
            // A body entry's declaration is the entry before it.
            const char* declaration = isBodyEntry(e) ? nullptr : (e.is_type ? ".sts" : ".sps");
            // "st_point" loads just st_point.sts and "st_point_body" just st_point.stb, while the
            // package spx_util loads spx_util.sps and then spx_util.spb.
            const char* body = e.has_body ? (e.is_type ? ".stb" : ".spb") : nullptr;
            for (const char* extension : {declaration, body}) {
                if (!extension)
                    continue;
                const std::string path = scriptPath(base.c_str(), extension);
                const int rc = path.empty() ? -79 : S_execute_sql_file(conn, path.c_str());
                if (rc == 0)
                    continue;
                if (rc == -79)
                    dbsetup::logf(conn,
                                  "Unable to load Type %s, file %s not found or badly formatted.\n",
                                  e.name, path.c_str());
                else if (rc == -51)
                    dbsetup::logf(conn,
                                  "Unable to load Type %s, underlying DBMS error encountered.\n",
                                  e.name);
                else if (rc == -12)
                    dbsetup::logf(conn,
                                  "Unable to load Type %s, Unable to allocate sufficient memory.\n",
                                  e.name);
                // Nothing is dropped here, unlike in S_packages_create. The cleanup is up to
                // S_stgeom_objects_create, which knows whether the installation is new or an older
                // one to keep.
                return rc;
            }
            const int rc = S_stgeom_entry_release(conn, e.name, &e.found_release);
            if (rc != 0)
                return rc;
            if (e.found_release != e.expected_release) {
                dbsetup::logf(conn,
                              "WARNING!! Release %u of ST_GEOMETRY Type/Package %s found, release "
                              "%u expected.\n",
                              static_cast<unsigned>(e.found_release), e.name,
                              static_cast<unsigned>(e.expected_release));
                return -88;
            }
            // The grant names the type, not the row, so a type with both of its rows loaded is
            // granted twice.
            if (e.grant_public &&
                dbsetup::ddl(
                    conn,
                    dbsetup::sqlf("GRANT EXECUTE ON %s TO PUBLIC WITH GRANT OPTION", base.c_str()),
                    0) != 0) {
                dbsetup::logf(conn,
                              "WARNING: unable to make Type/Package %s accessible to PUBLIC -- "
                              "manual action required!\n",
                              base.c_str());
                return -51;
            }
        } else if (e.recompile) {
            const std::u16string alter = dbsetup::sqlf(
                e.is_type ? "ALTER TYPE %s COMPILE" : "ALTER PACKAGE %s COMPILE", base.c_str());
            if (dbsetup::ddl(conn, alter, 0) != 0) {
                dbsetup::logf(conn, "WARNING: Type %s did not compile!\n", base.c_str());
                return -51;
            }
        }
    }
    return 0;
}

int S_stgeom_objects_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    // Kept in a variable because the flag is cleared near the end, while the last step still
    // depends on it.
    const bool create = (conn->install_flags & DB_INSTALL_STGEOM_CREATE) != 0;
    int result = 0;
    if (create) {
        // A type too old to upgrade: the engine layers of it are detached
        // and the old installation removed before the new one is made.
        if (conn->install_flags & DB_INSTALL_STGEOM_OLD) {
            // Runs before the removal, and a failure returns at once, so the old installation is
            // then still in place.
            result = db_stgeom_list_old_tables(conn);
            if (result != 0)
                return result;
            db_stgeom_remove_all(conn);
            // Cleared as soon as the removal is done, so a later attempt after a failure below
            // does not remove again.
            conn->install_flags &= ~DB_INSTALL_STGEOM_OLD;
        }
        result = db_stgeom_create_library(conn);
        if (result != 0)
            return result;
        result = db_stgeom_create_metadata_tables(conn, storage);
        // Each failure from here on undoes the steps before it; at this point that is the library
        // alone.
        if (result != 0) {
            db_stgeom_drop_library(conn);
            return result;
        }
    }
    // The type declarations of an earlier release upgraded, then the
    // types and packages loaded from their source files. An upgrade that
    // fails loads nothing: an installation being made goes with its schema
    // and library, an older one stays as it was, still marked.
    result = db_stgeom_upgrade_type_specs(conn);
    if (result != 0) {
        dbsetup::logf(conn, "ERROR in upgrading the ST_GEOMETRY type declarations.\nError: %d\n",
                      result);
        if (create) {
            db_stgeom_drop_metadata_tables(conn);
            db_stgeom_drop_library(conn);
        }
        return result;
    }
    // Needed although the comparison also zeroes the releases: when no installation was found, no
    // comparison ran, and old values in the table would make rows be skipped.
    if (create)
        for (PackageEntry& e : ST_GEOMETRY_List)
            e.found_release = 0;
    result = S_stgeom_create(conn, kStCount, ST_GEOMETRY_List);
    if (result != 0) {
        if (create) {
            // What the files made goes with the schema and the library.
            db_stgeom_remove_all(conn);
            db_stgeom_drop_library(conn);
            // Brings the connection's record in line with what the removal left. Its result is
            // ignored so that the caller sees the failure that started the cleanup.
            db_instance_read_stgeom_release(conn);
        }
        return result;
    }
    if (create) {
        result = db_stgeom_create_grants_synonyms(conn);
        if (result != 0) {
            db_stgeom_drop_metadata_tables(conn);
            db_stgeom_drop_library(conn);
            return result;
        }
        result = db_stgeom_create_domain_index(conn);
        // By now the synonyms exist as well, so they are dropped in addition to the metadata
        // tables and the library.
        if (result != 0) {
            db_stgeom_drop_metadata_tables(conn);
            db_stgeom_drop_library(conn);
            db_stgeom_drop_rel_synonyms(conn);
            db_stgeom_drop_synonyms(conn);
            return result;
        }
    }
    if (conn->install_flags & DB_INSTALL_STGEOM_UPGRADE) {
        result = db_stgeom_upgrade_misc(conn);
        // Cleared even if the last upgrade step failed; the failure is still reported through
        // result. The earlier returns leave the flag set, so the work remains marked.
        conn->install_flags &= ~DB_INSTALL_STGEOM_UPGRADE;
    }
    conn->install_flags &= ~(DB_INSTALL_STGEOM_CREATE | DB_INSTALL_STGEOM_OLD);
    if (create) {
        // The installation as the dictionary now names it.
        const int rc = db_instance_read_stgeom_release(conn);
        // An error in reading the release again is reported only if nothing failed before it.
        if (rc != 0 && result == 0)
            result = rc;
    }
    return result;
}

int DB_instance_stored_procedures_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage) {
    // Held through the whole load, since the loaders read the shared tables and write the new
    // releases into them.
    std::lock_guard<std::mutex> lock(listMutex());
    int result = 0;
    if (conn->install_flags & DB_INSTALL_PACKAGES) {
        result = S_packages_create(conn, kPackageCount, Package_List);
        if (result != 0)
            return result;
        // Cleared only after all packages loaded; after a failure the bit stays set and the create
        // can be called again.
        conn->install_flags &= ~DB_INSTALL_PACKAGES;
    }
    if (conn->install_flags & (DB_INSTALL_STGEOM_UPGRADE | DB_INSTALL_STGEOM_CREATE)) {
        result = S_stgeom_objects_create(conn, storage);
        if (result != 0)
            return result;
    }
    // The master package lives in the "ZEL" schema, so an instance with another owner does not
    // load it and its flag stays set.
    if (dbsetup::ownerIsZel(conn) && (conn->install_flags & DB_INSTALL_MASTER_PACKAGE)) {
        result = S_packages_create(conn, kMasterCount, Master_Package_List);
        // Cleared whether or not the load worked; the caller learns of a failure from the return
        // value.
        conn->install_flags &= ~DB_INSTALL_MASTER_PACKAGE;
    }
    return result;
}

// Makes the entries as a side effect of a function called in a query; the number it returns is not
// used. Nothing is committed here, so the caller has to do it, as
// DB_instance_package_entries_refresh does.
int DB_instance_package_entries_make(_DB_ConnectionRecord* conn) {
    const dbsetup::Bind owner[] = {{":owner", 2, 0, dbsetup::owner(conn)}};
    int64_t made = 0;
    const int rc = dbsetup::queryInt64Binds(
        conn, u"SELECT oracompat.make_package_entries(:owner) FROM DUAL", owner, 1, &made);
    if (rc != 0) {
        dbsetup::logWithDbmsError(conn,
                                  "ERROR in making the package entries of the owner.\nError: "
                                  "%d\nDBMS error code: %d\n%U\n%U\n",
                                  -51);
        return -51;
    }
    return 0;
}

// Counts the missing entries first and makes them only if there are some, so a call on a complete
// instance writes nothing. A session of another user returns 0 without a query.
int DB_instance_package_entries_refresh(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // Only the owner's own session makes the owner's entries.
    if (ZES_wstrcasecmp(conn->session_user, conn->instance_owner) != 0)
        return 0;
    const dbsetup::Bind owner[] = {{":owner", 2, 0, dbsetup::owner(conn)}};
    int64_t missing = 0;
    const int rc = dbsetup::queryInt64Binds(
        conn, u"SELECT oracompat.package_entries_missing(:owner) FROM DUAL", owner, 1, &missing);
    if (rc != 0) {
        dbsetup::logWithDbmsError(conn,
                                  "ERROR in checking the package entries of the owner.\nError: "
                                  "%d\nDBMS error code: %d\n%U\n%U\n",
                                  -51);
        return -51;
    }
    if (missing <= 0)
        return 0;
    dbsetup::logf(conn, "%d package entries of the owner missing: made again.\n",
                  static_cast<int>(missing));
    const int made = DB_instance_package_entries_make(conn);
    // Committed only on success; after a failure the open transaction is left to the caller, along
    // with the error code.
    if (made == 0)
        db_transaction_commit(conn);
    return made;
}

// Gives a copy of what the last check or load recorded, without asking the database. It searches
// the two package lists, not the ST_GEOMETRY one; for an unknown name it returns -1 and leaves
// both outputs untouched.
int S_package_list_state(const char* name, uint16_t* found_release, int* recompile) {
    std::lock_guard<std::mutex> lock(listMutex());
    // The casts turn two arrays of different length into one pointer type, which the braced list
    // needs. The length is lost with that, so it is chosen again by comparing the pointer.
    for (PackageEntry* list : {static_cast<PackageEntry*>(Package_List),
                               static_cast<PackageEntry*>(Master_Package_List)}) {
        int count = list == Package_List ? kPackageCount : kMasterCount;
        for (int i = 0; i < count; ++i)
            if (std::strcmp(list[i].name, name) == 0) {
                *found_release = list[i].found_release;
                *recompile = list[i].recompile;
                return 0;
            }
    }
    return -1;
}
