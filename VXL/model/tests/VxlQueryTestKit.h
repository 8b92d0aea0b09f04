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
    void printMsg(int, const COruUString&) override {}
    void printMsg(int, const char* bundle, const char* key, Formattable*, Formattable*,
                  Formattable*) override {
        keys.push_back(std::string(bundle) + "/" + key);
    }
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
        xercesc::XMLPlatformUtils::Initialize();
        parser = createVxlParser();
        COruUString en("en"), us("US"), variant("");
        parser->setLocale(en, us, variant);
        recorder = new KeyRecorder();
        m_previous = g_pOruErrorHandler;
        g_pOruErrorHandler = recorder;
    }
    void TearDown() override {
        g_pOruErrorHandler = m_previous;
        recorder->release();
        parser->release();
        xercesc::XMLPlatformUtils::Terminate();
    }

    // The query element of a GET_FEATURES request holding `queryXml`
    // (reference for the caller), or null with a test failure.
    IVxlQuery* parseQuery(const std::string& queryXml) {
        const std::string text = "<VELXML version='1.1'><REQUEST><GET_FEATURES><LAYER id='3'/>" +
                                 queryXml + "</GET_FEATURES></REQUEST></VELXML>";
        COruString bytes(text.c_str());
        const int status = parser->parse(bytes);
        EXPECT_EQ(status, 1) << queryXml << "\n" << utf8(*parser->getErrorMsg());
        IVxlDocument* document = parser->getDocument();
        if (!document) {
            ADD_FAILURE() << "no document for " << queryXml;
            return nullptr;
        }
        auto* request =
            static_cast<IVxlGetFeatures*>(document->queryInterface(VXL_IID_GETFEATURES));
        document->release();
        if (!request) {
            ADD_FAILURE() << "no GET_FEATURES for " << queryXml;
            return nullptr;
        }
        IVxlQuery* query = request->getQuery();
        request->release();
        EXPECT_NE(query, nullptr) << queryXml;
        return query;
    }

    // Reads a new node of type T (made with `mapUnits`) from `queryXml`;
    // `ok` is what read answered.
    template <class T>
    T* readNode(const std::string& queryXml, bool* ok = nullptr, int mapUnits = 1) {
        T* node = new T(mapUnits);
        IVxlQuery* element = parseQuery(queryXml);
        const bool result = element && node->read(element);
        if (ok)
            *ok = result;
        else
            EXPECT_TRUE(result) << queryXml;
        if (element)
            element->release();
        return node;
    }

    // The filter elements of a parsed SPATIALQUERY (reference each).
    std::vector<IVxlObject*> filterElements(const std::string& queryXml) {
        std::vector<IVxlObject*> out;
        IVxlQuery* query = parseQuery(queryXml);
        if (!query)
            return out;
        COruObjectList* list = query->getFilters();
        for (COruPosition* pos = list->getHeadPosition(); pos;) {
            IOruObject* o = list->getNext(pos);
            out.push_back(static_cast<IVxlObject*>(o->queryInterface(VXL_IID_SPATIALFILTER)));
            o->release();
        }
        list->release();
        query->release();
        return out;
    }

    bool logged(const std::string& key) const {
        for (const std::string& k : recorder->keys)
            if (k == "kellvxl/" + key)
                return true;
        return false;
    }

    IVxlParser* parser = nullptr;
    KeyRecorder* recorder = nullptr;

  private:
    IOruErrorHandler* m_previous = nullptr;
};

inline int curvePoints(IOruCurve* curve) {
    if (!curve)
        return 0;
    IOruPointCollection* points = curve->getPoints();
    const int n = points ? points->getCount() : 0;
    if (points)
        points->release();
    return n;
}

// Number of points of a multipoint, polyline or polygon (every path or ring).
inline int pointCount(IOruGeometry* geometry) {
    int n = 0;
    if (!geometry)
        return 0;
    if (auto* line = static_cast<IOruPolyline*>(geometry->queryInterface(ORU_IID_POLYLINE))) {
        IOruPathCollection* paths = line->getPaths();
        for (int i = 0; paths && i < paths->getCount(); ++i) {
            IOruPath* path = paths->get(i);
            n += curvePoints(path);
            if (path)
                path->release();
        }
        if (paths)
            paths->release();
        line->release();
    } else if (auto* area = static_cast<IOruPolygon*>(geometry->queryInterface(ORU_IID_POLYGON))) {
        IOruRingCollection* rings = area->getRings();
        for (int i = 0; rings && i < rings->getCount(); ++i) {
            IOruRing* ring = rings->get(i);
            n += curvePoints(ring);
            if (ring)
                ring->release();
        }
        if (rings)
            rings->release();
        area->release();
    } else if (auto* points =
                   static_cast<IOruMultiPoint*>(geometry->queryInterface(ORU_IID_MULTIPOINT))) {
        IOruPointCollection* pc = points->getPoints();
        n = pc ? pc->getCount() : 0;
        if (pc)
            pc->release();
        points->release();
    }
    return n;
}

struct Extent {
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    bool valid = false;
};

inline Extent extentOf(IOruGeometry* geometry) {
    Extent e;
    IOruEnvelope* env = geometry ? geometry->getEnvelope() : nullptr;
    if (env) {
        e.minx = env->getMinX();
        e.miny = env->getMinY();
        e.maxx = e.minx + env->getWidth();
        e.maxy = e.miny + env->getHeight();
        e.valid = true;
        env->release();
    }
    return e;
}

} // namespace vxlq
