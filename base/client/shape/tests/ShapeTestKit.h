// What the engine shape tests share: an open connection (so that the process
// counts as started), the fixture coordinate reference and shapes held by
// scope.
#pragma once

#include <gtest/gtest.h>

#include "ShapeFixtures.h"
#include "zelconn.h"
#include "zelcreate.h"
#include "zelshapeapi.h"

// An open (unconnected) connection.
struct ZelShapeConnection {
    ZE_CONNECTION c = nullptr;
    ZelShapeConnection() {
        ZE_ERRORW err = {};
        ZES_connection_make_checks(&c, &err.zel_error, &err.ext_error);
        ZE_connection_createW(nullptr, nullptr, nullptr, nullptr, nullptr, &err, &c);
    }
    ~ZelShapeConnection() {
        if (c != nullptr)
            ZE_connection_free(c);
    }
    ZelShapeConnection(const ZelShapeConnection&) = delete;
    ZelShapeConnection& operator=(const ZelShapeConnection&) = delete;
};

// The fixture coordinate reference.
struct ZsRef {
    SG_COORDREF ref = shpFixtureCoordref();
    ZsRef() = default;
    ~ZsRef() { SgCoordRefFree(ref); }
    ZsRef(const ZsRef&) = delete;
    ZsRef& operator=(const ZsRef&) = delete;
};

// An engine shape on a reference, freed at the end of its scope.
struct ZsShape {
    ZE_SHAPE s = nullptr;
    explicit ZsShape(SG_COORDREF ref) { EXPECT_EQ(ZE_shape_create(ref, &s), 0); }
    ~ZsShape() { ZE_shape_free(s); }
    ZsShape(const ZsShape&) = delete;
    ZsShape& operator=(const ZsShape&) = delete;
    operator ZE_SHAPE() const { return s; }
};
