// The rules of the raster type's texts: the raster data table, the raster
// column with its unique raster id, its trigger, the metadata reads.

#include <gtest/gtest.h>

#include "OraToPg.h"

using namespace sqlcompat;

// Feeds Oracle statements about raster columns through translateOracle and checks the PostgreSQL
// text that comes back. Whole DDL statements and queries are compared character by character,
// while the trigger and the PL/SQL block are checked by pieces that must occur in the output.
// Field access runs through the cases: t.RASTER.rasterid has to become (t.RASTER).rasterid,
// because PostgreSQL reads unparenthesized dotted names as schema, table and column. The tests
// look at the filled-in Translation alone and hand over no connection.
TEST(OraToPgGeoRaster, TranslatesByRule) {
    struct Case {
        const char* oracle;
        // One Oracle statement can yield two PostgreSQL ones in a single string. The ADD with
        // UNIQUE (RASTER.rasterid) becomes ALTER TABLE, then "; ", then CREATE UNIQUE INDEX
        // zel_rix_7, because a PostgreSQL UNIQUE constraint takes plain columns while an index
        // also takes an expression such as ((RASTER).rasterid).
        const char* pg;
    } cases[] = {
        {"CREATE TABLE ALICE.ZEL_RDT_7 OF MDSYS.SDO_RASTER (CONSTRAINT ZEL_RDT_7_pk PRIMARY KEY "
         "(rasterId, pyramidLevel, bandBlockNumber, rowBlockNumber, columnBlockNumber) USING INDEX "
         "PCTFREE 0 INITRANS 4 NOLOGGING) PCTFREE 0 INITRANS 4",
         "CREATE TABLE ALICE.ZEL_RDT_7 OF MDSYS.SDO_RASTER (CONSTRAINT ZEL_RDT_7_pk PRIMARY KEY "
         "(rasterId, pyramidLevel, bandBlockNumber, rowBlockNumber, columnBlockNumber))"},
        {"ALTER TABLE ALICE.IMG ADD (RASTER SDO_GEORASTER DEFAULT NULL, CONSTRAINT zel_rix_7 "
         "UNIQUE "
         "(RASTER.rasterid) USING INDEX PCTFREE 0 INITRANS 4 NOLOGGING)",
         "ALTER TABLE ALICE.IMG ADD RASTER SDO_GEORASTER DEFAULT NULL; CREATE UNIQUE INDEX "
         "zel_rix_7 ON ALICE.IMG (((RASTER).rasterid))"},
        {"ALTER TABLE IMG ADD (RASTER SDO_GEORASTER DEFAULT NULL, CONSTRAINT zel_rix_7 UNIQUE "
         "(RASTER.rasterid))",
         "ALTER TABLE IMG ADD RASTER SDO_GEORASTER DEFAULT NULL; CREATE UNIQUE INDEX zel_rix_7 ON "
         "IMG (((RASTER).rasterid))"},
        {"SELECT /*+ NO_EXPAND */  EXISTSNODE(t.RASTER.metadata, '/a/b', 'xmlns=\"u\"'),  "
         "EXTRACTVALUE(t.RASTER.metadata, '/a/c', 'xmlns=\"u\"') FROM ALICE.IMG t WHERE "
         "t.RASTER.rasterid IN (SELECT i.column_value FROM TABLE (CAST (:numtab AS ZEL.zelnumtab)) "
         "i) ORDER BY t.RASTER.rasterid",
         "SELECT EXISTSNODE((t.RASTER).metadata, '/a/b', 'xmlns=\"u\"'), "
         "EXTRACTVALUE((t.RASTER).metadata, '/a/c', 'xmlns=\"u\"') FROM ALICE.IMG t WHERE "
         "(t.RASTER).rasterid IN (SELECT i.column_value FROM unnest($1::numeric[]) AS "
         "i(column_value)) ORDER BY (t.RASTER).rasterid"},
        {"SELECT MAX(zel__.RASTER.rasterid) FROM ALICE.IMG zel__",
         "SELECT MAX((zel__.RASTER).rasterid) FROM ALICE.IMG zel__"},
        {"SELECT  EXTRACTVALUE(t.RASTER.metadata, '/a/c', 'xmlns=\"u\"') , t.RASTER.rasterid "
         "FROM (SELECT RASTER FROM ALICE.IMG WHERE ID = 1) t",
         "SELECT EXTRACTVALUE((t.RASTER).metadata, '/a/c', 'xmlns=\"u\"') , (t.RASTER).rasterid "
         "FROM (SELECT RASTER FROM ALICE.IMG WHERE ID = 1) t"},
    };
    for (const Case& c : cases) {
        Translation t;
        std::string err;
        ASSERT_TRUE(translateOracle(c.oracle, t, err)) << err;
        // Blanks count in this comparison: a run of them shrinks to one and a hint vanishes, but a
        // single blank stays, so "'xmlns=\"u\"') , t.RASTER" keeps the one before its comma.
        EXPECT_EQ(t.text, c.pg) << c.oracle;
    }
}

// The column's trigger: the hooks called, DELETE without FROM, and the
// fields of the row's object column read in parentheses.
TEST(OraToPgGeoRaster, TheColumnsTriggerBecomesAFunctionAndATrigger) {
    const char* oracle =
        "CREATE OR REPLACE TRIGGER GEOR_LAYER_7 AFTER INSERT OR DELETE OR UPDATE OF RASTER ON IMG "
        "FOR EACH ROW BEGIN IF DELETING THEN MDSYS.SDO_GEOR_INT.afterDelete(:old.RASTER); ELSIF "
        "INSERTING OR (UPDATING AND :old.RASTER IS NULL AND :new.RASTER IS NOT NULL) THEN "
        "MDSYS.SDO_GEOR_INT.afterInsert('IMG', 'RASTER', '', :new.RASTER); ELSIF UPDATING AND "
        ":old.RASTER IS NOT NULL AND (:new.RASTER IS NULL OR :new.RASTER.rasterid != "
        ":old.RASTER.rasterid) THEN DELETE ALICE.ZEL_RDT_7 WHERE rasterid = :old.RASTER.rasterid; "
        "IF :new.RASTER IS NOT NULL THEN UPDATE USER_SDO_GEOR_SYSDATA SET RASTER_ID = "
        ":new.RASTER.rasterid WHERE TABLE_NAME = 'IMG' AND COLUMN_NAME = 'RASTER' AND RASTER_ID = "
        ":old.RASTER.rasterid; END IF; END IF; END;";
    Translation t;
    std::string err;
    ASSERT_TRUE(translateOracle(oracle, t, err)) << err;
    // Pieces are searched for instead of the whole text, so the order and layout of the rest of
    // the function are not fixed here. Blanks inside a piece still count: tokens of a call are set
    // apart, as in "afterDelete( OLD.RASTER )", and the MDSYS owner is gone from the package name.
    for (const char* piece :
         {"CALL SDO_GEOR_INT.afterDelete( OLD.RASTER )",
          "CALL SDO_GEOR_INT.afterInsert( 'IMG' , 'RASTER' , '' , NEW.RASTER )",
          "(NEW.RASTER).rasterid != (OLD.RASTER).rasterid",
          "DELETE FROM ALICE.ZEL_RDT_7 WHERE rasterid = (OLD.RASTER).rasterid",
          "CREATE OR REPLACE TRIGGER GEOR_LAYER_7 AFTER INSERT OR DELETE OR UPDATE OF RASTER ON "
          "IMG FOR EACH ROW EXECUTE FUNCTION oradrv_trg_geor_layer_7()"})
        EXPECT_NE(t.text.find(piece), std::string::npos) << piece << "\n" << t.text;
}

// The pyramid block of a raster: the raster read into a variable of its
// type (by its attributes), the package's procedure called, the row written
// back, and the block's last COMMIT committing when it has run.
TEST(OraToPgGeoRaster, ThePyramidBlockReadsTheObjectAndCommitsAtItsEnd) {
    const char* oracle =
        "DECLARE gr mdsys.sdo_georaster; BEGIN SELECT IMAGE INTO gr FROM ZEL.CL_GEOR_T WHERE ID "
        "= 1 FOR UPDATE; sdo_geor.generatePyramid (gr, 'rLevel=1, resampling=NN'); UPDATE "
        "ZEL.CL_GEOR_T SET IMAGE = gr WHERE ID = 1 ; COMMIT; END;";
    Translation t;
    std::string err;
    ASSERT_TRUE(translateOracle(oracle, t, err)) << err;
    EXPECT_EQ(t.runAs, RunAs::Block);
    EXPECT_TRUE(t.commitsAtEnd);
    EXPECT_FALSE(t.autonomous);
    // The column is expanded with .* because PL/pgSQL assigns the selected columns to the fields
    // of a composite variable one by one. STRICT raises an error unless exactly one row comes
    // back, as Oracle's SELECT INTO does.
    for (const char* piece : {"SELECT (IMAGE ).* INTO STRICT gr FROM ZEL.CL_GEOR_T",
                              "CALL sdo_geor.generatePyramid( gr , 'rLevel=1, resampling=NN' )"})
        EXPECT_NE(t.blockBody.find(piece), std::string::npos) << piece << "\n" << t.blockBody;
    // A COMMIT before the block's end is outside the rules.
    EXPECT_FALSE(translateOracle("BEGIN COMMIT; UPDATE T SET A = 1; END;", t, err));
}
