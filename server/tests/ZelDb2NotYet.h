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
    // Tables, free SQL and edits.
    {"ClTable.ElevenColumnTypesAreCreatedAndDescribedBackInBothForms", "ZE_table_createW of the eleven column kinds answers -56 (DB_table_create's type mapping)"},
    {"ClTable.ListPermissionsColumnsRenameAndAccessRights", "ZE_table_list_permissions lists names with the database (DB_table_list)"},
    {"ClTable.TableCallsAreTracedLineByLine", "ZE_table_list lists names with the database (DB_table_list)"},
    {"ClTable.QualifiedNamesFollowTheServersRules", "DB_get_qualify_table_name keeps a database part"},
    {"ClTable.AQueryFollowsTheTableChangesOfAnotherConnection", "the describe-cache select look-up answers -1013 (DB_stream_set_layer)"},
    {"ClTable.AQueryTakesTheRegisteredColumnsUnlessTheDescribeCacheIsOff", "the describe-cache select look-up answers -1013 (DB_stream_set_layer)"},
    {"ClStream.ARowLargerThanABufferAndLargeValuesArriveWhole", "ZE_stream_get_stringW of a VARCHAR(4000) column answers -114 (DB_stream_describe)"},
    {"ClStream.UuidColumnsReadWholeThroughConstructsAndSql", "a UUID column of a query is described as a string (ZE_stream_get_uuid answers -114; DB_stream_describe)"},
    {"ClEdit.BufferedRowsOfEveryScalarTypeReadBackEqual", "a row of the eleven column kinds answers -114 in the insert stream (DB_stream_bind of the typed setters)"},
    {"ClEdit.SingleRowsGoOneCommandEach", "a row of the eleven column kinds answers -114 in the insert stream (DB_stream_bind of the typed setters)"},
    {"ClEdit.LargeValuesInBothWriteModes", "ZE_stream_set_clobW of a DBCLOB column answers -80 (DB_stream_bind of NCLOB values)"},
    {"ClEdit.SetRowAndUpdateRowFollowTheProgramsIdVariable", "an update stream of the row-id column alone prepares \"SET  WHERE\" (S_init_update_table)"},
    {"ClEdit.IntegerColumnsAreDescribedAsTheyWereMadeAndFetchIntoTheirSize", "integer columns are described with the DB2 type's width (DB_stream_describe)"},
    {"ClEdit.ABufferedArrayThatFailsIsDroppedWholeAndAnsweredAtTheFlush", "the DB2 insert writes buffered rows one at a time, keeping those before a refused one, and answers a number too wide for its column 0 (DB_stream_execute_insert_table); its messages are not the Oracle layer's"},
    // Layers and spatial search.
    {"ClLayer.ALayerIsCreatedDescribedListedAlteredAndDeleted", "the test reads the Oracle layer's LAYERS columns (gsize1) and grant bits"},
    {"ClLayer.ALockedLayerRefusesAnotherConnection", "ZE_layer_lockW answers -25 (SM_layer_lock_add on the DB2 lock tables)"},
    {"ClLayer.AnotherUsersConnectionHoldsTheLayerRightsAsTheyStandNow", "a second user's connection to the DB2 instance answers -51"},
    {"ClLayer.EnvelopeAndStatisticsOfTheLayersFeatures", "the test writes the Oracle layer's feature table F<n>"},
    {"ClLayer.ATableMadeBySqlIsRegisteredWithItsLayer", "free SQL CREATE TABLE with an ST_Geometry column answers -37"},
    {"ClSearch.StreetsFoundByEachMethodEqualTheLibrarysAnswer", "ZE_stream_set_shape answers -114 in the insert stream of a DB2 layer table (the row id is now the program's ID column; the shape road of DB2 layer tables)"},
    {"ClSearch.CountriesFoundByEachMethodEqualTheLibrarysAnswer", "ZE_stream_set_shape answers -114 in the insert stream of a DB2 layer table (the row id is now the program's ID column; the shape road of DB2 layer tables)"},
    {"ClSearch.ASparseLayerOfCountriesIsRebuiltAndSearched", "ZE_stream_set_shape answers -114 in the insert stream of a DB2 layer table (the row id is now the program's ID column; the shape road of DB2 layer tables); DB_layer_generate_spix"},
    {"ClSearch.AnAlteredLayerAnswersAsBeforeAndADeletedOneNoMore", "ZE_stream_set_shape answers -114 in the insert stream of a DB2 layer table (the row id is now the program's ID column; the shape road of DB2 layer tables)"},
    {"ClSearch.ALayerInLoadOnlyModeSaysItCannotBeSearched", "ZE_stream_set_shape answers -114 in the insert stream of a DB2 layer table (the row id is now the program's ID column; the shape road of DB2 layer tables)"},
    {"ClSearch.ShapesChangedByUpdateStreamsAreFoundWhereTheyAreNow", "ZE_stream_set_shape answers -114 in the insert stream of a DB2 layer table (the row id is now the program's ID column; the shape road of DB2 layer tables)"},
    {"ClSearch.ParameterQueriesAndJoinedTablesGiveTheBruteForceRows", "ZE_stream_set_shape answers -114 in the insert stream of a DB2 layer table (the row id is now the program's ID column; the shape road of DB2 layer tables)"},
    {"ClSearch.ALayerMadeAgainByAnotherConnectionIsReadAsItIsNow", "ZE_stream_set_shape answers -114 in the insert stream of a DB2 layer table (the row id is now the program's ID column; the shape road of DB2 layer tables)"},
    {"ClSearch.ASearchBesideALoadSeesWholeCommittedBatches", "a spatial search answers -1013 (DB_reset_search_query, DB_stream_reset_search_envelope)"},
    // Log files and keysets.
    {"ClLog.AFileOf250IdsCombinesQueriesListsAndGoes", "a log-file query of a query info answers -1013 (query roads on DB2)"},
    {"ClLog.RefusedCallsGiveTheirCodes", "an unknown log file answers -43 where -45 is expected (DB_log_open)"},
    {"ClLog.TheServerTakesIdsInRunsAndRefusesHostileCounts", "the log-file data table is missing (-37, DB_log_create)"},
    {"ClLog.AQueryStreamFillsItsLogFileAndALogFileQueryGivesItsRows", "ZE_stream_queryW with a log file answers -1013 (automatic log files)"},
    {"ClLog.RowsFoundByUuidFillALogFileAndTheOthersAreFlagged", "the ids found are right; ZE_stream_query_logfile of the log file answers -1013 (log-file queries)"},
    {"ClLog.TheDependentTablesOfARegistrationAreItsSideTables", "DB_registration_get_dependent_tables answers -1013"},
    {"ClLog.ARegistrationListFollowsTheRegistry", "ZE_registration_create answers -220 (DB_sp_registry_def_insert on DB2)"},
    {"ClLog.AKeysetRestrictsAQueryToItsValues", "the keyset table is named by the DB2 layer's own form (DB_keysettable_create)"},
    // Locks.
    {"ClRowLock.LockedRowsListAndUnlockAsAPlainSet", "ZE_registration_alter of a row-locking table answers -220 (DB_registration_alter)"},
    {"ClRowLock.RefusedCallsGiveTheirCodes", "ZE_registration_alter of a row-locking table answers -220 (DB_registration_alter)"},
    {"ClRowLock.AStreamTakesOnlyRowLockActionsThatAgree", "ZE_registration_alter of a row-locking table answers -220 (DB_registration_alter)"},
    {"ClRowLock.ARevokedWriterLosesHisLocks", "ZE_registration_alter of a row-locking table answers -220 (DB_registration_alter)"},
    {"ClRowLock.UpdatesAndDeletesKeepToTheLocks", "ZE_registration_alter of a row-locking table answers -220 (DB_registration_alter)"},
    {"ClRowLock.UpdatesLockOrUnlockTheRowsTheyChange", "ZE_registration_alter of a row-locking table answers -220 (DB_registration_alter)"},
    {"ClRowLock.BoundEditsCheckTheLocksOfEachExecutionsRows", "ZE_registration_alter of a row-locking table answers -220 (DB_registration_alter)"},
    // States and versions, versioned reads and edits.
    {"ClVersion.TheCompressLockIsGivenBackWhenTheCompressEnds", "ZE_state_compress_tree answers -1 (the state-tree compress on the stand-in)"},
    {"ClVedit.AClosedStateAndAnotherUsersStateAreRefused", "a second user's connection to the DB2 instance answers -51"},
    {"ClVedit.UpdatesAndWhereDeletesTheStateRefusesWriteNothing", "a second user's connection to the DB2 instance answers -51"},
    {"ClVedit.RowsDeletedInTheStateAreRestoredByTheirIds", "ZE_stream_restore_rowsW leaves its deletes uncommitted on DB2: another connection still reads the restored row as deleted"},
    {"ClVedit.XmlDocumentsEditedInAStateStayWithTheirVersions", "a versioned update of an XML column answers -1013"},
    {"ClVedit.RowLocksHoldForEditsInAState", "the test writes the Oracle layer's row-lock table L<n>"},
    {"ClVedit.BoundEditsInAStateCheckTheLocksOfEachExecutionsRows", "the test writes the Oracle layer's row-lock table L<n>"},
    {"ClVeditLayer.AShapeChangedInAStateIsANewFeatureOfItsVersion", "the test counts the Oracle layer's feature table F<n> (a DB2 layer keeps its shapes in the table)"},
    // XML columns.
    {"ClXml.AColumnGetsAndLosesAnIndex", "ZE_xmlcolumn_alter answers -1013 when the column gets an index: its documents indexed through the XML stream road (dbxml_io_stream)"},
    {"ClXml.AColumnsIndexTagsAreAltered", "ZE_stream_set_xml answers -114 (the XML update road)"},
    {"ClXml.AnAlteredIndexKeepsTheRowsOfTheTagsThatStay", "ZE_stream_set_xml answers -114 (the XML update road)"},
    {"ClXml.RowsWithDocumentsAreInsertedAndQueriedBack", "ZE_stream_set_xml answers -114: XML values in insert and update streams (the XML update road)"},
    {"ClXml.AJoinDescribesItsXmlColumnAsXmlAndReadsTheDocuments", "ZE_stream_set_xml answers -114: XML values in insert and update streams (the XML update road)"},
    {"ClXml.RowsWithDocumentsAreUpdatedAndDeleted", "ZE_stream_set_xml answers -114: XML values in insert and update streams (the XML update road)"},
    {"ClXml.QueriesWithXpathConstraintsReturnTheSelectedRows", "ZE_stream_set_xml answers -114: XML values in insert and update streams (the XML update road)"},
    // Locators.
    {"ClLocator.AnotherUsersLocatorIsReadButNotChanged", "its second user is made through the Oracle stand-in's system privileges (a second user's connection to the DB2 instance answers -51)"},
    {"ClLocator.ATablesLocatorsAreLinkedListedAndUnlinked", "ZE_table_add_locatorW answers -1013 (DB_registered_table_add_locator, registered-table maintenance)"},
    {"ClMetadata.AnotherUserReadsButDoesNotWrite", "the test grants through the Oracle stand-in's system privileges"},
    // Archives.
    {"ClArchive.HistoryFollowsTheArchivedStatesWithTheirDateSpans", "ZE_archive_create answers -220 on DB2: the registration of the history table (registration_create through DB_registration_verify_table and the registry insert, as ZE_registration_create)"},
    {"ClArchive.AnArchiveIsReadOncePerConnection", "ZE_archive_create answers -220 on DB2: the registration of the history table (registration_create through DB_registration_verify_table and the registry insert, as ZE_registration_create)"},
    {"ClArchive.ArchivingNeedsTheRightsToWriteTheHistory", "the test grants through the Oracle stand-in's system privileges"},
    {"ClArchive.CreationIsRefusedBeforeAnythingIsMade", "ZE_archive_create answers -220 on DB2: the registration of the history table (registration_create through DB_registration_verify_table and the registry insert, as ZE_registration_create)"},
    {"ClArchive.AFailedCreationLeavesNoHistoryTableBehind", "ZE_archive_create answers -220 on DB2: the registration of the history table (registration_create through DB_registration_verify_table and the registry insert, as ZE_registration_create)"},
    {"ClArchive.PredefinedSummariesCountTheEditsOfALineageSpan", "ZE_stream_query_using_predefinedW answers -12 (archive history)"},
    {"ClArchive.PredefinedHistorySpanGivesTheDatesOfTheRowsChangedInIt", "ZE_archive_create answers -220 on DB2: the registration of the history table (registration_create through DB_registration_verify_table and the registry insert, as ZE_registration_create)"},
    {"ClArchiveLayer.TheHistoryLayerHoldsTheVersionsShapesInTheirDateSpans", "ZE_archive_create answers -220 on DB2: the registration of the history table (registration_create through DB_registration_verify_table and the registry insert, as ZE_registration_create)"},
    {"ClArchiveLayer.AHistoryLayerThatCannotBeMadeTakesTheHistoryTableAway", "ZE_archive_create answers -220 on DB2: the registration of the history table (registration_create through DB_registration_verify_table and the registry insert, as ZE_registration_create)"},
    {"ClArchiveLayer.AFailureAfterTheHistoryLayerIsMadeTakesTheLayerAway", "ZE_archive_create answers -220 on DB2: the registration of the history table (registration_create through DB_registration_verify_table and the registry insert, as ZE_registration_create)"},
    {"ClArchiveLayer.SummariesOfAFilteredStreamCoverTheRowsTheFilterSelects", "the DB2 stream close forgets the stream's spatial filters (DB_stream_close), so the summaries cover every row of the state; the filters' search again needs DB_stream_reset_search_envelope"},
    // Rasters.
    {"ClGeoRaster.AGeoTiffIsStoredAsARasterObjectAndReadBackTileByTile", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClRaster.AColumnIsMadeDescribedListedGrantedAlteredAndDeleted", "its second user is made through the Oracle stand-in's system privileges (a second user's connection to the DB2 instance answers -51)"},
    {"ClRaster.AViewOfTheRasterColumnCarriesARasterColumnOverItsBase", "views over a raster column on DB2 (DB_rastercolumn_create_views)"},
    {"ClRaster.AnArchivingTablesHistoryFollowsItsColumn", "ZE_archive_create answers -220 on DB2: the registration of the history table (registration_create through DB_registration_verify_table and the registry insert, as ZE_registration_create)"},
    // Found when the layer checks, row locks in a state, XML encodings and
    // raster ids of the Oracle road reached the DB2 build together.
    {"ClLayer.IndexRequestsBecomeTheIndexTheLayerKeeps", "the grid the server makes of an R-tree request gives the DB2 layer no spatial index: ZE_layer_get_info reads grid -1 back (DB_layer_enable_attr_indices is not reached on layer creation)"},
    {"ClVedit.RowLocksAreTakenInAStateOnTheRowsItSees", "the test writes the Oracle layer's row-lock table L<n>; ZE_registration_alter of a row-locking table answers -220 (DB_registration_alter)"},
    {"ClVedit.EveryStateOperationLeavesExactlyTheDocumentsSomeRowRefersTo", "ZE_stream_set_rowW of an XML column in a state answers -1013 (versioned edits of XML columns)"},
    {"ClXml.DocumentsReadBackInTheEncodingTheyDeclare", "ZE_stream_set_xml answers -114 (the XML update road); the failed insert stream then holds its open transaction with the table, and the test table delete of another connection waits for it"},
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
