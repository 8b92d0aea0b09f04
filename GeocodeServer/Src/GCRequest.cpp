/*
 * Answers one geocoding request: read checks the request and picks layer, output coordinate system
 * and score limits, then process does the search. For an address, process standardizes the text
 * into the match key, queries the index with that key, gives the rows found to the matcher, and
 * writes the ranked candidates as FEATURE elements. The engine handles are borrowed from the
 * layer, but the candidate list and match case belong to the request and must go back through
 * closeMTCH on each way out. A row number stored in each matcher record links a match to its row.
 */
#include "GCRequest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include "COruGCQueryImpl.h"
#include "COruPt.h"
#include "COruVariant.h"
#include "CVxlAttrImpl.h"
#include "CVxlCoordSys.h"
#include "GCCandArray.h"
#include "GCGeometry.h"
#include "GCLayer.h"
#include "GCMatcher.h"
#include "GCRequestText.h"
#include "GCService.h"
#include "GCStyle.h"
#include "IOruComponentStatus.h"
#include "IOruCoordSys.h"
#include "IOruCursor.h"
#include "IOruFeature.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureGeometry.h"
#include "IOruGCIndexService.h"
#include "IOruMultiPoint.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRow.h"
#include "IOruServerOutputStream.h"
#include "IVxlAddress.h"
#include "IVxlCoordSys.h"
#include "IVxlGetGeocode.h"
#include "IVxlLayer.h"
#include "MTCHWrapper.h"
#include "OruGeometryIds.h"
#include "OruObjectImpl.h"
#include "kellutil.h"

namespace {

// The caller owns the result, which is null when the library cannot make a format for the locale;
// formatNumber copes with that.
icu::NumberFormat* gcRequestFormat(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::NumberFormat* format = icu::NumberFormat::createInstance(locale, status);
    if (U_FAILURE(status)) {
        delete format;
        return nullptr;
    }
    // Coordinates must not carry digit grouping: in an English locale 1234.5 is written as
    // "1234.5", not "1,234.5".
    format->setGroupingUsed(false);
    format->setMaximumFractionDigits(15);
    return format;
}

} // namespace

GCRequest::GCRequest(GCService* service, IOruComponentStatus* status)
    : m_pService(oruWithRef(service)), m_pStatus(oruWithRef(status)) {
    m_pFormat = gcRequestFormat(icu::Locale::getDefault());
}

// m_pEngine is not touched here, because the layer owns it.
GCRequest::~GCRequest() {
    delete m_pLocale;
    delete m_pFormat;
    oruRelease(m_pService);
    oruRelease(m_pWrapper);
    oruRelease(m_pLayer);
    oruRelease(m_pOutCoordSys);
    oruRelease(m_pStatus);
}

// Replaces the default-locale format made by the constructor, so it must be called before process
// to affect the coordinates written.
void GCRequest::setOutputLocale(const COruUString& language, const COruUString& country,
                                const COruUString& variant) {
    delete m_pLocale;
    delete m_pFormat;
    m_pLocale = new icu::Locale(COruString(language), COruString(country), COruString(variant));
    m_pFormat = gcRequestFormat(*m_pLocale);
}

// Hands over the error text and clears it, so a second call gives an empty string. The reference
// points to a member that the next call overwrites.
COruUString& GCRequest::getError() {
    m_returnedError = m_error;
    m_error = COruUString();
    return m_returnedError;
}

void GCRequest::setErrorKey(const char* key, const COruString* argument) {
    m_error = COruUString();
    if (argument) {
        Formattable a{COruUString(*argument)};
        getMsg(m_error, "kellgc", key, &a);
    } else {
        getMsg(m_error, "kellgc", key);
    }
}

void GCRequest::formatNumber(double value, COruString& out) const {
    icu::UnicodeString text;
    if (m_pFormat) {
        m_pFormat->format(value, text);
        out = COruString(COruUString(text));
    } else {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.15g", value);
        out = buffer;
    }
}

// Prepares everything process needs; false leaves an error text for getError. Steps are ordered by
// need: the layer gives the style, and the style checks the address and decides whether it is an
// intersection.
bool GCRequest::read(IVxlGetGeocode* request) {
    if (!request || !m_pService) {
        setErrorKey("msgNOIDNAME");
        return false;
    }
    CVxlAttrImpl* max = request->getMaxCandidates();
    // Without values in the request, at most 5 candidates with a score of at least 60 are
    // returned.
    m_nMaxCandidates = max && max->isSet() ? max->getInt() : 5;
    CVxlAttrImpl* min = request->getMinScore();
    m_nMinScore = min && min->isSet() ? min->getInt() : 60;

    COruUString key;
    {
        TOruRef<IVxlLayer> layer(request->getLayer());
        CVxlAttrImpl* id = layer ? layer->getID() : nullptr;
        CVxlAttrImpl* name = layer ? layer->getName() : nullptr;
        // The id wins over the name. The name is used only when no id is set, not when an id is
        // set but unknown to the service.
        if (id && id->isSet())
            key = id->getString();
        else if (name && name->isSet())
            key = name->getString();
        else {
            setErrorKey("msgNOIDNAME");
            return false;
        }
    }
    oruReplace(m_pLayer, static_cast<GCLayer*>(nullptr));
    m_pLayer = m_pService->getLayer(key);
    if (!m_pLayer || !m_pLayer->getStyle()) {
        COruString k(key);
        setErrorKey("msgNOLAYER", &k);
        return false;
    }

    oruRelease(m_pOutCoordSys);
    // The service's system is the default. The one in the request replaces it only if it can be
    // read and yields a system, so a bad element leaves the default in force.
    m_pOutCoordSys = m_pService->getFeatureCoordsys();
    {
        TOruRef<IVxlCoordSys> element(request->getFeatureCoordSys());
        if (element) {
            TOruRef<CVxlCoordSys> node(new CVxlCoordSys());
            if (node->read(element.get())) {
                IOruCoordSys* cs = node->getOruCoordSys();
                if (cs) {
                    oruRelease(m_pOutCoordSys);
                    m_pOutCoordSys = cs;
                }
            }
        }
    }

    GCStyle* style = m_pLayer->getStyle();
    {
        TOruRef<IVxlAddress> address(request->getAddress());
        if (!style->checkInputAddress(address.get(), m_values)) {
            setErrorKey("msgINCADDR");
            return false;
        }
    }
    m_bIntersection = style->isIntersection(m_values);

    int s = m_pLayer->getSpellingSensitivity();
    if (s < 0 || s > 100)
        s = 80;
    CVxlAttrImpl* spelling = request->getSpellingSensitivity();
    // The request can raise the layer's sensitivity but a lower value is ignored. With a layer at
    // 70, a request for 90 gives 90 * 9 = 810, while a request for 60 keeps 70 and gives 630. A
    // layer without a value has -1, becomes 80 and gives 720.
    if (spelling && spelling->isSet() && spelling->getInt() > s)
        s = spelling->getInt();
    if (s < 0 || s > 100)
        s = 80;
    m_dSpelling = s * 9.0;
    return true;
}

// Only forgets the pointers and frees nothing, so a list or case still held must be given back
// through closeMTCH first.
void GCRequest::clearHandles() {
    m_pKey = nullptr;
    m_pStan = nullptr;
    m_pMatcher = nullptr;
    m_pRules = nullptr;
    m_pCands = nullptr;
    m_pCase = nullptr;
}

// Borrows the engine from the layer and copies its handles into the request. An engine already
// compiled is reused, so the cost falls on the first request of each kind.
bool GCRequest::useEngine(bool intersection, const COruString& commandFile) {
    clearHandles();
    const char* failure = nullptr;
    m_pEngine = m_pLayer->getMatcher(intersection, failure);
    if (!m_pEngine) {
        // Only this message takes the command file's name as its argument; the other keys are sent
        // without one.
        const bool named = failure && std::strcmp(failure, "msgSRCOMPIL") == 0;
        setErrorKey(failure ? failure : "msgSRCOMPIL", named ? &commandFile : nullptr);
        return false;
    }
    // The wrapper gets a reference of its own, unlike the raw handles, which stay valid only as
    // long as the layer's engine.
    oruReplace(m_pWrapper, m_pEngine->getWrapper());
    m_pKey = m_pEngine->getKey();
    m_pStan = m_pEngine->getStandardizer();
    m_pMatcher = m_pEngine->getMatcher();
    m_pRules = m_pEngine->getRules();
    return true;
}

void GCRequest::closeMTCH() {
    gcReqLog(ORU_LEVEL_INFO3, "msgCLSMTCH");
    if (m_pMatcher && m_pWrapper) {
        // The match case goes before the candidate list it was made from. Both are null when
        // processing stopped before making them, and the calls are then skipped.
        if (m_pCase)
            m_pWrapper->mtEndMatch(m_pMatcher, &m_pCase);
        if (m_pCands)
            m_pWrapper->mtFreeCands(m_pMatcher, &m_pCands);
    }
    clearHandles();
}

// False means the key could not supply the field. A field that exists but is blank gives true with
// an empty value, and process relies on that difference.
bool GCRequest::matchKeyField(const COruString& keyName, const COruString& field,
                              COruString& value) {
    COruString raw;
    if (!m_pWrapper->mkGet(m_pKey, keyName, field, raw))
        return false;
    value = gcStyleTrimBlanks(raw);
    return true;
}

bool GCRequest::interrupted() const {
    return m_pStatus && m_pStatus->isInterrupted() == 1;
}

void GCRequest::writeCount(IOruServerOutputStream* out, int count) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "<GCCOUNT count=\"%d\" />\r\n", count);
    out->write(buffer);
}

// For an address, false means the search could not be set up and nothing was written. True means
// the output ends with a GCCOUNT element, even when an error text was set and the count is 0.
bool GCRequest::process(IOruServerOutputStream* out) {
    if (!m_pLayer || !m_pLayer->getStyle() || !out)
        return false;
    if (m_bIntersection)
        return processInts(out);
    GCStyle* style = m_pLayer->getStyle();
    gcReqLog(ORU_LEVEL_INFO3, "msgSTDIR", &style->getDir());
    COruString stnFile = style->getSTNfile();
    gcReqLog(ORU_LEVEL_INFO3, "msgSTNFILE", &stnFile);
    if (!useEngine(false, stnFile))
        return false;
    COruString keyName = m_pEngine->getKeyName();
    gcReqLog(ORU_LEVEL_INFO3, "msgMKNAME", &keyName);

    auto fail = [this](const char* key, const COruString* argument = nullptr) {
        setErrorKey(key, argument);
        closeMTCH();
        return false;
    };
    gcReqLog(ORU_LEVEL_INFO3, "msgADDRSTRT");
    style->formAddressString(m_values, m_address);
    // The standardizer was compiled against m_pKey, so its results land in that key; the field
    // checks and the index query below read them from there.
    if (!m_pWrapper->asProcStan(m_pStan, m_address))
        return fail("msgADDRERR", &m_address);
    gcReqLog(ORU_LEVEL_INFO3, "msgADDRFNSH", &m_address);

    for (int i = 0; i < style->getInputKeyCount(); ++i) {
        COruString name, value;
        bool required = false;
        // Only required fields are tested. One that is blank after standardizing ends the request
        // with a count of 0, before any index or candidate list is used.
        if (!style->getInputKey(i, name, required) || !required)
            continue;
        if (matchKeyField(keyName, name, value) && value.length() == 0) {
            gcReqLog(ORU_LEVEL_ERROR, "msgMATCHKEYMISSING", &name);
            setErrorKey("msgMATCHKEYMISSING", &name);
            writeCount(out, 0);
            closeMTCH();
            return true;
        }
    }

    style->setMatchKey(m_pWrapper, m_pKey, keyName, m_values);
    m_nCandidateLength = style->getCandidateLength();
    // Ten more characters hold the row's number. With a candidate length of 120 the record is 130
    // long and the digits start at offset 120.
    m_nRecordLength = m_nCandidateLength + 10;
    gcReqLog(ORU_LEVEL_INFO3, "msgCRCNDLST");
    if (!m_pWrapper->mtNewList(m_pMatcher, m_nRecordLength, &m_pCands)) {
        m_pCands = nullptr;
        return fail("msgCNTCRCNDL");
    }

    gcReqLog(ORU_LEVEL_INFO3, "msgGETINDXSR");
    TOruRef<IOruGCIndexService> indexService;
    {
        TOruRef<IOruFeatureClass> fc(m_pLayer->getFeatureClass());
        if (fc)
            indexService.reset(
                fc->getGCIndexService2(m_pLayer->getIndexDirectory(), style->getName(), 0));
    }
    if (!indexService)
        return fail("msgCNTGTIS");
    gcReqLog(ORU_LEVEL_INFO3, "msgBLDINDQ");
    TOruRef<COruGCQueryImpl> query(buildQuery(m_pKey, keyName));
    if (!query)
        return fail("msgCNTBLDIQ");
    gcReqLog(ORU_LEVEL_INFO3, "msgSRCHCAND");
    TOruRef<IOruCursor> cursor(indexService->findCandidates(query.get(), m_dSpelling));
    // Query and service are released as soon as the cursor exists; only the cursor is needed from
    // here on.
    query.reset();
    indexService.reset();

    if (!cursor || cursor->hasMore() != 1) {
        gcReqLog(ORU_LEVEL_INFO1, "msgNOCAND");
        setErrorKey("msgNOCAND");
        cursor.reset();
        writeCount(out, 0);
        closeMTCH();
        return true;
    }
    gcReqLog(ORU_LEVEL_INFO3, "msgFLCNDLST");
    // Keeps the rows after the cursor is gone, since the loop below looks them up by number to
    // read address and geometry.
    GCCandArray candidates;
    if (!fillCandList(m_pMatcher, m_pCands, cursor.get(), candidates)) {
        gcReqLog(ORU_LEVEL_ERROR, "msgCNTFLCNDL");
        setErrorKey("msgCNTFLCNDL");
        cursor.reset();
        writeCount(out, 0);
        closeMTCH();
        return true;
    }
    cursor.reset();

    gcReqLog(ORU_LEVEL_INFO3, "msgMTCHCAND");
    int r = m_pWrapper->mtMatch(m_pMatcher, m_pRules, m_pCands, &m_pCase);
    if (r == MTCHWrapper::MTCH_FAILED) {
        gcReqLog(ORU_LEVEL_ERROR, "msgMTCHERR");
        setErrorKey("msgMTCHERR");
        writeCount(out, 0);
        closeMTCH();
        return true;
    }
    gcReqLog(ORU_LEVEL_INFO3, "msgGETBESTC");
    // Any result other than 0 that is not a failure counts as a tie. The flag applies to the whole
    // answer and makes getPinpoint use the middle of each line.
    int tie = r != 0 ? 1 : 0;

    int count = 0;
    // Candidates are asked for by negative rank, -1 first, then -2 and so on, until the matcher
    // has no more.
    for (int rank = -1;; --rank) {
        int score = 0, number = -1;
        char side = ' ';
        float position = 0.0f;
        if (!getCandidate(m_pMatcher, m_pCase, rank, score, side, position, number))
            break;
        // Stopping here, rather than skipping, relies on the ranks coming in falling order of
        // score.
        if (score < m_nMinScore)
            break;
        char buffer[256];
        std::snprintf(buffer, sizeof buffer,
                      "<FEATURE featureid=\"%d\">\r\n"
                      "<FIELD type=\"4\" name=\"SCORE\" size=\"5\" precision=\"0\">\r\n"
                      "<FIELDVALUE valuestring=\"%d\" />\r\n</FIELD>\r\n",
                      count + 1, score);
        // The element is built in memory and written only once the point is known, so a skipped
        // candidate leaves no half-written FEATURE. Ids follow the number written, so they have no
        // gaps: if the second rank is skipped, the third gets id 2.
        COruString text(buffer);
        TOruRef<IOruData> candidate(candidates.get(number));
        if (!candidate) // a record number that is not one of ours
            continue;
        getCandAddress(m_pKey, keyName, candidate.get(), text);
        if (!getPinpoint(candidate.get(), side, position, m_pLayer->getSideOffset(),
                         m_pLayer->getSqueeze(), m_pLayer->isGeoUnits(), tie, text))
            continue;
        text += "</FEATURE>\r\n";
        out->write(text);
        ++count;
        if (count >= m_nMaxCandidates)
            break;
        if (rank == -32767) // the matcher takes ranks as 16-bit values
            break;
    }
    writeCount(out, count);
    closeMTCH();
    return true;
}

// Joins the filled match key fields into an index expression. Fields named SN and ZP with values
// MAIN and 92373, the first marked for soundex, give SN="MAIN"? & ZP="92373". The caller owns the
// query.
COruGCQueryImpl* GCRequest::buildQuery(_mkKeyHandle* key, const COruString& keyName) {
    GCStyle* style = m_pLayer->getStyle();
    COruString expression;
    for (int i = 0; i < style->getQueryStatesCount(); ++i) {
        COruString raw;
        if (!m_pWrapper->mkGet(key, keyName, style->getQueryMKFieldName(i), raw))
            continue;
        COruString value = gcStyleTrimBlanks(raw);
        if (value.length() == 0)
            continue;
        // The separator depends on what has been added so far, so blank leading fields leave no
        // stray " & " at the start.
        if (i > 0 && expression.length() > 0)
            expression += " & ";
        expression += style->getQueryIndexName(i);
        expression += "=\"";
        expression += gcIndexQuoted(value);
        expression += "\"";
        if (style->isQueryIndexSoundex(i))
            expression += "?";
    }
    COruString fields;
    style->getFields(fields);
    // The shape column is added to the style's fields because getPinpoint needs the geometry of
    // each row.
    fields += " #SHAPE#";
    return new COruGCQueryImpl(COruUString(fields), COruUString(), COruUString(expression),
                               COruUString());
}

// Copies each row into both the candidate array and the matcher's list. Any failure or an
// interruption gives false, and process then answers with a count of 0 instead of matching a
// partial list.
bool GCRequest::fillCandList(_mtMatchHandle* matcher, _CandHandle* list, IOruCursor* cursor,
                             GCCandArray& candidates) {
    GCStyle* style = m_pLayer->getStyle();
    std::vector<char> buffer(static_cast<size_t>(m_nRecordLength) + 1, '\0');
    int count = 0;
    while (cursor->hasMore() == 1) {
        if (interrupted())
            return false;
        TOruRef<IOruRow> next(cursor->next());
        if (!next)
            return false;
        if (!candidates.add(next.get()))
            return false;
        // The buffer is reused, so it is blanked for each row; otherwise text from a longer
        // earlier value could remain.
        std::memset(buffer.data(), ' ', static_cast<size_t>(m_nRecordLength));
        char number[16];
        int n = std::snprintf(number, sizeof number, "%d", count);
        // The number starts at 0 and grows with each row added, in step with the array. The
        // terminating null is copied too: ten digits after a length of 120 fill offsets 120 to
        // 129, and the null goes to 130, the spare byte of the buffer.
        std::memcpy(buffer.data() + m_nCandidateLength, number, static_cast<size_t>(n) + 1);
        style->fillCandidate(buffer.data(), next.get());
        if (!m_pWrapper->mtNewCand(matcher, list, buffer.data()))
            return false;
        ++count;
    }
    return true;
}

// Fetches one ranked match and recovers its row number from the tail of the record. Results 0 and
// 3 count as a candidate; any other makes process stop its loop.
bool GCRequest::getCandidate(_mtMatchHandle* matcher, _mtCaseHandle* match, int rank, int& score,
                             char& side, float& position, int& number) {
    GCStyle* style = m_pLayer->getStyle();
    std::vector<char> buffer(static_cast<size_t>(m_nRecordLength) + 1, '\0');
    int r = m_pWrapper->mtGetCand(matcher, match, rank, buffer.data(), &score, &side, &position);
    if (r != 0 && r != 3)
        return false;
    // The style converts the matcher's raw weight and position before use: the score is compared
    // with the request's minimum, the position is later taken as per cent of the line.
    style->normalizeWeight(score);
    style->normalizePosition(position);
    // Guarantees an end for strtol even if the record fills the buffer.
    buffer[static_cast<size_t>(m_nRecordLength)] = '\0';
    const char* digits = buffer.data() + m_nCandidateLength;
    char* end = nullptr;
    long value = std::strtol(digits, &end, 10);
    // A tail without digits, or a value outside the range of a non-negative int, becomes -1, which
    // the caller treats as no row of its own.
    number = end == digits || value < 0 || value > 0x7fffffffL ? -1 : static_cast<int>(value);
    return true;
}

// Finds the opposite street side's id by its prefix: "LeftZone" gives "RightZone" and the reverse.
// The test is case-sensitive, and other ids give false with an empty twin.
bool isLeftRight(const COruUString& id, COruUString& twin) {
    std::string s = id.toUTF8();
    if (s.compare(0, 4, "Left") == 0) {
        twin.setUTF8String(("Right" + s.substr(4)).c_str());
        return true;
    }
    if (s.compare(0, 5, "Right") == 0) {
        twin.setUTF8String(("Left" + s.substr(5)).c_str());
        return true;
    }
    twin = COruUString();
    return false;
}

// Builds the address shown to the user from the style's output elements: a row field, a match key
// field or fixed text. Unknown element types and missing key fields leave a visible marker instead
// of stopping.
void GCRequest::getCandAddress(_mkKeyHandle* key, const COruString& keyName, IOruData* candidate,
                               COruString& out) {
    GCStyle* style = m_pLayer->getStyle();
    COruString address;
    std::vector<COruString> used;
    // Ids are remembered so that a field already written as the twin of its opposite side is not
    // written again when its own turn comes.
    auto isUsed = [&used](const COruString& id) {
        for (const COruString& u : used)
            if (u == id)
                return true;
        return false;
    };
    auto rowText = [](IOruRow* row, const COruString& field, COruString& text) {
        int index = row->find(COruUString(field));
        if (index < 0)
            return false;
        TOruRef<COruVariant> value(row->getValue(index));
        if (!value)
            return false;
        text = gcStyleTrimBlanks(COruString(value->toString()));
        return true;
    };
    // Adds a separator unless the text already ends with one, so an element that produced nothing
    // does not cause a double separator.
    auto separate = [this](COruString& text) {
        if (text.length() == 0 || text.at(text.length() - 1) != m_separator)
            text += m_separator;
    };
    for (int i = 0; i < style->getOutputElementCount(); ++i) {
        COruString name = style->getOutputElementName(i);
        switch (style->getOutputElementType(i)) {
        case 0: {
            TOruRef<IOruRow> row = oruQuery<IOruRow>(candidate, ORU_IID_ROW);
            int f = style->findFieldByName(name);
            if (!row || f < 0)
                break;
            COruString id = style->getFieldID(f);
            if (isUsed(id))
                break;
            COruString first;
            if (!rowText(row.get(), name, first))
                break;
            used.push_back(id);
            address += first;
            COruUString twin;
            if (isLeftRight(COruUString(id), twin)) {
                COruString twinId(twin);
                int t = style->findFieldByID(twinId);
                COruString second;
                if (t >= 0 && rowText(row.get(), style->getFieldName(t), second)) {
                    // The twin is marked as used even when its text is not added. If both sides
                    // read REDLANDS, the name appears once; if they read 92373 and 92374, both
                    // appear with a separator between them.
                    used.push_back(twinId);
                    if (std::strcmp(second, first) != 0) {
                        separate(address);
                        address += second;
                    }
                }
            }
            break;
        }
        case 1: {
            COruString value;
            if (m_pWrapper->mkGet(key, keyName, name, value))
                address += gcStyleTrimBlanks(value);
            else
                address += "MATCHKEYFIELDNOTFOUND";
            break;
        }
        case 2:
            address += name;
            break;
        default:
            address += "???";
            break;
        }
        separate(address);
    }
    address = gcStyleTrimBlanks(address);
    char buffer[128];
    // The size is the length of the trimmed address before gcXmlValue, so it can differ from the
    // length of the attribute text.
    std::snprintf(buffer, sizeof buffer,
                  "<FIELD type=\"12\" name=\"ADDRESSFOUND\" size=\"%d\" precision=\"0\">\r\n",
                  address.length());
    out += buffer;
    out += "<FIELDVALUE valuestring=\"";
    out += gcXmlValue(address);
    out += "\" />\r\n</FIELD>\r\n";
}

// Converts from the feature class's system to the output system. Works on a copy, so x and y keep
// the layer's coordinates when either system is missing or the projection fails.
void GCRequest::projectOut(double& x, double& y) {
    if (!m_pOutCoordSys || !m_pLayer)
        return;
    TOruRef<IOruFeatureClass> fc(m_pLayer->getFeatureClass());
    TOruRef<IOruCoordSys> source(fc ? fc->getCoordSys() : nullptr);
    if (!source)
        return;
    COruPt p(x, y);
    if (source->project(p, m_pOutCoordSys) == 0) {
        gcReqLog(ORU_LEVEL_ERROR, "msgCNVRTERR");
        return;
    }
    x = p.x;
    y = p.y;
}

// Appends the candidate's point as a SHAPEFIELD element. False means the row has no feature or
// geometry; nothing has been appended then, and process skips the candidate.
bool GCRequest::getPinpoint(IOruData* candidate, char side, double position, double sideOffset,
                            double squeeze, bool geographic, int tie, COruString& out) {
    TOruRef<IOruFeature> feature = oruQuery<IOruFeature>(candidate, ORU_IID_FEATURE);
    if (!feature) {
        gcReqLog(ORU_LEVEL_WARNING, "msgNOGEOMETRYINFEATURE");
        return false;
    }
    TOruRef<IOruFeatureGeometry> geometry(feature->getGeometry());
    if (!geometry) {
        gcReqLog(ORU_LEVEL_WARNING, "msgNOGEOMETRYINFEATURE");
        return false;
    }
    double x = 0.0, y = 0.0;
    switch (geometry->getType()) {
    case ORU_GEOMETRY_MULTIPOINT: {
        TOruRef<IOruMultiPoint> points =
            oruQuery<IOruMultiPoint>(geometry.get(), ORU_IID_MULTIPOINT);
        if (points)
            gcCenterPoint(points.get(), x, y);
        break;
    }
    case ORU_GEOMETRY_POLYGON: {
        TOruRef<IOruPolygon> polygon = oruQuery<IOruPolygon>(geometry.get(), ORU_IID_POLYGON);
        if (polygon)
            gcCentroid(polygon.get(), x, y);
        break;
    }
    case ORU_GEOMETRY_POLYLINE: {
        // With a tie the matcher's position cannot be relied on, so a value such as 20 is replaced
        // by the middle of the line. Side and offset still apply.
        if (tie == 1)
            position = 50.0;
        TOruRef<IOruPolyline> line = oruQuery<IOruPolyline>(geometry.get(), ORU_IID_POLYLINE);
        if (line)
            _Candidate_calc_point(line.get(), position, sideOffset, side, squeeze, geographic, x,
                                  y);
        break;
    }
    default:
        break;
    }
    // Must follow the geometry step: side offset and squeeze are measured in the layer's own
    // coordinates, so only the finished point is projected.
    projectOut(x, y);
    COruString sx, sy;
    formatNumber(x, sx);
    formatNumber(y, sy);
    out += "<FIELD type=\"-98\" name=\"SHAPEFIELD\">\r\n<FIELDVALUE>\r\n<POINT x=\"";
    out += sx;
    out += "\" y=\"";
    out += sy;
    out += "\" />\r\n</FIELDVALUE>\r\n</FIELD>\r\n";
    return true;
}
