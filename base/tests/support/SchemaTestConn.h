// An open, unconnected engine connection for the record calls that ask that
// some connection be open in the process.
#pragma once

#include "zelconn.h"
#include "zelcreate.h"

struct SchemaTestConn {
    ZE_CONNECTION c = nullptr;
    SchemaTestConn() {
        ZE_ERRORW err = {};
        ZES_connection_make_checks(&c, &err.zel_error, &err.ext_error);
        ZE_connection_createW(nullptr, nullptr, nullptr, nullptr, nullptr, &err, &c);
    }
    ~SchemaTestConn() {
        if (c != nullptr)
            ZE_connection_free(c);
    }
    SchemaTestConn(const SchemaTestConn&) = delete;
    SchemaTestConn& operator=(const SchemaTestConn&) = delete;
};
