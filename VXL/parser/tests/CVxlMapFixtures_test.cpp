// Whole map configurations: read, written, read again from the written
// text and written again. The second text must equal the first (nothing is
// lost or changed by a round trip), and the counts of what was read must
// match the configuration.
#include <gtest/gtest.h>

#include <string>

#include "COruObjectList.h"
#include "CVxlMap.h"
#include "IVxlLayer.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// Holds one of each part a map read asks for: properties with an envelope, a workspace and a
// layer, which gives the counts 1 and 1 in MinimalConfiguration. The raw string leaves the quotes
// unescaped, and its line breaks and indentation reach the parser as text between elements that
// the read has to pass over.
const char kMinimal[] = R"(<MAP>
  <PROPERTIES><ENVELOPE minx="-180" miny="-90" maxx="180" maxy="90" /></PROPERTIES>
  <WORKSPACES><SHAPEWORKSPACE name="shp" directory="/data/world" /></WORKSPACES>
  <LAYER type="featureclass" name="Countries" id="0">
    <DATASET name="countries" type="polygon" workspace="shp" />
    <SIMPLERENDERER><SIMPLEPOLYGONSYMBOL fillcolor="200,200,160" /></SIMPLERENDERER>
  </LAYER>
</MAP>)";

// The layers Cities, Rivers, Notes and Relief and the workspaces shp, db and img give the counts 4
// and 3 expected below, so adding or removing one means changing that call. Each dataset names a
// workspace defined here. The buffer's target layer, rivers, is defined after the layer that
// refers to it, so the reference is read before its target. Upper and lower case tags are mixed.
const char kRich[] = R"(<map dynamic="true">
  <properties>
    <ENVELOPE name="Extent_Limit" minx="-200" miny="-100" maxx="200" maxy="100" />
    <ENVELOPE name="Initial_Extent" minx="-180" miny="-90" maxx="180" maxy="90" />
    <FEATURECOORDSYS id="4326" />
    <BACKGROUND color="255,255,255" />
    <IMAGESIZE width="400" height="300" />
    <MAPUNITS units="DECIMAL_DEGREES" />
  </properties>
  <workspaces>
    <SHAPEWORKSPACE name="shp" directory="/data/world" />
    <ZELWORKSPACE name="db" server="localhost" instance="5151" />
    <IMAGEWORKSPACE name="img" directory="/data/img" />
  </workspaces>
  <LAYER type="featureclass" name="Cities &amp; towns" id="cities" visible="true" minscale="1:1000" maxscale="1:1000000">
    <DATASET name="CITIES" type="point" workspace="db" />
    <SPATIALQUERY where="POP &gt; 1000" subfields="NAME POP">
      <SPATIALFILTER relation="area_intersection">
        <ENVELOPE minx="0" miny="0" maxx="10" maxy="10" />
        <BUFFER distance="5"><TARGETLAYER id="rivers" /></BUFFER>
      </SPATIALFILTER>
    </SPATIALQUERY>
    <COORDSYS id="4326" />
    <DENSIFY tolerance="0.5" />
    <GROUPRENDERER>
      <VALUEMAPRENDERER lookupfield="POP">
        <RANGE lower="0" upper="10000"><SIMPLEMARKERSYMBOL type="circle" /></RANGE>
        <OTHER><SIMPLEMARKERSYMBOL type="square" /></OTHER>
      </VALUEMAPRENDERER>
      <SCALEDEPENDENTRENDERER lower="1:100" upper="1:50000">
        <SIMPLELABELRENDERER field="NAME"><TEXTSYMBOL fontsize="8" /></SIMPLELABELRENDERER>
      </SCALEDEPENDENTRENDERER>
    </GROUPRENDERER>
    <EXTENSION type="extract"><EXTRACTPARAMS clip="true"><OUTPUTFILE file="cities.shp"><OUTPUTFIELD name="NAME" alias="N" /></OUTPUTFILE></EXTRACTPARAMS></EXTENSION>
    <EXTENSION type="custom"><ANY thing="1">text</ANY></EXTENSION>
  </LAYER>
  <LAYER type="featureclass" name="Rivers" id="rivers">
    <DATASET name="rivers" type="line" workspace="shp"><PARTITION name="r1"><ENVELOPE minx="0" miny="0" maxx="1" maxy="1" /></PARTITION></DATASET>
    <VALUEMAPLABELRENDERER lookupfield="KIND" labelfield="NAME">
      <EXACT value="big"><TEXTSYMBOL fontsize="10" /></EXACT>
    </VALUEMAPLABELRENDERER>
  </LAYER>
  <LAYER type="acetate" name="Notes" id="notes">
    <OBJECT units="pixel"><POINT coords="10,20"><SIMPLEMARKERSYMBOL type="circle" /></POINT></OBJECT>
    <OBJECT units="database"><LINE coords="1,2,3,4"><SIMPLELINESYMBOL width="2" /></LINE></OBJECT>
    <OBJECT units="database"><POLYGON coords="0,0,1,0,1,1,0,0"><SIMPLEPOLYGONSYMBOL /></POLYGON></OBJECT>
    <OBJECT units="pixel"><TEXT coords="5,5" label="Hello"><TEXTMARKERSYMBOL fontsize="10" /></TEXT></OBJECT>
    <OBJECT units="pixel"><SCALEBAR coords="5,5" /></OBJECT>
  </LAYER>
  <LAYER type="image" name="Relief" id="relief">
    <DATASET name="relief.tif" type="image" workspace="img" />
    <IMAGEPROPERTIES transparency="0.5" />
    <RASTER_RENDERER><RASTER_EXACT value="3" /></RASTER_RENDERER>
  </LAYER>
</map>)";

// The second read takes the text just written, not the input, because the first pass may change
// layout, letter case and field names. What is tested is that the written form is stable: a field
// written as CITIES.NAME must not become CITIES.CITIES.NAME when it is read again. The ASSERT
// macros return from the enclosing function, so this helper has to return void.
void checkRoundTrip(const char* xml, int layers, int workspaces) {
    // Locals are destroyed in reverse order, so the scope declared first is still in force when
    // the map and the context go away.
    VxlXercesScope xerces;
    VxlTestContext c;
    std::string first, second;
    TOruRef<CVxlMap> map;
    // The optional last argument hands out the map that was read, so its lists can be counted; the
    // second call does without it.
    ASSERT_EQ(vxlReadWrite<CVxlMap>(c.ctx, xml, first, &map), VXL_SUCCESS);
    TOruRef<COruObjectList> l(map->getLayers());
    EXPECT_EQ(l->getCount(), layers);
    l.reset();
    TOruRef<COruObjectList> w(map->getWorkspaces());
    EXPECT_EQ(w->getCount(), workspaces);
    w.reset();
    // By now the lists and the map have been let go, so the test holds on to nothing of the first
    // map while the second is read.
    map.reset();
    // The streamed text shows what was written when it cannot be read back.
    ASSERT_EQ(vxlReadWrite<CVxlMap>(c.ctx, first, second), VXL_SUCCESS) << first;
    EXPECT_EQ(second, first);
}

TEST(CVxlMapFixtures, MinimalConfiguration) {
    checkRoundTrip(kMinimal, 1, 1);
}

TEST(CVxlMapFixtures, RichConfiguration) {
    checkRoundTrip(kRich, 4, 3);
}

// Looks for single pieces of text that the round trip cannot vouch for: a value lost or altered in
// the first pass would be missing from both texts, and they would still be equal.
TEST(CVxlMapFixtures, RichConfigurationDetails) {
    VxlXercesScope xerces;
    VxlTestContext c;
    std::string text;
    ASSERT_EQ(vxlReadWrite<CVxlMap>(c.ctx, kRich, text), VXL_SUCCESS);
    // The engine dataset's fields get its name; the partitioned and shapefile ones do not.
    EXPECT_NE(text.find("field=\"CITIES.NAME\""), std::string::npos) << text;
    // The qualified name reaches the output field inside the extract extension too: NAME becomes
    // CITIES.NAME, while its alias N stays as given.
    EXPECT_NE(text.find("name=\"CITIES.NAME\" alias=\"N\""), std::string::npos) << text;
    EXPECT_NE(text.find("lookupfield=\"KIND\""), std::string::npos) << text;
    EXPECT_NE(text.find("name=\"Cities &amp; towns\""), std::string::npos) << text;
    // The closing bracket is part of the search, so a self-closed tag would not match.
    EXPECT_NE(text.find("<RASTER_RENDERER>"), std::string::npos) << text;
    // The configuration does not give this attribute, so it must not turn up in the output as a
    // default.
    EXPECT_EQ(text.find("ignore_scale_for_query"), std::string::npos);
}

} // namespace
