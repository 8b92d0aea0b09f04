/*
 * Wraps a query fragment in a minimal request, parses it and hands back the query element;
 * readNode and filterElements both build on that step. SetUp has to run first, because it creates
 * the parser and the recorder. The recorder is reached through the process-wide
 * g_pOruErrorHandler, so logged sees keys reported during parsing as well as those reported while
 * a node reads its element. The free functions reduce a geometry to a point count or an extent
 * that a test can compare, and they accept null.
 */
#pragma once

// Shared pieces of the query and spatial-filter node tests: the real request
// parser around a GET_FEATURES request whose query is under test, a recorder
// of the catalogue messages, and small readers of data-object geometries.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "COruObjectList.h"
#include "COruString.h"
#include "COruUString.h"
#include "IOruCurve.h"
#include "IOruEnvelope.h"
#include "IOruErrorHandler.h"
#include "IOruGeometry.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "IVxlBuffer.h"
#include "IVxlDocument.h"
#include "IVxlGetFeatures.h"
#include "IVxlParser.h"
#include "IVxlQuery.h"
#include "OruObjectImpl.h"
#include "OruTestText.h"
#include "VxlIds.h"

namespace vxlq {

// Keys of the catalogue messages reported while installed.
class KeyRecorder : public TOruObject<IOruErrorHandler>, public COruAllocated {
  public:
    // Plain text carries no bundle or key, so there is nothing to record.
    void printMsg(int, const COruUString&) override {}
    void printMsg(int, const char* bundle, const char* key, Formattable*, Formattable*,
                  Formattable*) override {
        // Stored as bundle, slash, key, which is the form logged compares against. Both pointers
        // must be non-null, since a std::string cannot be built from null.
        keys.push_back(std::string(bundle) + "/" + key);
    }
    // Messages sent this way, or through sendWarning, leave no entry, so logged answers false for
    // them.
    void sendMsg(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    void sendWarning(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    int getMsg(COruUString&, const char*, const char*, Formattable*, Formattable*,
               Formattable*) override {
        return 0;
    }
    std::vector<std::string> keys;
};

// Xerces started, a real request parser and a message recorder installed as
// the process error handler.
class VxlQueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before the parser is created; TearDown makes the matching Terminate call.
        xercesc::XMLPlatformUtils::Initialize();
        parser.reset(createVxlParser());
        COruUString en("en"), us("US"), variant("");
        parser->setLocale(en, us, variant);
        recorder.reset(new KeyRecorder());
        // Kept so that TearDown can put back whatever handler was installed before this test.
        m_previous = g_pOruErrorHandler;
        g_pOruErrorHandler = recorder.get();
    }
    void TearDown() override {
        // The global is switched back before the recorder is released, so it does not point at a
        // released object in between.
        g_pOruErrorHandler = m_previous;
        recorder.reset();
        parser.reset(); // before Xerces-C ends
        xercesc::XMLPlatformUtils::Terminate();
    }

    // The query element of a GET_FEATURES request holding `queryXml`, or
    // null with a test failure.
    TOruRef<IVxlQuery> parseQuery(const std::string& queryXml) {
        const std::string text = "<VELXML version='1.1'><REQUEST><GET_FEATURES><LAYER id='3'/>" +
                                 queryXml + "</GET_FEATURES></REQUEST></VELXML>";
        COruString bytes(text.c_str());
        const int status = parser->parse(bytes);
        // A non-fatal check: after a bad status the function carries on, and the null checks below
        // decide what is returned.
        EXPECT_EQ(status, 1) << queryXml << "\n" << utf8(*parser->getErrorMsg());
        TOruRef<IVxlDocument> document(parser->getDocument());
        if (!document) {
            ADD_FAILURE() << "no document for " << queryXml;
            return {};
        }
        TOruRef<IVxlGetFeatures> request =
            oruQuery<IVxlGetFeatures>(document.get(), VXL_IID_GETFEATURES);
        // From here on only the request is used, and further down only the query, so callers need
        // not hold the document.
        document.reset();
        if (!request) {
            ADD_FAILURE() << "no GET_FEATURES for " << queryXml;
            return {};
        }
        TOruRef<IVxlQuery> query(request->getQuery());
        request.reset();
        EXPECT_NE(query.get(), nullptr) << queryXml;
        return query;
    }

    // Reads a new node of type T (made with `mapUnits`) from `queryXml`;
    // `ok` is what read answered.
    template <class T>
    TOruRef<T> readNode(const std::string& queryXml, bool* ok = nullptr, int mapUnits = 1) {
        // The node is returned even when the read fails, so the result alone does not show
        // success.
        TOruRef<T> node(new T(mapUnits));
        TOruRef<IVxlQuery> element = parseQuery(queryXml);
        const bool result = element.get() && node->read(element.get());
        // Passing ok lets a test expect a rejected query: a false read is then reported to the
        // caller instead of failing the test. Failures recorded inside parseQuery still count.
        if (ok)
            *ok = result;
        else
            EXPECT_TRUE(result) << queryXml;
        return node;
    }

    // The filter elements of a parsed SPATIALQUERY.
    std::vector<TOruRef<IVxlObject>> filterElements(const std::string& queryXml) {
        std::vector<TOruRef<IVxlObject>> out;
        TOruRef<IVxlQuery> query = parseQuery(queryXml);
        if (!query)
            return out;
        TOruRef<COruObjectList> list(query->getFilters());
        // getNext answers the object at pos and moves pos on; the loop ends when pos becomes null.
        for (COruPosition* pos = list->getHeadPosition(); pos;) {
            TOruRef<IOruObject> o(list->getNext(pos));
            // An object that does not answer the filter interface leaves a null entry, so
            // positions in the result match positions in the list.
            out.push_back(oruQuery<IVxlObject>(o.get(), VXL_IID_SPATIALFILTER));
        }
        return out;
    }

    // Matches the whole key, and only in the kellvxl bundle. Keys pile up over the whole test, so
    // a hit may stem from an earlier parse in the same test.
    bool logged(const std::string& key) const {
        for (const std::string& k : recorder->keys)
            if (k == "kellvxl/" + key)
                return true;
        return false;
    }

    TOruRef<IVxlParser> parser;
    TOruRef<KeyRecorder> recorder;

  private:
    IOruErrorHandler* m_previous = nullptr;
};

// A null curve and a curve without a point collection both count as 0.
inline int curvePoints(IOruCurve* curve) {
    if (!curve)
        return 0;
    TOruRef<IOruPointCollection> points(curve->getPoints());
    const int n = points.get() ? points->getCount() : 0;
    return n;
}

// Number of points of a multipoint, polyline or polygon (every path or ring).
inline int pointCount(IOruGeometry* geometry) {
    // Stays 0 for a geometry that is none of the three types tried below. Paths and rings are
    // summed: a polygon whose rings hold 5 and 4 points gives 9.
    int n = 0;
    if (!geometry)
        return 0;
    if (TOruRef<IOruPolyline> line = oruQuery<IOruPolyline>(geometry, ORU_IID_POLYLINE)) {
        TOruRef<IOruPathCollection> paths(line->getPaths());
        for (int i = 0; paths && i < paths->getCount(); ++i) {
            TOruRef<IOruPath> path(paths->get(i));
            n += curvePoints(path.get());
        }
    } else if (TOruRef<IOruPolygon> area = oruQuery<IOruPolygon>(geometry, ORU_IID_POLYGON)) {
        TOruRef<IOruRingCollection> rings(area->getRings());
        for (int i = 0; rings && i < rings->getCount(); ++i) {
            TOruRef<IOruRing> ring(rings->get(i));
            n += curvePoints(ring.get());
        }
    } else if (TOruRef<IOruMultiPoint> points =
                   oruQuery<IOruMultiPoint>(geometry, ORU_IID_MULTIPOINT)) {
        TOruRef<IOruPointCollection> pc(points->getPoints());
        n = pc ? pc->getCount() : 0;
    }
    return n;
}

// valid tells a real envelope at the origin from no envelope at all, since the coordinates are 0
// in both cases.
struct Extent {
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    bool valid = false;
};

inline Extent extentOf(IOruGeometry* geometry) {
    Extent e;
    TOruRef<IOruEnvelope> env(geometry ? geometry->getEnvelope() : nullptr);
    if (env) {
        e.minx = env->getMinX();
        e.miny = env->getMinY();
        // The envelope is read as a corner plus a size: a minimum of -10 and a width of 20 give a
        // maximum of 10.
        e.maxx = e.minx + env->getWidth();
        e.maxy = e.miny + env->getHeight();
        e.valid = true;
    }
    return e;
}

} // namespace vxlq
