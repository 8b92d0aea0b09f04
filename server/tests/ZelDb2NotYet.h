// The client tests that the DB2 build of the server does not pass yet, with
// what they wait for: on a DB2 run (ZelTestProduct.h) each is skipped with
// its reason when it opens its instance. The list shrinks as the DB2 layer
// serves more of the server's calls; a test that passes is taken off.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

namespace zelproduct {

struct Db2NotYet {
    const char* test; // suite.name, without a parameter prefix or suffix
    const char* why;
};

// clang-format off
inline const Db2NotYet kDb2NotYet[] = {
    // Layers and spatial search.
    {"ClLayer.ALayerIsCreatedDescribedListedAlteredAndDeleted", "the test reads the Oracle layer's LAYERS columns (gsize1), its F<n> and S<n> tables and the table name without the DB2 database part"},
    {"ClLayer.EnvelopeAndStatisticsOfTheLayersFeatures", "the test writes the Oracle layer's feature table F<n>"},
    {"ClSearch.AnUpdateByTheLengthOfItsShapesChangesTheLongStreets", "the test reads the Oracle layer's feature table F<n> for its reference (a DB2 layer keeps its shapes in the database's spatial type, without one)"},
    {"ClLog.TheServerTakesIdsInRunsAndRefusesHostileCounts", "the test drives the Oracle build of the server inside the test program (SvLoopServer), while the fixture made its table in the DB2 instance"},
    {"ClGeoRaster.AGeoTiffIsStoredAsARasterObjectAndReadBackTileByTile", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClTableDependents.EachOperationCarriesEachDependentAndTheNameCanBeUsedAgain", "a rename of a table with a layer leaves the spatial extender's registered column under the old name (db2gse.st_geometry_columns); the drop of an XML column deletes the column's definition and then answers DB2's -1008 for the table column, which stays; a layer made on a table after its archive answers -1013"},
    {"ClShape.AnEmptiedLayerStartsItsFeatureIdsAgain", "a DB2 layer's feature ids are its table's row ids: the rows an emptied layer keeps hold their ids, and the ids go on after them instead of starting again at the minimum id"},
    {"ClShape.ANewMinimumIdHoldsWhenNoFeatureReachesIt", "a change of a DB2 layer's definition does not give up the blocks of row ids (its feature ids) that the servers hold: the ids go on in the old blocks"},
    {"ClShape.AnInsertStreamMakesAMissingSequenceAfterTheIdsInUse", "the test drops the Oracle layer's feature-id sequence I<n> (a DB2 layer draws its feature ids from its registration's generator table I<registration id>) and reads feature ids in the shape column"},
    {"ClShape.EnvelopesAndStatisticsOfASelectionEqualTheStreetsItNames", "the extent of a log file's rows summed up through a stream whose box filter asks for its results answers -51 on DB2"},
    {"ClShape.ALayersStorageConvertsToLobsAndBackWithItsShapes", "the test reads the Oracle layer's storage kinds (LONG RAW points)"},
    {"ClArchiveColumns.EachHistoryRowReadsTheLongRawBytesOfItsVersion", "the test adds a column of the Oracle stand-in's LONG RAW type"},
    {"ClZlxBind.AnExportedLayerLoadsIntoNewAndExistingTables", "the DB2 description of the layer's table (db_describe_select) gives its ST_GEOMETRY shape column as a string (5) where an ST type (20-31, then the shape) is due; the layer's registered row-id column OBJECTID is exported besides (5 columns where 4)"},
    {"ClZlxBind.TheChecksOfALoadRefuseWhatCannotBeLoaded", "the DB2 description of the layer's table (db_describe_select) gives its ST_GEOMETRY shape column as a string (5) where an ST type (20-31, then the shape) is due; the layer's registered row-id column OBJECTID is exported besides (5 columns where 4)"},
    {"ClZlxBind.ARasterAndAnXmlColumnArePreparedAndCreated", "the DB2 description of a registered table (ZE_table_describe) does not give its raster column the raster type (9), neither in the source table nor in the table made from the export file"},
    {"ClZlxBind.RastersAreExportedAndLoadedWithEveryPyramidLevel", "the export row of a raster table answers -206 on DB2"},
    {"Zellayer.ALoadWhoseServerIsKilledIsFinishedOrDeletedAfterwards", "on DB2 the load ends before the test can lock its table"},
    // Log files and keysets.
    {"ClEditAutoLogBinaryLayer.AFilteredQueryLogsTheFeaturesOfTheRowsItFetches", "the DB2 layer does not add the log's column to a select list that lacks it: a layer query that names no row-id column answers -38 at the fetch"},
    {"ClEditAutoLog.AQueryInAStateLogsTheStatesRowsItReads", "the DB2 layer does not add the log's column to a versioned query's select list: a query in a state that names no row-id column answers -38 at the fetch"},
    {"ClEditAutoLogBinaryLayer.AJoinedQueryLogsEveryRowItFetches", "the DB2 layer does not add the log's column to a select list that lacks it: a query joined to its layer's features that names no row-id column answers -38 at the fetch"},
    {"ClEditAutoLog.AQueryByALogFileLogsTheRowsItReads", "the DB2 layer does not add the log's column to a log-file query's select list: a query by a log file that names no row-id column answers -38 at the fetch"},
    // Locks.
    // States and versions, versioned reads and edits.
    // XML columns.
    // Locators.
    // Archives.
    // Rasters.
    // Found when the layer checks, row locks in a state, XML encodings and
    // raster ids of the Oracle road reached the DB2 build together.
    // Found when the remaining client suites joined the DB2 run.
};
// clang-format on

// What the running test waits for on DB2, or null when it is not listed
// (or when ZEL_TEST_DB2_ALL is set: every test runs, to find those that
// pass by now).
inline const char* db2NotYet(const char* suite, const char* name) {
    const char* all = std::getenv("ZEL_TEST_DB2_ALL");
    if (all != nullptr && *all != 0)
        return nullptr;
    // "Prefix/Suite" and "Name/Param" of parameterised tests.
    const char* slash = std::strrchr(suite, '/');
    std::string key = slash != nullptr ? slash + 1 : suite;
    key += '.';
    const char* param = std::strchr(name, '/');
    key.append(name, param != nullptr ? static_cast<size_t>(param - name) : std::strlen(name));
    for (const Db2NotYet& n : kDb2NotYet)
        if (key == n.test)
            return n.why;
    return nullptr;
}

} // namespace zelproduct
