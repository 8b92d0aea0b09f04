// PUT_METADATA_SEMANTIC and PUT_GAZETTEER_ENTRY: semantic codes of the
// index's tags, and place names stored as small catalogue documents.

#include <cstdio>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "MDPublishKit.h"
#include "MDTextHelpers.h"
#include "MetadataIndex.h"
#include "MetadataServer.h"
#include "kellutil.h"

using namespace XERCES_CPP_NAMESPACE;

// Stores semantic codes for indexed tags and files place names as catalogue documents.
// DoPutSemantic looks each tag up in the metadata index, inserts it if it is not there and then
// updates its code. DoPutGazetteer finds the root document, fills in defaults and passes each
// entry to PutGazetteerEntry, which builds a small XML text and inserts it with an empty
// thumbnail. Entries are handled one at a time in document order, so those before a refused one
// have already been processed.
int MetadataServer::DoPutSemantic(DOMNode* command, IOruServerOutputStream* output) {
    MetadataIndex index(m_current);
    for (DOMNode* node = command->getFirstChild(); node; node = node->getNextSibling()) {
        if (!mdsearch::mdNamed(node, u"SEMANTIC_PAIR"))
            continue;
        COruUString tag = mdsearch::mdAttribute(node, u"tag");
        if (tag.isEmpty())
            return sendAction(output, "msgNOTAG");
        const COruUString zcode = mdsearch::mdAttribute(node, u"zcode");
        if (zcode.isEmpty())
            return sendAction(output, "msgNOZCODE");
        // The number at the start of the text; a text that begins with none
        // gives 0.
        int code = 0;
        if (std::sscanf(zcode.toUTF8().c_str(), "%d", &code) != 1)
            code = 0;
        COruUString attribute = mdsearch::mdAttribute(node, u"attribute");
        long tagId = 0, count = 0;
        if (!index.ZESelectMetadataTagsTagID(tag, attribute, &tagId, &count))
            return 0;
        // The tag row must exist before the code is set on it, so an unknown pair of tag and
        // attribute is inserted first.
        if (count == 0) {
            const int32_t slash = tag.lastIndexOf(u'/');
            // For a/b/c the element is c; a tag without a slash gives -1, so the text is taken
            // from 0 and is the whole tag.
            COruUString element(tag.tempSubString(slash + 1));
            if (!index.ZEInsertMetadataTags(tag, element, attribute))
                return 0;
        }
        index.ZEUpdateMetadataTagsSemantic(tag, attribute, code);
    }
    return sendAction(output, nullptr);
}

int MetadataServer::DoPutGazetteer(DOMNode* command, IOruServerOutputStream* output) {
    COruUString rootDoc, rootCollection;
    long rootId = 0, roots = 0;
    // Entries are filed under the root document, so there has to be exactly one; none or several
    // refuses the command before an entry is read.
    if (!ZESelectRoot(rootDoc, rootCollection, &rootId, &roots) || roots != 1)
        return sendAction(output, "msgNOROOT");
    for (DOMNode* node = command->getFirstChild(); node; node = node->getNextSibling()) {
        if (!mdsearch::mdNamed(node, u"GAZETTEER_ENTRY"))
            continue;
        COruUString word = mdsearch::mdAttribute(node, u"word");
        if (word.isEmpty())
            return sendAction(output, "msgNOWORD");
        COruUString description = mdsearch::mdAttribute(node, u"description");
        if (description.isEmpty())
            description = word;
        COruUString rank = mdsearch::mdAttribute(node, u"rank");
        COruUString extent = mdsearch::mdAttribute(node, u"extent");
        if (extent.isEmpty())
            extent = COruUString(u"-180,-90,180,90");
        else
            extent.unEscape();
        COruUString uuid = mdsearch::mdAttribute(node, u"docid");
        if (uuid.isEmpty())
            return sendAction(output, "msgNOUSERID");
        // Unescaped before the check, so that isValidUUID sees the same text that is passed on.
        uuid.unEscape();
        if (!isValidUUID(uuid))
            return sendAction(output, "msgINVUUID");
        if (!PutGazetteerEntry(uuid, rootDoc, word, description, rank, extent))
            return sendAction(output, "msgINDEXERR");
    }
    return sendAction(output, nullptr);
}

bool MetadataServer::PutGazetteerEntry(COruUString& uuid, COruUString& collection,
                                       COruUString& word, COruUString& description,
                                       COruUString& rank, COruUString& extent) {
    SgShapeEnvelope box = {-180.0, -90.0, -179.0, -89.0};
    if (!extent.isEmpty())
        std::sscanf(extent.toUTF8().c_str(), "%lf,%lf,%lf,%lf", &box.minx, &box.miny, &box.maxx,
                    &box.maxy);
    // A point such as 10,20,10,20 has its upper corner moved to 10.000001,20.000001, so that the
    // box keeps some width and height.
    if (box.minx == box.maxx)
        box.maxx += 0.000001;
    if (box.miny == box.maxy)
        box.maxy += 0.000001;
    const int r = rank.toInt();
    COruUString letter;
    // Rank 1 gives A, 3 gives C and 26 gives Z. A rank outside 1 to 26, such as 0 or 27, is stored
    // as 26 with Z, and since rank is a reference the caller's text changes too.
    if (r >= 1 && r <= 26) {
        letter = COruUString(static_cast<UChar>(u'A' + r - 1));
    } else {
        letter = COruUString(u"Z");
        rank = COruUString(u"26");
    }
    // A copy is escaped for use inside the XML element, while word itself is passed to the insert
    // unescaped.
    COruUString escaped(word);
    escaped.Escape();
    COruUString text(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><gazetteer-entry>");
    text.append(escaped);
    text.append(u"</gazetteer-entry>");
    COruUString onlink;
    if (!ZEInsertMetadata(uuid, collection, description, m_userId, onlink, rank, word, letter, 0, 0,
                          box, text, 0)) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgINSERTMETAFAILED");
        return false;
    }
    if (!ZEInsertMetadataThumbnails(uuid, nullptr, 0)) {
        printMsg(ORU_LEVEL_ERROR, "kellmeta", "msgINSERTTHUMBFAILED");
        return false;
    }
    return true;
}
