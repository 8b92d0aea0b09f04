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
    {"ClRowLock.LockedRowsListAndUnlockAsAPlainSet", "row locking is not available on DB2: the layer reports -1008 for row locks and the server answers the row-lock calls with it (the test reads the Oracle layer's row-lock table L<n>)"},
    {"ClRowLock.RefusedCallsGiveTheirCodes", "row locking is not available on DB2: the layer reports -1008 for row locks and the server answers the row-lock calls with it (the test reads the Oracle layer's row-lock table L<n>)"},
    {"ClRowLock.AStreamTakesOnlyRowLockActionsThatAgree", "row locking is not available on DB2: the layer reports -1008 for row locks and the server answers the row-lock calls with it (the test reads the Oracle layer's row-lock table L<n>)"},
    {"ClRowLock.ARevokedWriterLosesHisLocks", "row locking is not available on DB2: the layer reports -1008 for row locks and the server answers the row-lock calls with it (the test reads the Oracle layer's row-lock table L<n>)"},
    {"ClRowLock.UpdatesAndDeletesKeepToTheLocks", "row locking is not available on DB2: the layer reports -1008 for row locks and the server answers the row-lock calls with it (the test reads the Oracle layer's row-lock table L<n>)"},
    {"ClRowLock.UpdatesLockOrUnlockTheRowsTheyChange", "row locking is not available on DB2: the layer reports -1008 for row locks and the server answers the row-lock calls with it (the test reads the Oracle layer's row-lock table L<n>)"},
    {"ClRowLock.BoundEditsCheckTheLocksOfEachExecutionsRows", "row locking is not available on DB2: the layer reports -1008 for row locks and the server answers the row-lock calls with it (the test reads the Oracle layer's row-lock table L<n>)"},
    {"ClVedit.RowLocksHoldForEditsInAState", "the test writes the Oracle layer's row-lock table L<n>"},
    {"ClVedit.BoundEditsInAStateCheckTheLocksOfEachExecutionsRows", "the test writes the Oracle layer's row-lock table L<n>"},
    {"ClVeditLayer.AShapeChangedInAStateIsANewFeatureOfItsVersion", "the test counts the Oracle layer's feature table F<n> (a DB2 layer keeps its shapes in the table)"},
    {"ClArchiveLayer.SummariesOfAFilteredStreamCoverTheRowsTheFilterSelects", "the DB2 stream close forgets the stream's spatial filters (DB_stream_close), so the summaries cover every row of the state; the filters' search again needs DB_stream_reset_search_envelope"},
    {"ClGeoRaster.AGeoTiffIsStoredAsARasterObjectAndReadBackTileByTile", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClVedit.RowLocksAreTakenInAStateOnTheRowsItSees", "the test writes the Oracle layer's row-lock table L<n>; ZE_registration_alter of a row-locking table answers -220 (DB_registration_alter)"},
    {"ClTableDependents.EachOperationCarriesEachDependentAndTheNameCanBeUsedAgain", "the test's catalogue checks read the Oracle layer's catalogue forms (a registration's table by owner in pg_class, its side tables by the Oracle names)"},
    {"ClTableDependents.ARegistrationListsTheTablesOfItsRasterAndXmlColumns", "the test's catalogue checks read the Oracle layer's catalogue forms (a registration's table by owner in pg_class)"},
    {"ClInstanceAdmin.TheAdministratorSeesEveryConnectionAndItsCounters", "a second user's connection to the DB2 instance answers -51"},
    {"ClInstanceAdmin.TheOtherConnectionsLocksAreListed", "a second user's connection to the DB2 instance answers -51"},
    {"ClInstanceAdmin.OnlyTheAdministratorControlsTheInstance", "a second user's connection to the DB2 instance answers -51"},
    {"ClInstanceAdmin.TheCallsAreTraced", "a second user's connection to the DB2 instance answers -51"},
    {"ClInstanceAdmin.OneCallOfEachAreaIsTracedInItsForm", "a second user's connection to the DB2 instance answers -51"},
    {"ClInstanceAdmin.TheStorageKeywordsGoIntoAFileAndBack", "a second user's connection to the DB2 instance answers -51"},
    {"ClSpatialRef.AnEntryIsCreatedReadListedAlteredAndDeleted", "the test reads the Oracle layer's spatial_references table; read through the extender's systems, a DB2 spatial reference keeps no description and no authority name (ST_create_srs takes an empty description), and reading a deleted one answers -51 where -255"},
    {"ClSpatialRef.EveryRefusalGivesItsCode", "the test reads the Oracle layer's spatial_references table; read through the extender's systems, a DB2 spatial reference keeps no description and no authority name (ST_create_srs takes an empty description), and reading a deleted one answers -51 where -255"},
    {"ClSpatialRef.NarrowTextsDoWhatTheWideOnesDo", "the test reads the Oracle layer's spatial_references table; read through the extender's systems, a DB2 spatial reference keeps no description and no authority name (ST_create_srs takes an empty description), and reading a deleted one answers -51 where -255"},
    {"ClRowids.RowsAndReservedRangesGetDistinctIds", "the test writes its registry row in the Oracle layer's form (no database_name; with one the DB2 layer reads the name as database.owner.table), and a DB2 registration of the table with an engine-maintained row-id column answers -83"},
    {"ClRowids.OnlyHeldIdsGoBackAndTwoConnectionsNeverShareOne", "the test writes its registry row in the Oracle layer's form (no database_name; with one the DB2 layer reads the name as database.owner.table), and a DB2 registration of the table with an engine-maintained row-id column answers -83"},
    {"ClRowids.AnEmptiedTableStartsItsRowIdsAgainUnlessAnotherServerMayHoldSome", "the test writes its registry row in the Oracle layer's form (no database_name; with one the DB2 layer reads the name as database.owner.table), and a DB2 registration of the table with an engine-maintained row-id column answers -83"},
    {"ClRowids.BadRequestsAreRefused", "the test writes its registry row in the Oracle layer's form (no database_name; with one the DB2 layer reads the name as database.owner.table), and a DB2 registration of the table with an engine-maintained row-id column answers -83"},
    {"ClMvView.RowLocksChangedMakeTheViewAgain", "row locking is not available on DB2: the layer makes no row-lock table L<n>, which the test reads (the view is made again and edits through it land)"},
    {"ClTableKeys.AnOlderServersIndexClauseIsReadThroughAStream", "the index clause the test expects names the Oracle stand-in's tablespace"},
    {"ClStats.RefusedRequestsGiveTheirCodes", "the minimum of a text column is answered on DB2: the DB2 stand-in's driver converts the text to the bound double without the 22005 a DB2 fetch reports (then -103)"},
    {"ClShape.TwoConnectionsTakeDistinctFeatureIdsInBlocksOfTheSequence", "the test reads the feature ids of the Oracle layer's feature table F<n>"},
    {"ClShape.AnEmptiedLayerStartsItsFeatureIdsAgain", "the test reads the feature ids of the Oracle layer's feature table F<n>"},
    {"ClShape.ANewMinimumIdHoldsWhenNoFeatureReachesIt", "the test reads the layer's minimum id in the Oracle layer's form"},
    {"ClShape.AnInsertStreamMakesAMissingSequenceAfterTheIdsInUse", "the test drops the Oracle layer's feature-id sequence I<n>"},
    {"ClShape.StreetsLoadedThroughInsertStreamsLandAsTheLayersFeatures", "the test reads the Oracle layer's feature table F<n>"},
    {"ClShape.ShapesTheColumnCannotTakeAreRefusedBeforeTheyAreSent", "the test reads the Oracle layer's feature table F<n>"},
    {"ClShape.EnvelopesAndStatisticsOfASelectionEqualTheStreetsItNames", "the test reads the Oracle layer's feature table F<n>"},
    {"ClShape.ALayersStorageConvertsToLobsAndBackWithItsShapes", "the test reads the Oracle layer's storage kinds (LONG RAW points)"},
    {"ClSsa.PluginQueriesThroughItsConnection", "the test expects the Oracle server library's name in the plug-in's rows"},
    {"ClSsa.PluginQueriesThroughItsConnectionOverADirectConnect", "a plug-in's row count over a direct connect answers -188 (-37) on DB2"},
    {"ClArchiveColumns.EachHistoryRowReadsTheLongRawBytesOfItsVersion", "the test adds a column of the Oracle stand-in's LONG RAW type"},
    {"ClZlxBind.AnExportedLayerLoadsIntoNewAndExistingTables", "the DB2 description of the layer's table (db_describe_select) gives its ST_GEOMETRY shape column as a string (5) where an ST type (20-31, then the shape) is due; the layer's registered row-id column OBJECTID is exported besides (5 columns where 4)"},
    {"ClZlxBind.TheChecksOfALoadRefuseWhatCannotBeLoaded", "the DB2 description of the layer's table (db_describe_select) gives its ST_GEOMETRY shape column as a string (5) where an ST type (20-31, then the shape) is due; the layer's registered row-id column OBJECTID is exported besides (5 columns where 4)"},
    {"ClZlxBind.ARasterAndAnXmlColumnArePreparedAndCreated", "the raster and XML columns of an export file are not prepared on DB2"},
    {"ClZlxBind.RastersAreExportedAndLoadedWithEveryPyramidLevel", "the export row of a raster table answers -206 on DB2"},
    {"Zellayer.ALoadWhoseServerIsKilledIsFinishedOrDeletedAfterwards", "on DB2 the load ends before the test can lock its table"},
    {"ClVersionedLayer.DifferenceSearchesReadTheDifferenceInTheBox", "a box search of a difference stream on the DB2 layer also reads rows of the difference whose shapes lie outside the box"},
    {"ClVeditStLayer.AShapeMovedOutOfTheExtentInAStateGrowsIt", "a shape a versioned update in a state writes on the DB2 layer does not grow the layer's extent"},
    {"ClVeditSdoLayer.AShapeMovedOutOfTheExtentInAStateGrowsIt", "a shape a versioned update in a state writes on the DB2 layer does not grow the layer's extent"},
    {"ClVeditStLayer.EditsInTwoVersionsAreReadAsEachStateSeesThem", "the first row inserted after the table's row ids went to the engine gets row id 1, which a base row already holds (the DB2 layer's id generator starts below the table's rows)"},
    {"ClVeditStLayer.PlainEditsAreReadBackAsWritten", "the plain insert into the layer's table answers -51 after ST_register_spatial_column fails, and the inserted row gets row id 1, which a base row already holds"},
    {"ClVeditSdoLayer.EditsInTwoVersionsAreReadAsEachStateSeesThem", "the first row inserted after the table's row ids went to the engine gets row id 1, which a base row already holds (the DB2 layer's id generator starts below the table's rows)"},
    {"ClVeditSdoLayer.PlainEditsAreReadBackAsWritten", "the plain insert into the layer's table answers -51 after ST_register_spatial_column fails, and the inserted row gets row id 1, which a base row already holds"},
    {"ClVeditBinaryLayer.EditsInTwoVersionsAreReadAsEachStateSeesThem", "the first row inserted after the table's row ids went to the engine gets row id 1, which a base row already holds (the DB2 layer's id generator starts below the table's rows)"},
    {"ClVeditBinaryLayer.PlainEditsAreReadBackAsWritten", "the plain insert into the layer's table answers -51 after ST_register_spatial_column fails, and the inserted row gets row id 1, which a base row already holds"},
    // Log files and keysets.
    {"ClEditAutoLogBinaryLayer.TheLayersLogHoldsTheFeaturesOfTheRowsWritten", "the DB2 layer's edit streams put the row ids of rows without a shape into a layer's log file too, and a query by a layer's log file answers -51"},
    {"ClEditAutoLogStLayer.TheLayersLogHoldsTheFeaturesOfTheRowsWritten", "the DB2 layer's edit streams put the row ids of rows without a shape into a layer's log file too, and a query by a layer's log file answers -51"},
    {"ClEditAutoLogBinaryLayer.AFilteredQueryLogsTheFeaturesOfTheRowsItFetches", "a query by a layer's log file answers -51 on DB2, and the DB2 layer does not add the log's column to a select list that lacks it (the fetch answers -38)"},
    {"ClEditAutoLogStLayer.AFilteredQueryLogsTheFeaturesOfTheRowsItFetches", "a query by a layer's log file answers -51 on DB2, and the DB2 layer does not add the log's column to a select list that lacks it (the fetch answers -38)"},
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
