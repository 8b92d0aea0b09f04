// The publish record of the metadata support library and the two row
// writes over it: a new document row, and a row's thumbnail.

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ORUmd92.h"
#include "zelschema.h"

// Gathers one document's values between the setters and the row writers. Unset texts are empty and
// reach the table as NULL, while unset numbers are written as 0. The writers do not change the
// record, so it keeps its values after a call.
struct ORU_MetadataInfoRecord {
    std::string docUuid, collectionUuid, datasetName, onlink, server, service, serviceType;
    long owner = 0, updateDate = 0, numChildren = 0, numSiblings = 0, relevance = 0;
    long isPrivate = 0, folder = 0, referenceCount = 0;
    // Borrowed handles: freeing the record releases neither the shape nor the document.
    ZE_SHAPE footprint = nullptr;
    ZE_XMLDOCHANDLE xml = nullptr;
    // Tells ORUS_metadata_alter whether to write the bytes or NULL. ORU_metadata_publish does not
    // write the thumbnail at all.
    bool hasThumbnail = false;
    std::vector<unsigned char> thumbnail;
};

namespace {

// Reads one table name from the record, bounded by the slot's 160 bytes so that an unterminated
// name cannot run into the next slot.
std::string catalogueSlot(const char* catalogue, int index) {
    const char* name = catalogue + index * ORU_MD_SLOT_SIZE;
    return std::string(name, strnlen(name, ORU_MD_SLOT_SIZE));
}

// The member pointer picks the field, so the text setters share one null check and one error path.
// A null value is refused; an empty string is the way to clear a field.
int setText(ORU_METADATAINFO record, std::string ORU_MetadataInfoRecord::*field,
            const char* value) {
    if (!record || !value)
        return ZE_INVALID_POINTER;
    // The copy can throw when memory runs out, and the callers are C functions that answer with
    // codes, so the exception is turned into one here.
    try {
        record->*field = value;
    } catch (...) {
        return ZE_OUT_OF_CLMEM;
    }
    return 0;
}

// The number is copied at once, so the caller's variable need not outlive the call. A null pointer
// is an error and leaves the field as it was.
int setNumber(ORU_METADATAINFO record, long ORU_MetadataInfoRecord::*field, const long* value) {
    if (!record || !value)
        return ZE_INVALID_POINTER;
    record->*field = *value;
    return 0;
}

// A text column: an empty text is stored as no value.
int putText(ZE_STREAM s, SHORT column, const std::string& text) {
    return ZE_stream_set_string(s, column, text.empty() ? nullptr : text.c_str());
}

// An empty UUID is stored as NULL. This matters for the collection UUID, since publishing refuses
// a record without a document UUID.
int putUuid(ZE_STREAM s, SHORT column, const std::string& text) {
    return ZE_stream_set_uuid(s, column, text.empty() ? nullptr : text.c_str());
}

// The stream call takes the address of a LONG, so the value is first converted into a local of
// that type.
int putNumber(ZE_STREAM s, SHORT column, long value) {
    const LONG v = static_cast<LONG>(value);
    return ZE_stream_set_integer(s, column, &v);
}

} // namespace

// Allocation does not throw; on failure the caller's handle is set to null and the code tells why.
int ORU_metadatainfo_create(ORU_METADATAINFO* record) {
    if (!record)
        return ZE_INVALID_POINTER;
    *record = new (std::nothrow) ORU_MetadataInfoRecord();
    return *record ? 0 : ZE_OUT_OF_CLMEM;
}

// A null record is accepted, as delete does nothing with it.
void ORU_metadatainfo_free(ORU_METADATAINFO record) {
    delete record;
}

// The text is kept as given, with no check of its form. Both row writers refuse a record in which
// it is empty.
int ORU_metadatainfo_set_doc_uuid(ORU_METADATAINFO r, const char* v) {
    return setText(r, &ORU_MetadataInfoRecord::docUuid, v);
}
int ORU_metadatainfo_set_collection_uuid(ORU_METADATAINFO r, const char* v) {
    return setText(r, &ORU_MetadataInfoRecord::collectionUuid, v);
}
int ORU_metadatainfo_set_datasetname(ORU_METADATAINFO r, const char* v) {
    return setText(r, &ORU_MetadataInfoRecord::datasetName, v);
}
int ORU_metadatainfo_set_onlink(ORU_METADATAINFO r, const char* v) {
    return setText(r, &ORU_MetadataInfoRecord::onlink, v);
}
int ORU_metadatainfo_set_server(ORU_METADATAINFO r, const char* v) {
    return setText(r, &ORU_MetadataInfoRecord::server, v);
}
int ORU_metadatainfo_set_service(ORU_METADATAINFO r, const char* v) {
    return setText(r, &ORU_MetadataInfoRecord::service, v);
}
int ORU_metadatainfo_set_service_type(ORU_METADATAINFO r, const char* v) {
    return setText(r, &ORU_MetadataInfoRecord::serviceType, v);
}
int ORU_metadatainfo_set_owner(ORU_METADATAINFO r, const long* v) {
    return setNumber(r, &ORU_MetadataInfoRecord::owner, v);
}
int ORU_metadatainfo_set_update_date(ORU_METADATAINFO r, const long* v) {
    return setNumber(r, &ORU_MetadataInfoRecord::updateDate, v);
}
int ORU_metadatainfo_set_num_children(ORU_METADATAINFO r, const long* v) {
    return setNumber(r, &ORU_MetadataInfoRecord::numChildren, v);
}
int ORU_metadatainfo_set_num_siblings(ORU_METADATAINFO r, const long* v) {
    return setNumber(r, &ORU_MetadataInfoRecord::numSiblings, v);
}
int ORU_metadatainfo_set_relevance(ORU_METADATAINFO r, const long* v) {
    return setNumber(r, &ORU_MetadataInfoRecord::relevance, v);
}
int ORU_metadatainfo_set_private(ORU_METADATAINFO r, const long* v) {
    return setNumber(r, &ORU_MetadataInfoRecord::isPrivate, v);
}
int ORU_metadatainfo_set_folder(ORU_METADATAINFO r, const long* v) {
    return setNumber(r, &ORU_MetadataInfoRecord::folder, v);
}
int ORU_metadatainfo_set_reference_count(ORU_METADATAINFO r, const long* v) {
    return setNumber(r, &ORU_MetadataInfoRecord::referenceCount, v);
}

// Keeps the handle, not a copy of the shape. The pointer must not be null, but the handle it
// points to may be, which removes a footprint set earlier.
int ORU_metadatainfo_set_footprint(ORU_METADATAINFO r, const ZE_SHAPE* shape) {
    if (!r || !shape)
        return ZE_INVALID_POINTER;
    r->footprint = *shape;
    return 0;
}

// Like the footprint, the handle is borrowed, and a null handle behind a valid pointer clears it.
int ORU_metadatainfo_set_xmldoc(ORU_METADATAINFO r, const ZE_XMLDOCHANDLE* doc) {
    if (!r || !doc)
        return ZE_INVALID_POINTER;
    r->xml = *doc;
    return 0;
}

int ORU_metadatainfo_set_thumbnail(ORU_METADATAINFO r, const ZE_BLOB_INFO* blob) {
    // A null buffer is accepted only with length 0, which is how a caller clears the thumbnail.
    if (!r || !blob || blob->blob_length < 0 || (blob->blob_length > 0 && !blob->blob_buffer))
        return ZE_INVALID_POINTER;
    try {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(blob->blob_buffer);
        r->thumbnail.assign(bytes, bytes + blob->blob_length);
    } catch (...) {
        return ZE_OUT_OF_CLMEM;
    }
    // Set only after the copy has succeeded. An empty blob gives false, so a later alter writes
    // NULL rather than a blob of no bytes.
    r->hasThumbnail = blob->blob_length > 0;
    return 0;
}

int ORU_metadata_publish(ZE_CONNECTION connection, const char* catalogue, ORU_METADATAINFO record) {
    if (!connection || !catalogue || !record)
        return ZE_INVALID_POINTER;
    if (record->docUuid.empty())
        return ZE_INVALID_PARAM_VALUE;
    // Worked out before the stream is opened, so an error here has nothing to free. An empty shape
    // skips the calculation and keeps area 0.
    LFLOAT area = 0;
    if (record->footprint && !ZE_shape_is_nil(record->footprint)) {
        const int rc = ZE_shape_get_area(record->footprint, 0, &area);
        if (rc != 0)
            return rc;
    }
    ZE_STREAM s = nullptr;
    int rc = ZE_stream_create(connection, &s);
    if (rc != 0)
        return rc;
    const std::string main = catalogueSlot(catalogue, ORU_MD_SLOT_MAIN);
    // The positions in this list, counted from 1, are the column numbers used by the calls below.
    // Inserting a name in the middle shifts all that follow.
    const char* columns[] = {"DocUUID",     "CollectionUUID", "DatasetName", "Owner",
                             "UpdateDate",  "Onlink",         "Server",      "Service",
                             "ServiceType", "NumChildren",    "NumSiblings", "Relevance",
                             "Private",     "Folder",         "RefCount",    "IndexStatus",
                             "Footprint",   "FootprintArea",  "XML",         "DocID"};
    // The row-id column is named and left unset: the engine gives the id.
    rc = ZE_stream_insert_table(s, main.c_str(), 20, columns);
    if (rc == 0)
        rc = putUuid(s, 1, record->docUuid);
    if (rc == 0)
        rc = putUuid(s, 2, record->collectionUuid);
    if (rc == 0)
        rc = putText(s, 3, record->datasetName);
    if (rc == 0)
        rc = putNumber(s, 4, record->owner);
    if (rc == 0)
        rc = putNumber(s, 5, record->updateDate);
    if (rc == 0)
        rc = putText(s, 6, record->onlink);
    if (rc == 0)
        rc = putText(s, 7, record->server);
    if (rc == 0)
        rc = putText(s, 8, record->service);
    if (rc == 0)
        rc = putText(s, 9, record->serviceType);
    // Fills columns 10 to 16 in order: folder, at index 4, goes to column 14, and the closing 0 is
    // IndexStatus, which the record does not carry.
    const long numbers[] = {record->numChildren,
                            record->numSiblings,
                            record->relevance,
                            record->isPrivate,
                            record->folder,
                            record->referenceCount,
                            0};
    for (SHORT i = 0; rc == 0 && i < 7; ++i)
        rc = putNumber(s, static_cast<SHORT>(10 + i), numbers[i]);
    if (rc == 0)
        rc = ZE_stream_set_shape(s, 17, record->footprint);
    // No footprint stores NULL as its area, while an empty shape stores 0, so the two cases stay
    // distinct in the table.
    if (rc == 0)
        rc = ZE_stream_set_double(s, 18, record->footprint ? &area : nullptr);
    if (rc == 0)
        rc = ZE_stream_set_xml(s, 19, record->xml ? &record->xml->stored : nullptr);
    if (rc == 0)
        rc = ZE_stream_execute(s);
    // Steps after a failure are skipped, but control still arrives here, so the stream is freed on
    // every path.
    ZE_stream_free(s);
    return rc;
}

// Only the document UUID and the thumbnail are used; other values set in the record do not reach
// the row.
int ORUS_metadata_alter(ZE_CONNECTION connection, const char* catalogue, ORU_METADATAINFO record) {
    if (!connection || !catalogue || !record)
        return ZE_INVALID_POINTER;
    if (record->docUuid.empty())
        return ZE_INVALID_PARAM_VALUE;
    std::string uuid = record->docUuid;
    std::string quoted;
    // The UUID goes into SQL text, so each single quote is doubled to keep it inside the literal:
    // a'b becomes 'a''b'.
    for (char c : uuid) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    const std::string where = "DocUUID = '" + quoted + "'";
    ZE_STREAM s = nullptr;
    int rc = ZE_stream_create(connection, &s);
    if (rc != 0)
        return rc;
    const std::string main = catalogueSlot(catalogue, ORU_MD_SLOT_MAIN);
    const char* columns[] = {"Thumbnail"};
    rc = ZE_stream_update_table(s, main.c_str(), 1, columns, where.c_str());
    // Points straight at the record's bytes without copying them, so the record must stay
    // unchanged until the stream has executed.
    ZE_BLOB_INFO blob = {static_cast<LONG>(record->thumbnail.size()),
                         reinterpret_cast<CHAR*>(record->thumbnail.data())};
    // Without a thumbnail a null blob is passed, which clears the one stored in the row.
    if (rc == 0)
        rc = ZE_stream_set_blob(s, 1, record->hasThumbnail ? &blob : nullptr);
    if (rc == 0)
        rc = ZE_stream_execute(s);
    ZE_stream_free(s);
    return rc;
}
