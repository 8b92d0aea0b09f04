/*
 * Checks how a coordinate system is set by code, by text or by engine handle, what it then reports
 * about itself, and how it projects points in place. Most systems come from the shared helpers,
 * which return an object even when setting it failed, so the tests look at isNull or the error
 * code. Live systems are counted in a list common to the whole process, and tests of that list
 * compare with a count taken at their start. Trace text is read through a capturing handler, which
 * has to be installed before the call that writes the text.
 */
#include "COruCoordSys.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CsysTestSupport.h"
#include "coordsysfactory.h"
#include "projeng.h"

using namespace csystest;

namespace {

// A printf format, not finished text: the two %s at the end take the unit's name and its length in
// metres. The system's name stays the same whatever unit is filled in.
const char kWebMercatorKm[] =
    "PROJCS[\"Web_Mercator_Km\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
    "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Mercator\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
    "PARAMETER[\"Central_Meridian\",0.0],PARAMETER[\"Standard_Parallel_1\",0.0],UNIT[\"%s\",%s]]";

// The factor is passed as text so that it reaches the WKT digit by digit: "Foot" and "0.3048" end
// up as UNIT["Foot",0.3048]. The filled-in template is a few hundred characters long and fits the
// buffer.
std::string mercatorIn(const char* unit, const char* factor) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, kWebMercatorKm, unit, factor);
    return buf;
}

} // namespace

TEST(COruCoordSysTest, NewObjectIsNullAndNullsAreEqual) {
    TOruRef<COruCoordSys> a(new COruCoordSys);
    TOruRef<COruCoordSys> b(new COruCoordSys);
    EXPECT_TRUE(a->isNull());
    EXPECT_EQ(a->getID(), -1);
    // Code 0 is a valid request for the null system and returns 1, unlike a negative code, which
    // is refused with an error.
    EXPECT_EQ(a->setCoordSysID(0), 1);
    EXPECT_TRUE(a->isNull());
    EXPECT_EQ(a->isEqual(b.get()), 1);
    TOruRef<COruCoordSys> w(makeCs(4326));
    // A null system equals another null system but no real one, and the answer must be the same
    // from both sides.
    EXPECT_EQ(a->isEqual(w.get()), 0);
    EXPECT_EQ(w->isEqual(a.get()), 0);
    EXPECT_EQ(a->getMapUnits(), 0);
}

// Loading the library makes its empty system the default of the data
// objects' queries, which do not link it.
TEST(COruCoordSysTest, LoadingTheLibraryInstallsTheDefaultSystem) {
    ASSERT_NE(getOruCoordSysFactory(), nullptr);
    TOruRef<IOruCoordSys> cs(createDefaultCoordSys());
    ASSERT_NE(cs.get(), nullptr);
    EXPECT_NE(dynamic_cast<COruCoordSys*>(cs.get()), nullptr);
    EXPECT_TRUE(cs->isNull());
}

// Equal Earth has no name in the usual dialect of WKT1: its systems get the
// text form of the other dialect, which reads back as the same system.
TEST(COruCoordSysTest, EqualEarthSystemsHaveATextForm) {
    for (int code : {8857, 8859, 54035}) {
        SCOPED_TRACE(code);
        CaptureHandler capture;
        TOruRef<COruCoordSys> cs(makeCs(code));
        ASSERT_NE(cs.get(), nullptr);
        COruString text;
        cs->getCoordSysString(text);
        ASSERT_GT(text.length(), 0);
        EXPECT_NE(std::string(static_cast<const char*>(text)).find("Equal_Earth"),
                  std::string::npos);
        // No captured line means that the "has no text form" message, which the next test
        // provokes, was not written here.
        EXPECT_TRUE(capture.lines.empty());
        TOruRef<COruCoordSys> back(new COruCoordSys);
        ASSERT_EQ(back->setCoordSysString(text), 1);
        EXPECT_EQ(back->getID(), code);
        // Both points start out the same, so equal results show that the system read back has the
        // same parameters and not just the same code.
        COruPt a(10, 45), b(10, 45);
        EXPECT_EQ(cs->geogToProj(a), 1);
        EXPECT_EQ(back->geogToProj(b), 1);
        EXPECT_NEAR(a.x, b.x, 1e-6);
        EXPECT_NEAR(a.y, b.y, 1e-6);
    }
}

// A system whose text form does not fit is known by its code only, and
// says so.
TEST(COruCoordSysTest, SystemWithoutTextFormIsReported) {
    std::string name(1100, 'x');
    std::string wkt = mercatorIn("Meter", "1.0");
    // The 15 characters of "Web_Mercator_Km" give way to 1100, after the formatting, so the buffer
    // in mercatorIn does not limit the name.
    wkt.replace(wkt.find("Web_Mercator_Km"), 15, name);
    CaptureHandler capture;
    TOruRef<COruCoordSys> cs(makeCsText(wkt.c_str()));
    ASSERT_NE(cs.get(), nullptr);
    EXPECT_FALSE(cs->isNull());
    EXPECT_EQ(cs->coordSysString().length(), 0);
    EXPECT_TRUE(capture.contains("has no text form"));
}

TEST(COruCoordSysTest, QueryInterfaceAnswersCoordSysAndObject) {
    TOruRef<COruCoordSys> cs(new COruCoordSys);
    TOruRef<IOruObject> o(cs->queryInterface(ORU_IID_COORDSYS));
    // The cast goes through IOruCoordSys to compare with the IOruObject base that belongs to the
    // interface asked for.
    ASSERT_EQ(o.get(), static_cast<IOruObject*>(static_cast<IOruCoordSys*>(cs.get())));
    // One reference belongs to cs and one was added by the query for o; the failed query further
    // down adds none.
    EXPECT_EQ(cs->getRefCount(), 2);
    o.reset();
    EXPECT_EQ(cs->queryInterface(ORU_IID_POLYGON), nullptr);
    EXPECT_EQ(cs->clone(), nullptr);
}

TEST(COruCoordSysTest, Wgs84ByCode) {
    TOruRef<COruCoordSys> cs(makeCs(4326));
    EXPECT_TRUE(cs->isWgs84());
    EXPECT_TRUE(cs->isGeographic());
    EXPECT_TRUE(cs->isWorld());
    // A geographic system has no projection, which is reported as 0.
    EXPECT_EQ(cs->getProjectionID(), 0);
    EXPECT_EQ(cs->coordSysID(), 4326);
    EXPECT_GT(cs->coordSysName().length(), 0);
}

TEST(COruCoordSysTest, ProjectedSystemFields) {
    TOruRef<COruCoordSys> cs(makeCs(32633));
    EXPECT_FALSE(cs->isWgs84());
    EXPECT_FALSE(cs->isGeographic());
    EXPECT_EQ(cs->getProjectionID(), PE_PRJ_TRANSVERSE_MERCATOR);
    COruPt cm, ne;
    cs->getCenterCM(cm);
    cs->getCenterNE(ne);
    // The centre comes in two parts: cm holds the central meridian and latitude of origin in
    // degrees, ne the false easting and northing in metres. For UTM zone 33 the meridian is 33 * 6
    // - 183 = 15.
    EXPECT_DOUBLE_EQ(cm.x, 15.0);
    EXPECT_DOUBLE_EQ(cm.y, 0.0);
    EXPECT_DOUBLE_EQ(ne.x, 500000.0);
    EXPECT_DOUBLE_EQ(ne.y, 0.0);
    EXPECT_DOUBLE_EQ(cs->getCentralMeridian(), 15.0);
    EXPECT_NE(cs->getPCSInfo(), nullptr);
}

// One failing way to set a system. The text decides the path: when it is null, the id goes to
// setCoordSysID, otherwise the text goes to setCoordSysString and the id is ignored.
struct SetErrorCase {
    const char* name;
    int id;           // used when text is null
    const char* text; // set by text when not null
    int expectedError;
};

TEST(COruCoordSysTest, SetFailuresKeepTheirErrorCodes) {
    const SetErrorCase cases[] = {
        {"negative id", -5, nullptr, 1},
        {"unknown id", 999999, nullptr, 2},
        {"empty text", 0, "", 3},
        {"unreadable text", 0, "GEOGCS[nonsense", 4},
    };
    for (const SetErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case keeps the error code of one failure from being mistaken for
        // that of the next.
        TOruRef<COruCoordSys> cs(new COruCoordSys);
        int rc = c.text ? cs->setCoordSysString(COruString(c.text)) : cs->setCoordSysID(c.id);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(cs->getCoordSysError(), c.expectedError);
        EXPECT_TRUE(cs->isNull());
    }
    // A transformation handle is not a coordinate system.
    TOruRef<COruCoordSys> cs(new COruCoordSys);
    pe_object* gt = pe_factory_geogtran(1173);
    ASSERT_NE(gt, nullptr);
    EXPECT_EQ(cs->usePECoordSys(gt), 0);
    EXPECT_EQ(cs->getCoordSysError(), 5);
    // The refused handle still belongs to the caller, which therefore deletes it. After a
    // successful usePECoordSys the object owns the handle, and deleting it here as well would free
    // it twice.
    pe_geogtran_del(gt);
}

TEST(COruCoordSysTest, UsePECoordSysTakesTheHandle) {
    TOruRef<COruCoordSys> cs(new COruCoordSys);
    // The handle is created inside the call and not kept, because the object takes it over on
    // success.
    EXPECT_EQ(cs->usePECoordSys(pe_factory_projcs(3857)), 1);
    EXPECT_EQ(cs->getID(), 3857);
    EXPECT_FALSE(cs->isNull());
}

// The unit kind is 11 for all the linear units, while the map unit depends on the length. Both
// feet, 0.3048 and 0.3048006096012192, give 4; the yard gives the same 11 as the metre; the chain
// has no map unit and gives 0.
TEST(COruCoordSysTest, MapUnitsFollowTheLinearFactor) {
    struct UnitCase {
        const char* unit;
        const char* factor;
        int mapUnits;
    } const cases[] = {
        {"Meter", "1.0", 11},
        {"Foot", "0.3048", 4},
        {"Foot_US", "0.3048006096012192", 4},
        {"Kilometer", "1000.0", 12},
        {"Statute_Mile", "1609.344", 6},
        {"Yard", "0.9144", 11},
        {"Chain", "20.1168", 0},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.unit);
        TOruRef<COruCoordSys> cs(makeCsText(mercatorIn(c.unit, c.factor).c_str()));
        ASSERT_FALSE(cs->isNull());
        COruString name;
        double factor = 0;
        int kind = 0;
        EXPECT_EQ(cs->getUnits(name, factor, kind), 1);
        EXPECT_EQ(kind, 11);
        EXPECT_NEAR(factor, std::atof(c.factor), 1e-9);
        EXPECT_EQ(cs->getMapUnits(), c.mapUnits);
    }
    TOruRef<COruCoordSys> geo(makeCs(4326));
    COruString name;
    double factor = 0;
    int kind = 0;
    EXPECT_EQ(geo->getUnits(name, factor, kind), 1);
    EXPECT_EQ(kind, 1);
    // The factor of a geographic system is 1.0 and not the 0.01745 radians per degree that its WKT
    // carries.
    EXPECT_NEAR(factor, 1.0, 1e-12);
    EXPECT_EQ(geo->getMapUnits(), 1);
    geo.reset();
    TOruRef<COruCoordSys> feet(makeCs(2227)); // a state plane system in US feet
    EXPECT_EQ(feet->getMapUnits(), 4);
}

TEST(COruCoordSysTest, EqualityByCodeAndByText) {
    TOruRef<COruCoordSys> byCode(makeCs(32633));
    // The system goes out as text and comes back, and the code 32633 must be found again from the
    // text alone.
    TOruRef<COruCoordSys> byText(makeCsText(static_cast<const char*>(byCode->coordSysString())));
    ASSERT_FALSE(byText->isNull());
    EXPECT_EQ(byText->getID(), 32633);
    EXPECT_EQ(byCode->isEqual(byText.get()), 1);
    EXPECT_EQ(byText->isEqual(byCode.get()), 1);

    // The neighbouring zone has the same datum and projection and differs in its central meridian,
    // 21 instead of 15, which is enough to make the systems unequal.
    TOruRef<COruCoordSys> other(makeCs(32634));
    EXPECT_EQ(byCode->isEqual(other.get()), 0);
    TOruRef<COruCoordSys> geo(makeCs(4326));
    EXPECT_EQ(byCode->isEqual(geo.get()), 0);

    // The datum transformation counts for isEqual, not for isEqualCoordSys.
    TOruRef<COruCoordSys> nad27a(makeCs(4267));
    TOruRef<COruCoordSys> nad27b(makeCs(4267));
    EXPECT_EQ(nad27a->isEqual(nad27b.get()), 1);
    // With the transformation set on one side only, the two comparisons must disagree; once both
    // sides have 1173, isEqual holds again.
    ASSERT_EQ(nad27b->setDatumID(1173), 1);
    EXPECT_EQ(nad27a->isEqual(nad27b.get()), 0);
    EXPECT_EQ(nad27a->isEqualCoordSys(nad27b.get()), 1);
    ASSERT_EQ(nad27a->setDatumID(1173), 1);
    EXPECT_EQ(nad27a->isEqual(nad27b.get()), 1);
}

TEST(COruCoordSysTest, EqualSystemsShareHorizons) {
    CaptureHandler capture;
    setCoordSysTrace(COruUString("pecoordsys"));
    TOruRef<COruCoordSys> first(makeCs(2154));
    // The first system must still be alive at this point for the second to have something to copy
    // from.
    TOruRef<COruCoordSys> second(makeCs(2154));
    // Checked before any horizon is asked for: the copying takes place while the second system is
    // being set.
    EXPECT_TRUE(capture.contains("Copied"));
    TOruRef<IOruFeatureGeometry> h1(first->getGCSHorizon());
    TOruRef<IOruFeatureGeometry> h2(second->getGCSHorizon());
    ASSERT_NE(h1.get(), nullptr);
    ASSERT_NE(h2.get(), nullptr);
    EXPECT_NE(h1.get(), h2.get()); // a copy, not the same polygon
    Env e1 = envelopeOf(h1.get()), e2 = envelopeOf(h2.get());
    EXPECT_DOUBLE_EQ(e1.minX, e2.minX);
    EXPECT_DOUBLE_EQ(e1.maxX, e2.maxX);
    EXPECT_EQ(first->getHorizonKind(), second->getHorizonKind());
}

TEST(COruCoordSysTest, ObjectsLeaveTheListWhenReleased) {
    int before = COruCoordSys::listCount();
    // take() hands the reference over to the raw pointer, so the test can drop it by hand and look
    // at the list in between.
    COruCoordSys* cs = makeCs(3857).take();
    EXPECT_EQ(COruCoordSys::listCount(), before + 1);
    cs->addRef();
    cs->release();
    // The added reference and its release cancel out. The object leaves the list with the last
    // release, not with the first.
    EXPECT_EQ(COruCoordSys::listCount(), before + 1);
    cs->release();
    EXPECT_EQ(COruCoordSys::listCount(), before);
}

TEST(COruCoordSysTest, CopyConstructorCopiesSystemAndDatum) {
    TOruRef<COruCoordSys> src(makeCs(4267));
    ASSERT_EQ(src->setDatumID(1173), 1);
    TOruRef<COruCoordSys> copy(new COruCoordSys(src.get()));
    EXPECT_EQ(copy->getID(), 4267);
    int id = 0;
    copy->getDatumID(id);
    EXPECT_EQ(id, 1173);
    EXPECT_EQ(copy->isEqual(src.get()), 1);
    // The cast names the constructor that takes a pointer to a system; copying from a null pointer
    // gives a null system.
    TOruRef<COruCoordSys> nullCopy(new COruCoordSys(static_cast<const COruCoordSys*>(nullptr)));
    EXPECT_TRUE(nullCopy->isNull());
}

TEST(COruCoordSysTest, GeographicHorizonIsTheWorldShrunk) {
    TOruRef<COruCoordSys> cs(makeCs(4326));
    TOruRef<IOruFeatureGeometry> h(cs->getGCSHorizon());
    ASSERT_NE(h.get(), nullptr);
    std::vector<Pts> rings = partsOf(h.get());
    ASSERT_EQ(rings.size(), 1u);
    // The world rectangle drawn in by 0.0001 degrees on each side, 180 - 0.0001 = 179.9999. It
    // runs clockwise from the lower left corner, and the fifth point repeats the first to close
    // the ring.
    const Pts expected = {{-179.9999, -89.9999},
                          {-179.9999, 89.9999},
                          {179.9999, 89.9999},
                          {179.9999, -89.9999},
                          {-179.9999, -89.9999}};
    ASSERT_EQ(rings[0].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(rings[0][i].x, expected[i].x, 1e-9);
        EXPECT_NEAR(rings[0][i].y, expected[i].y, 1e-9);
    }
    TOruRef<IOruFeatureGeometry> pcs(cs->getPCSHorizon());
    EXPECT_EQ(pcs.get(), h.get()); // a geographic system uses one polygon for both
}

TEST(COruCoordSysTest, DataHomeRefusesOverlongPaths) {
    setPEDataHome("/tmp");
    EXPECT_STREQ(PE_getDataHome(), "/tmp");
    std::string longPath(2000, 'a');
    // A refused path leaves the earlier setting in place, so "/tmp" is still read back after it.
    setPEDataHome(longPath.c_str());
    EXPECT_STREQ(PE_getDataHome(), "/tmp");
    setPEDataHome("");
    EXPECT_STREQ(PE_getDataHome(), "/tmp");
    setPEObjEditHome(nullptr);
    EXPECT_STREQ(PE_getObjEditHome(), "");
}

TEST(COruCoordSysTest, TraceNamesTheSystem) {
    CaptureHandler capture;
    // The trace list is separated by commas. Spaces around a name and its letter case do not
    // matter, and a name that is not known does not stop the others from working.
    setCoordSysTrace(COruUString(" PECoordSys ,unknown"));
    TOruRef<COruCoordSys> cs(makeCs(32633));
    cs->dumpName("from");
    cs->dumpInfo("from");
    EXPECT_TRUE(capture.contains(" from 32633 (WGS 84 / UTM zone 33N)"));
    EXPECT_TRUE(capture.contains("--from coordsys (32633)--"));
    EXPECT_TRUE(capture.contains("PCSINFO:  32633 (43003)"));
    EXPECT_TRUE(capture.contains("CysNum 32633"));
}

TEST(COruCoordSysTest, OtherNamesOfTheOperations) {
    TOruRef<COruCoordSys> cs(new COruCoordSys);
    // The cast picks the overload that takes a pointer. A null pointer is refused with 0.
    EXPECT_EQ(cs->setCoordSysString(static_cast<const COruString*>(nullptr)), 0);
    EXPECT_EQ(cs->setCoordSysID(32633), 1);
    int id = 0;
    EXPECT_EQ(cs->getCoordSysID(&id), 1);
    EXPECT_EQ(id, 32633);
    EXPECT_EQ(cs->getUnits(), 11);
    EXPECT_EQ(cs->getProjectionCode(), PE_PRJ_TRANSVERSE_MERCATOR);
    COruPt c, f;
    cs->getCenter(c);
    cs->getFalseOrigin(f);
    EXPECT_DOUBLE_EQ(c.x, 15.0);
    EXPECT_DOUBLE_EQ(f.x, 500000.0);
    // A point on the central meridian at the equator lands exactly on the false origin, x =
    // 500000. project writes the result back into p, so unproject starts from there and must
    // return to 15.
    COruPt p(15, 0);
    EXPECT_EQ(cs->project(p), 1);
    EXPECT_NEAR(p.x, 500000.0, 1e-6);
    EXPECT_EQ(cs->unproject(p), 1);
    EXPECT_NEAR(p.x, 15.0, 1e-9);
    // A refused transformation is reported through getDatumError, separately from the error of the
    // system itself.
    EXPECT_EQ(cs->setDatumTransformID(-1), 0);
    EXPECT_EQ(cs->getDatumError(), 1);
    EXPECT_EQ(cs->isEqualIgnoringDatum(cs.get()), 1);
}

// Threads create, use and release systems at the same time, so entries join and leave the common
// list while others search it.
TEST(COruCoordSysTest, ThreadsShareTheList) {
    const int before = COruCoordSys::listCount();
    auto work = [](int code) {
        for (int i = 0; i < 10; ++i) {
            // a is held as a raw pointer and counted by hand: 1 after take, 2 after addRef, then
            // down to 0 with the two releases at the end of the round.
            COruCoordSys* a = makeCs(code).take();
            TOruRef<COruCoordSys> b(makeCs(code));
            COruPt p(10, 45);
            TOruRef<COruCoordSys> w(makeCs(4326));
            w->project(p, a);
            a->addRef();
            // The twin with the same code goes while a is still in use, so a must not depend on
            // it.
            b.reset();
            a->release();
            a->release();
        }
    };
    std::vector<std::thread> threads;
    // The code 3857 appears twice, so that two threads work on equal systems as well as on
    // different ones.
    for (int code : {3857, 32633, 3857, 2154})
        threads.emplace_back(work, code);
    for (std::thread& t : threads)
        t.join();
    // The count can be compared only after all threads have been joined; before that, their
    // systems may still be in the list.
    EXPECT_EQ(COruCoordSys::listCount(), before);
}

TEST(COruCoordSysTest, ReferencesOnManyThreadsBalance) {
    // Every drawing thread takes and drops references to the same systems;
    // twins made meanwhile find the shared one in the list.
    const int before = COruCoordSys::listCount();
    TOruRef<COruCoordSys> shared(makeCs(3857));
    ASSERT_NE(shared.get(), nullptr);
    // Taken before any thread starts, this is the count that must be back once they have all
    // finished.
    const int32_t count = shared->getRefCount();
    auto work = [&shared]() {
        for (int i = 0; i < 2000; ++i) {
            shared->addRef();
            // Every hundredth round makes a twin, 20 per thread and 160 in all, so that list
            // searches mix with the plain counting.
            if (i % 100 == 0) {
                TOruRef<COruCoordSys> twin(makeCs(3857));
                // The match is returned with a reference added for the caller. It may be the
                // shared system or a twin of another thread, and without the release below its
                // count would never come back down.
                COruCoordSys* found = twin ? twin->findMatchingCoordSys() : nullptr;
                if (found)
                    found->release();
            }
            shared->release();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    // A lost update in addRef or release would show here as a different count.
    EXPECT_EQ(shared->getRefCount(), count);
    shared.reset();
    EXPECT_EQ(COruCoordSys::listCount(), before);
}
