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
    {"ClGeoRaster.AGeoTiffIsStoredAsARasterObjectAndReadBackTileByTile", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.TwoGeoTiffTilesMergeIntoOneRasterObject", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.MosaicsOffTheBlockGridAndInDeleteModeReadBackPixelForPixel", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.BlocksCompressedPast64KiBReadBackPixelForPixel", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.RastersOfAMultiversionedTableReadBackInTheirStates", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.ATableWithRastersBecomesMultiversioned", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.BlocksOfRastersNoStateHoldsLeaveTheRasterDataTable", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.LargeBlocksNeedARasterBufferThatHoldsABlock", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.AMosaicInAChildStateEditsTheStatesOwnCopyOfTheRaster", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.EditsOfABaseRowsRasterLeaveTheStatesThatShareItTheirOwn", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.BaseDeletesByTheShapesAttributesLeaveTheStatesTheirRasters", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.ReplacingUpdatesByTheShapesAttributesWriteTheirRowsRasters", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.ReplacingUpdatesOfSeveralRowsGiveEachRowItsOwnRaster", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.MosaicsByTheShapesAttributesMergeIntoTheRowTheySelect", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.PyramidUpdatesByTheShapesAttributesBuildAndRemoveTheRowsPyramid", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.ACubicPyramidReadsBackAsGdalsCubicOverviews", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.PyramidsOfWideCompressedAndInterleavedCellsReadBackAsGdalsOverviews", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.EveryResamplingOfThePyramidCallBuildsGdalsOverviewsOfItsCounterpart", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.ABlockLongerThanItsReadRoomIsRefusedNotCut", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    {"ClGeoRaster.RastersDescribedFromTheCacheGiveTheDatabasesColumnsAndCells", "the DBMS's raster type (GeoRaster storage) is the Oracle layer's; DB2 keeps rasters in the engine's tables only"},
    // Log files and keysets.
    // Locks.
    {"ClDeleteWhere.QueriesByTheRowsLockStateReadTheirRowsAgainAndAgain", "DB2 has no row locks: its server answers every row-lock command with -1008, as ClRowLock checks"},
    // States and versions, versioned reads and edits.
    // XML columns.
    // Locators.
    // Archives.
    // Rasters.
    // Found when the layer checks, row locks in a state, XML encodings and
    // raster ids of the Oracle road reached the DB2 build together.
    // Found when the remaining client suites joined the DB2 run.
    {"ClKeptQuery.BoxesAfterAColumnWasMadeAgainWithAnotherTypeDescribeItAfresh", "the DB2 layer drops no column (DB_table_drop_column answers -1008), and the test makes a column again by dropping it"},
    // Instances.
    {"ClProjectInstance.ServesTheOwnersInstanceAndATableRoundTrip", "a project instance (system tables in another owner's schema) is the Oracle layer's; DB2 keeps its system tables in the schema ZEL"},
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
