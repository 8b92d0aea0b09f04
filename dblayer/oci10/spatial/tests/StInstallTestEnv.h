#pragma once

// ST_GEOMETRY installations of the tests' instances: an engine home whose
// lib holds the installation's source files, the template's own
// installation hidden while an instance makes its own, and an instance's
// installation made by the set-up and removed again.

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "DbEditTestEnv.h"
#include "InstanceTestEnv.h"
#include "LayerTestEnv.h"
#include "dbinstance_steps.h"
#include "dbsetup_tables.h"
#include "dbstgeom_admin.h"

namespace sttest {

// A private engine home whose lib holds the ST_GEOMETRY source files and the
// library their package bodies name (and etc the standard coordinate system
// of the set-up's load).
struct StHome : insttest::TempHome {
    StHome() {
        // The database reads the library's file: the home is readable to
        // the cluster's own user.
        chmod(path.c_str(), 0755);
        mkdir((path + "/lib").c_str(), 0755);
        write("gcspcs.cref", "4326,?GCS_WGS_1984?,?EPSG?,?World?,?GEOGCS[\"GCS_WGS_1984\"]?\n");
        const std::string cmd =
            "cp '" ZEL_STGEOM_SOURCES "'/*.s?? '" ZEL_STGEOM_LIBRARY "' '" + path + "/lib/'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string lib(const std::string& name) const { return path + "/lib/" + name; }
};

// The template's own installation (its schema's) hidden while instances
// make theirs (what other owners' statements registered forgotten first);
// shown again, and the instances' removed from the register.
struct TemplateInstallationHidden {
    // Other owners' operator bindings and index types, and what their
    // public synonyms made.
    static constexpr const char* kOthersForgotten =
        "DELETE FROM oracompat.st_operator_bindings WHERE owner <> 'ORACOMPAT'; DELETE FROM "
        "oracompat.st_indextype_operators WHERE owner <> 'ORACOMPAT'; DELETE FROM "
        "oracompat.st_indextypes WHERE owner <> 'ORACOMPAT'; SELECT "
        "oracompat.st_synonyms_refresh(); ";
    TemplateInstallationHidden() {
        EXPECT_TRUE(insttest::raw(
            "DELETE FROM oracompat.st_install_objects WHERE owner <> 'ORACOMPAT'; DELETE FROM "
            "oracompat.st_operators WHERE owner <> 'ORACOMPAT'; " +
            std::string(kOthersForgotten) +
            "DROP TABLE IF EXISTS oracompat.st_kept_types; CREATE TABLE oracompat.st_kept_types "
            "AS SELECT * FROM oracompat.st_install_objects WHERE owner = 'ORACOMPAT' AND kind = "
            "'TYPE'; DELETE FROM oracompat.st_install_objects WHERE owner = 'ORACOMPAT' AND kind "
            "= 'TYPE'"));
    }
    ~TemplateInstallationHidden() {
        EXPECT_TRUE(insttest::raw(
            "DELETE FROM oracompat.st_install_objects WHERE owner <> 'ORACOMPAT'; DELETE FROM "
            "oracompat.st_operators WHERE owner <> 'ORACOMPAT'; " +
            std::string(kOthersForgotten) +
            "INSERT INTO "
            "oracompat.st_install_objects SELECT * FROM oracompat.st_kept_types ON CONFLICT DO "
            "NOTHING; DROP TABLE oracompat.st_kept_types"));
    }
};

// Removes the connection's own installation (and the index table's array
// type the removal leaves).
inline void removeOwnInstallation(insttest::CatalogLayer& c) {
    db_stgeom_remove_all(c.get());
    db_stgeom_drop_library(c.get());
    insttest::as(c, "DROP TYPE ST_FUNCS_ARRAY");
}

// zel's own installation, made from the source files by the set-up's
// creation while the template's is hidden, and removed at the end.
struct ZelInstallation {
    StHome home;
    TemplateInstallationHidden hidden;
    insttest::CatalogLayer c;
    bool made = false;
    ZelInstallation() {
        if (!insttest::connectUser(c, "zel"))
            return;
        c->install_flags = DB_INSTALL_STGEOM_CREATE;
        const int rc = DB_instance_stored_procedures_create(c.get(), nullptr);
        made = rc == 0;
        EXPECT_EQ(rc, 0) << edittest::utf8(c->xerr.err_msg1) << " "
                         << edittest::utf8(c->xerr.err_msg2);
    }
    ~ZelInstallation() {
        if (made)
            removeOwnInstallation(c);
    }
};

} // namespace sttest
