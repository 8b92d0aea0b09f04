// Footprints of documents and folders: a folder's footprint covers those of
// its members, carried up the folder hierarchy when a document is put or
// placed in a folder; the envelope that marks a document without an extent.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MDPublishKit.h"
#include "MetadataServer.h"
#include "kellutil.h"

using namespace mdpublish;

namespace {

const SgShapeEnvelope kNoExtent = {-180.0, -90.0, -179.0, -89.0};

ZE_ENVELOPE toEngine(const SgShapeEnvelope& e) {
    return ZE_ENVELOPE{e.minx, e.miny, e.maxx, e.maxy};
}

// Within a hundredth of a degree of the marker: a folder without an extent.
bool nearlyNoExtent(const SgShapeEnvelope& e) {
    return std::fabs(e.minx - kNoExtent.minx) < 0.01 && std::fabs(e.miny - kNoExtent.miny) < 0.01 &&
           std::fabs(e.maxx - kNoExtent.maxx) < 0.01 && std::fabs(e.maxy - kNoExtent.maxy) < 0.01;
}

} // namespace

void setExtentEmpty(SgShapeEnvelope& env) {
    env = kNoExtent;
}

bool isExtentEmpty(const SgShapeEnvelope& env) {
    return env.minx == kNoExtent.minx && env.miny == kNoExtent.miny && env.maxx == kNoExtent.maxx &&
           env.maxy == kNoExtent.maxy;
}

bool MetadataServer::readFootprint(COruUString& doc, bool& found, bool nullIsEmpty) {
    found = false;
    _InstanceData* s = m_current;
    const std::string T = s->table(ORU_MD_SLOT_MAIN);
    mdsearch::ScopedQuery q;
    const std::string column = T + ".Footprint";
    const char* columns[] = {column.c_str()};
    const char* step = nullptr;
    int rc = prepareQuery(s->connection, q, T, 1, columns,
                          T + ".DocUUID = " + literal(doc, s->codePage), &step);
    if (rc != 0)
        return printError(rc, step, q.give());
    // A footprint that cannot be read is passed over.
    if (ZE_stream_execute(q.stream) != 0 || ZE_stream_fetch(q.stream) != 0)
        return true;
    rc = ZE_stream_get_shape(q.stream, 1, s->workShapes[0]);
    if (rc == kNullValue && !nullIsEmpty)
        return true;
    if (rc == kNullValue) {
        // A folder without a footprint (the root) has no extent yet.
        const ZE_ENVELOPE none = toEngine(kNoExtent);
        rc = ZE_shape_generate_rectangle(&none, s->workShapes[0]);
        if (rc != 0)
            return printError(rc, "ZE_shape_generate_rectangle", q.give());
    } else if (rc != 0) {
        return printError(rc, "ZE_stream_get_shape", q.give());
    }
    found = true;
    return true;
}

bool MetadataServer::ZEGetMetadataExtent(COruUString& doc, SgShapeEnvelope& env) {
    _InstanceData* s = m_current;
    mdsearch::ScopedQuery q;
    const char* columns[] = {"Footprint"};
    const char* step = nullptr;
    int rc = prepareQuery(s->connection, q, s->table(ORU_MD_SLOT_MAIN), 1, columns,
                          "DocUUID = " + literal(doc, s->codePage), &step);
    if (rc != 0)
        return printError(rc, step, q.give());
    if ((rc = ZE_stream_execute(q.stream)) != 0)
        return printError(rc, "ZE_stream_execute", q.give());
    while ((rc = ZE_stream_fetch(q.stream)) == 0) {
        rc = ZE_stream_get_shape(q.stream, 1, s->workShapes[0]);
        if (rc == kNullValue || (rc == 0 && ZE_shape_is_nil(s->workShapes[0]))) {
            setExtentEmpty(env);
            continue;
        }
        if (rc != 0)
            return printError(rc, "ZE_stream_get_shape", q.give());
        ZE_ENVELOPE e;
        if ((rc = ZE_shape_get_extent(s->workShapes[0], 0, &e)) != 0)
            return printError(rc, "ZE_shape_get_extent", q.give());
        env = {e.minx, e.miny, e.maxx, e.maxy};
    }
    if (rc != ZE_FINISHED)
        return printError(rc, "ZE_stream_fetch", q.give());
    return true;
}

bool MetadataServer::ZEPutMetadataExtent(COruUString& doc, const SgShapeEnvelope& env) {
    _InstanceData* s = m_current;
    const ZE_ENVELOPE rectangle = toEngine(env);
    int rc = ZE_shape_generate_rectangle(&rectangle, s->workShapes[0]);
    if (rc != 0)
        return printError(rc, "ZE_shape_generate_rectangle", nullptr);
    return writeFootprint(doc, s->workShapes[0]);
}

bool MetadataServer::writeFootprint(const COruUString& doc, ZE_SHAPE shape) {
    _InstanceData* s = m_current;
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(s->connection, &stream);
    if (rc != 0)
        return printError(rc, "ZE_stream_create", nullptr);
    const std::string where = "DocUUID = " + literal(doc, s->codePage);
    const char* columns[] = {"Footprint"};
    rc = ZE_stream_update_table(stream, s->table(ORU_MD_SLOT_MAIN), 1, columns, where.c_str());
    if (rc != 0)
        return printError(rc, "ZE_stream_update_table", stream);
    if ((rc = ZE_stream_set_shape(stream, 1, shape)) != 0)
        return printError(rc, "ZE_stream_set_shape", stream);
    return finishUpdate(stream, true);
}

bool MetadataServer::ZEUpdateMetadataExtent(COruUString& doc, double minx, double miny, double maxx,
                                            double maxy) {
    std::vector<std::string> path;
    return updateExtent(doc, SgShapeEnvelope{minx, miny, maxx, maxy}, path);
}

bool MetadataServer::updateExtent(COruUString& doc, const SgShapeEnvelope& extent,
                                  std::vector<std::string>& path) {
    _InstanceData* s = m_current;
    // The folders that hold the document directly.
    std::vector<COruUString> folders;
    {
        mdsearch::ScopedQuery q;
        const char* columns[] = {"FromDocUUID"};
        const char* step = nullptr;
        int rc = prepareQuery(s->connection, q, s->table(ORU_MD_SLOT_RELATIONSHIPS), 1, columns,
                              "ToDocUUID = " + literal(doc, s->codePage) + " AND Relationship = 1",
                              &step);
        if (rc != 0)
            return printError(rc, step, q.give());
        if (ZE_stream_execute(q.stream) != 0)
            return true;
        while ((rc = ZE_stream_fetch(q.stream)) == 0) {
            COruUString folder;
            if ((rc = mdsearch::readUuid(q.stream, 1, s->codePage, folder)) != 0)
                return printError(rc, "ZE_stream_get_uuid", q.give());
            folders.push_back(folder);
        }
        if (rc != ZE_FINISHED)
            return printError(rc, "ZE_stream_fetch", q.give());
    }
    path.push_back(doc.toUTF8());
    for (COruUString& folder : folders) {
        // A folder already on this chain of links (a cycle) is not merged
        // again.
        if (std::find(path.begin(), path.end(), folder.toUTF8()) != path.end())
            continue;
        bool found = false;
        if (!readFootprint(folder, found, true))
            return false;
        if (!found)
            continue;
        ZE_ENVELOPE e;
        int rc = ZE_shape_get_extent(s->workShapes[0], 0, &e);
        if (rc != 0)
            return printError(rc, "ZE_shape_get_extent", nullptr);
        const ZE_ENVELOPE rectangle = toEngine(extent);
        if ((rc = ZE_shape_generate_rectangle(&rectangle, s->workShapes[1])) != 0)
            return printError(rc, "ZE_shape_generate_rectangle", nullptr);
        const bool empty = ZE_shape_is_nil(s->workShapes[0]) ||
                           nearlyNoExtent(SgShapeEnvelope{e.minx, e.miny, e.maxx, e.maxy});
        if (empty) {
            if ((rc = ZE_shape_duplicate(s->workShapes[1], s->workShapes[2])) != 0)
                return printError(rc, "ZE_shape_duplicate", nullptr);
        } else if ((rc = ZE_shape_union(s->workShapes[0], s->workShapes[1], s->workShapes[2])) !=
                   0) {
            return printError(rc, "ZE_shape_union", nullptr);
        }
        if (!writeFootprint(folder, s->workShapes[2]))
            return false;
        if ((rc = ZE_shape_get_extent(s->workShapes[2], 0, &e)) != 0)
            return printError(rc, "ZE_shape_get_extent", nullptr);
        // A failure further up does not undo this folder's footprint.
        updateExtent(folder, SgShapeEnvelope{e.minx, e.miny, e.maxx, e.maxy}, path);
    }
    path.pop_back();
    return true;
}

bool MetadataServer::ZEUpdateMetadataExtentAddChild(COruUString& doc) {
    bool found = false;
    if (!readFootprint(doc, found, false))
        return false;
    // A document without a footprint carries nothing up.
    if (!found || ZE_shape_is_nil(m_current->workShapes[0]))
        return true;
    ZE_ENVELOPE e = {0, 0, 0, 0};
    const int rc = ZE_shape_get_extent(m_current->workShapes[0], 0, &e);
    if (rc != 0)
        return printError(rc, "ZE_shape_get_extent", nullptr);
    if (!ZEUpdateMetadataExtent(doc, e.minx, e.miny, e.maxx, e.maxy)) {
        printMsg(ORU_LEVEL_ERROR, COruUString(u"InsertMetadata: ZEUpdateMetadataExtent FAILED!"));
        return false;
    }
    return true;
}

bool MetadataServer::ZEUpdateMetadataFolderExtent(COruUString&, COruUString&) {
    return true;
}
