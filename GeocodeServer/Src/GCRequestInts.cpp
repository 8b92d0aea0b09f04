// The intersection road of a GET_GEOCODE request: both street names are
// standardized into one match key, each street is searched in the layer's
// index, the vertices that a line of the first street shares with a line of
// the second become candidate records carrying both streets' fields and the
// point, and the matcher ranks them.
#include "GCRequestInts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "COruGCQueryImpl.h"
#include "COruPt.h"
#include "GCLayer.h"
#include "GCMatcher.h"
#include "GCRequest.h"
#include "GCRequestText.h"
#include "GCStyle.h"
#include "GCStyleInts.h"
#include "IOruCursor.h"
#include "IOruFeature.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureGeometry.h"
#include "IOruGCIndexService.h"
#include "IOruPath.h"
#include "IOruPointCollection.h"
#include "IOruPolyline.h"
#include "IOruRow.h"
#include "IOruServerOutputStream.h"
#include "MTCHWrapper.h"
#include "OruGeometryIds.h"
#include "OruObjectImpl.h"
#include "kellutil.h"

namespace {

// The bytes of an intersection record behind the style's fields: the point
// text, its terminator and blanks.
enum { GC_INTS_POINT_BYTES = 150 };

// The point collection of the first part of a candidate's line, or null.
TOruRef<IOruPointCollection> gcIntsFirstPart(IOruRow* candidate) {
    // Any missing link from the row to its line gives a null reference, which both callers treat
    // as a row without vertices and skip.
    TOruRef<IOruFeature> feature = oruQuery<IOruFeature>(candidate, ORU_IID_FEATURE);
    if (!feature)
        return TOruRef<IOruPointCollection>();
    TOruRef<IOruFeatureGeometry> geometry(feature->getGeometry());
    if (!geometry)
        return TOruRef<IOruPointCollection>();
    TOruRef<IOruPolyline> line = oruQuery<IOruPolyline>(geometry.get(), ORU_IID_POLYLINE);
    if (!line)
        return TOruRef<IOruPointCollection>();
    // Path 0 alone is read, so a vertex in a later part of a multipart line cannot become an
    // intersection.
    TOruRef<IOruPath> part(line->getPath(0));
    if (!part)
        return TOruRef<IOruPointCollection>();
    return TOruRef<IOruPointCollection>(part->getPoints());
}

} // namespace

// Orders by x, then by y, with exact comparison: (1, 5) comes before (2, 0), which comes before
// (2, 3). The row is left out, so equal vertices of different rows give 0. findIntersections uses
// this one order both to sort and to detect a shared vertex, so a change here affects both.
int qsortCompareFunction(const void* a, const void* b) {
    const stp_tag* p = static_cast<const stp_tag*>(a);
    const stp_tag* q = static_cast<const stp_tag*>(b);
    if (p->x < q->x)
        return -1;
    if (p->x > q->x)
        return 1;
    if (p->y < q->y)
        return -1;
    if (p->y > q->y)
        return 1;
    return 0;
}

// First of two passes: it adds up the vertices so that findIntersections can size its arrays. It
// uses up the cursor, which the caller must reset before extractPoints reads the same rows.
int GCRequest::getPointsNumber(IOruCursor* cursor) {
    long long count = 0;
    while (cursor->hasMore() == 1 && !interrupted()) {
        TOruRef<IOruRow> candidate(cursor->next());
        if (!candidate)
            continue;
        TOruRef<IOruPointCollection> points = gcIntsFirstPart(candidate.get());
        if (points && points->getCount() > 0)
            count += points->getCount();
        // The sum is kept in a wider type, and reading stops once it has passed 134217727.
        if (count > 0x7ffffff)
            break;
    }
    return static_cast<int>(count);
}

// Second pass: copies the vertices with a borrowed row pointer each and returns how many were
// stored. That can be fewer than getPointsNumber counted, because unreadable points are skipped
// and an interruption ends the loop; capacity keeps it from writing past the array.
int GCRequest::extractPoints(IOruCursor* cursor, stp_tag* points, int capacity) {
    int n = 0;
    while (n < capacity && cursor->hasMore() == 1 && !interrupted()) {
        TOruRef<IOruRow> candidate(cursor->next());
        if (!candidate)
            continue;
        TOruRef<IOruRow> row = oruQuery<IOruRow>(candidate.get(), ORU_IID_ROW);
        TOruRef<IOruPointCollection> part = gcIntsFirstPart(candidate.get());
        if (!row || !part)
            continue;
        int count = part->getCount();
        for (int i = 0; i < count && n < capacity; ++i) {
            double x = 0.0, y = 0.0;
            if (!part->getPoint(i, x, y))
                continue;
            // The cursor keeps its rows until it goes, so the row is lent.
            points[n++] = stp_tag{x, y, row.get()};
        }
    }
    return n;
}

// Adds one candidate record for each pair of equal vertices, one from either street. False comes
// back when mtNewCand refuses a record; finding no shared vertex, or being interrupted, still
// returns true.
bool GCRequest::findIntersections(_mtMatchHandle* matcher, _CandHandle* list, IOruCursor* street1,
                                  IOruCursor* street2) {
    GCStyleInts* ints = m_pLayer->getStyle()->getStyleInts();
    int m = getPointsNumber(street1);
    street1->reset();
    int n = getPointsNumber(street2);
    street2->reset();
    std::vector<stp_tag> first(static_cast<size_t>(m)), second(static_cast<size_t>(n));
    // The counts are replaced by what was really stored, so unfilled zero entries at the end of
    // the arrays are neither sorted nor matched.
    m = extractPoints(street1, first.data(), m);
    n = extractPoints(street2, second.data(), n);
    if (m > 0)
        std::qsort(first.data(), static_cast<size_t>(m), sizeof(stp_tag), qsortCompareFunction);
    if (n > 0)
        std::qsort(second.data(), static_cast<size_t>(n), sizeof(stp_tag), qsortCompareFunction);

    std::vector<char> buffer(static_cast<size_t>(m_nIntsRecordLength) + 1, '\0');
    bool stopped = false;
    for (int i = 0; i < m && !stopped; ++i) {
        // The scan restarts at 0 for every first-street vertex so that repeats are paired in full:
        // a vertex held by two rows of the first street and three of the second gives six records.
        for (int pos = 0; pos < n; ++pos) {
            if (interrupted()) {
                stopped = true;
                break;
            }
            int c = qsortCompareFunction(&first[static_cast<size_t>(i)],
                                         &second[static_cast<size_t>(pos)]);
            // The second array is sorted, so once an entry is greater than the current vertex no
            // later one can equal it.
            if (c < 0)
                break;
            if (c > 0)
                continue;
            double x = first[static_cast<size_t>(i)].x, y = first[static_cast<size_t>(i)].y;
            // Projection comes after the comparison, so vertices are matched on the layer's own
            // coordinates and rounding in the projection or in the number text cannot join or
            // split them.
            projectOut(x, y);
            COruString sx, sy;
            formatNumber(x, sx);
            formatNumber(y, sy);
            std::string point = std::string("<POINT x=\"") + static_cast<const char*>(sx) +
                                "\" y=\"" + static_cast<const char*>(sy) + "\" />";
            // The point text and its terminator must fit behind the fields.
            if (point.size() + 1 > GC_INTS_POINT_BYTES)
                continue;
            // The buffer is reused, so the record is blanked first; otherwise text from the
            // previous pair could remain in it.
            std::memset(buffer.data(), ' ', static_cast<size_t>(m_nIntsRecordLength));
            // The point text starts right behind the style's fields and carries its terminator,
            // which lets processInts and printIntersection read it as a string from that offset.
            std::memcpy(buffer.data() + m_nCandidateLength, point.c_str(), point.size() + 1);
            ints->fillCandidate(buffer.data(), first[static_cast<size_t>(i)].row,
                                second[static_cast<size_t>(pos)].row);
            if (!m_pWrapper->mtNewCand(matcher, list, buffer.data()))
                return false;
        }
    }
    return true;
}

// Reads the record and score of one rank. Results 0 and 3 count as a candidate and any other ends
// the caller's loop. The score is normalized in place, so the caller compares the normalized value
// with the minimum score; side and position are not passed on.
bool GCRequest::getCandidateInts(_mtMatchHandle* matcher, _mtCaseHandle* match, int rank,
                                 int& score, char* record) {
    char side = ' ';
    float position = 0.0f;
    int r = m_pWrapper->mtGetCand(matcher, match, rank, record, &score, &side, &position);
    if (r != 0 && r != 3)
        return false;
    m_pLayer->getStyle()->getStyleInts()->normalizeWeight(score);
    return true;
}

// Trims both ends and turns each inner run of blanks into one m_separator, in place. The text
// needs length + 1 bytes, since the terminator may land at index length. With a blank separator "
// MAIN  ST " becomes "MAIN ST", and text of blanks alone becomes empty.
void GCRequest::removeBlankSpaces(char* text, int length) {
    if (!text)
        return;
    int end = length;
    while (end > 0 && text[end - 1] == ' ')
        --end;
    int from = 0;
    while (from < end && text[from] == ' ')
        ++from;
    int to = 0;
    bool blank = false;
    for (; from < end; ++from) {
        if (text[from] == ' ') {
            blank = true;
            continue;
        }
        // The separator is written only when a further character follows, and it takes the place
        // of at least one skipped blank, so the write position never overtakes the read position.
        if (blank && to > 0)
            text[to++] = m_separator;
        blank = false;
        text[to++] = text[from];
    }
    text[to] = '\0';
}

void GCRequest::printIntersection(char* record, COruString& out) {
    GCStyleInts* ints = m_pLayer->getStyle()->getStyleInts();
    COruString shape("<FIELD type=\"-98\" name=\"SHAPEFIELD\">\r\n<FIELDVALUE>\r\n");
    shape += record + m_nCandidateLength;
    shape += "\r\n</FIELDVALUE>\r\n</FIELD>\r\n";

    // This overwrites the first byte of the point text. The shape element therefore has to be
    // built before it, and a caller that needs the point must copy it before the call.
    record[m_nCandidateLength] = '\0';
    // The first street's part ends at the separator position, held within
    // the record. Each street's text is made of its fields, cut by their
    // widths, so that a field filled to its last byte is not glued to the
    // next one ("SW" and "SOUTH" stay two words).
    int p = std::max(0, std::min(ints->getSeparatorPosition(), m_nCandidateLength));
    std::vector<std::pair<int, int>> spans;
    for (int i = 0; i < ints->getFieldCount(); ++i) {
        const IntsFieldInfo_tag& f = ints->getField(i);
        // Field starts count from 1, and both ends are held within the fields' part of the record.
        // With a candidate length of 40, start 1 and width 10 give bytes 0 to 9, while start 36
        // and width 10 give 35 to 39.
        const int start = std::max(0, std::min(f.start - 1, m_nCandidateLength));
        const int end = std::max(start, std::min(f.start - 1 + f.width, m_nCandidateLength));
        spans.emplace_back(start, end);
    }
    // The words are printed in record order, whatever order the style lists its fields in.
    std::sort(spans.begin(), spans.end());
    std::string street1, street2;
    for (const auto& span : spans) {
        // A field belongs to the street in which it starts; one starting exactly at the separator
        // position goes to the second street.
        std::string& street = span.first < p ? street1 : street2;
        street.append(record + span.first, static_cast<size_t>(span.second - span.first));
        street += ' ';
    }
    // The added zero byte gives removeBlankSpaces room for its terminator and keeps the string
    // non-empty even when a street has no fields. The lengths passed below leave it out.
    street1 += '\0';
    street2 += '\0';
    removeBlankSpaces(&street1[0], static_cast<int>(street1.size()) - 1);
    removeBlankSpaces(&street2[0], static_cast<int>(street2.size()) - 1);
    // The strings keep their old size after the blanks are squeezed out, so c_str() is used to
    // stop at the new terminator.
    std::string value = std::string(street1.c_str()) + " " +
                        static_cast<const char*>(ints->getSeparator()) + " " + street2.c_str();
    COruString v(value.c_str());
    char buffer[128];
    std::snprintf(buffer, sizeof buffer,
                  "<FIELD type=\"12\" name=\"ADDRESSFOUND\" size=\"%d\" precision=\"0\">\r\n",
                  v.length());
    out += buffer;
    out += "<FIELDVALUE valuestring=\"";
    out += gcXmlValue(v);
    out += "\" />\r\n</FIELD>\r\n";
    out += shape;
}

// Runs the steps in a fixed order: engine, standardizing, candidate list, two index searches,
// pairing, matching, output. Failures up to the index service return false with nothing written;
// from the searches on, an empty or failed step writes a count of 0 and returns true.
bool GCRequest::processInts(IOruServerOutputStream* out) {
    GCStyle* style = m_pLayer->getStyle();
    GCStyleInts* ints = style->getStyleInts();
    if (!ints)
        return false;
    printMsg(ORU_LEVEL_INFO1, COruUString("--- PROCESS INTERSECTION STARTED ---"));

    // Common exit for failures after the engine is taken: it sets the error text, gives back the
    // list and case, and yields the false that processInts returns.
    auto fail = [this](const char* key, const COruString* argument = nullptr) {
        setErrorKey(key, argument);
        closeMTCH();
        return false;
    };
    gcReqLog(ORU_LEVEL_INFO3, "msgSTDIR", &style->getDir());
    COruString stnFile = ints->getSTNfile();
    gcReqLog(ORU_LEVEL_INFO3, "msgSTNFILE", &stnFile);
    if (!useEngine(true, stnFile))
        return false;
    COruString keyName = m_pEngine->getKeyName();
    gcReqLog(ORU_LEVEL_INFO3, "msgMKNAME", &keyName);
    gcReqLog(ORU_LEVEL_INFO3, "msgADDRSTRT");
    ints->formAddressString(m_values, m_address);
    if (!m_pWrapper->asProcStan(m_pStan, m_address))
        return fail("msgADDRERR", &m_address);
    ints->setMatchKeyZone(m_pWrapper, m_pKey, keyName, m_values);
    gcReqLog(ORU_LEVEL_INFO3, "msgADDRFNSH", &m_address);
    // Both lengths must be set before findIntersections and printIntersection, which take their
    // offsets from them. A candidate length of 200 gives a record of 350 bytes with the point text
    // at offset 200.
    m_nCandidateLength = ints->getCandidateLength();
    m_nIntsRecordLength = m_nCandidateLength + GC_INTS_POINT_BYTES;
    if (!m_pWrapper->mtNewList(m_pMatcher, m_nIntsRecordLength, &m_pCands)) {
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

    COruString street1, street2, zone;
    // A street field that cannot be read is searched as empty text rather than treated as an
    // error.
    if (!matchKeyField(keyName, ints->getMKFieldName1(), street1))
        street1 = "";
    if (!matchKeyField(keyName, ints->getMKFieldName2(), street2))
        street2 = "";
    if (ints->getMKFieldNameZone().length() == 0 ||
        !matchKeyField(keyName, ints->getMKFieldNameZone(), zone))
        zone = "";
    COruString fields;
    ints->getFields(fields);
    // The shape is requested along with the style's fields because the vertices are taken from the
    // rows' geometry.
    fields += " #SHAPE#";
    // Builds the index expression for one street and adds the zone when there is one. With index
    // fields NAME and ZONE, plain values MAIN and 12345 give NAME="MAIN"? & ZONE="12345"?.
    auto search = [&](const COruString& street) {
        COruString expression(ints->getIndexField());
        expression += "=\"";
        expression += gcIndexQuoted(street);
        expression += "\"?";
        if (zone.length() > 0) {
            expression += " & ";
            expression += ints->getIndexFieldZone();
            expression += "=\"";
            expression += gcIndexQuoted(zone);
            expression += "\"?";
        }
        TOruRef<COruGCQueryImpl> query(new COruGCQueryImpl(COruUString(fields), COruUString(),
                                                           COruUString(expression), COruUString()));
        return TOruRef<IOruCursor>(indexService->findCandidates(query.get(), m_dSpelling));
    };
    TOruRef<IOruCursor> cursor1 = search(street1);
    if (!cursor1 || cursor1->hasMore() != 1) {
        writeCount(out, 0);
        gcReqLog(ORU_LEVEL_INFO1, "msgNOCNDSTR1");
        closeMTCH();
        return true;
    }
    TOruRef<IOruCursor> cursor2 = search(street2);
    indexService.reset();
    if (!cursor2 || cursor2->hasMore() != 1) {
        writeCount(out, 0);
        gcReqLog(ORU_LEVEL_INFO1, "msgNOCNDSTR2");
        closeMTCH();
        return true;
    }
    bool found = findIntersections(m_pMatcher, m_pCands, cursor1.get(), cursor2.get());
    // The cursors may go only after findIntersections has returned, because its vertex entries
    // borrow rows that the cursors keep.
    cursor1.reset();
    cursor2.reset();
    if (!found) {
        writeCount(out, 0);
        gcReqLog(ORU_LEVEL_INFO1, "msgNOINTS");
        closeMTCH();
        return true;
    }
    if (m_pWrapper->mtMatch(m_pMatcher, m_pRules, m_pCands, &m_pCase) == MTCHWrapper::MTCH_FAILED) {
        writeCount(out, 0);
        gcReqLog(ORU_LEVEL_ERROR, "msgMTCHERR");
        closeMTCH();
        return true;
    }

    std::vector<char> record(static_cast<size_t>(m_nIntsRecordLength) + 1, '\0');
    std::string lastPoint;
    int count = 0;
    // Ranks are requested as -1, -2 and so on, until the matcher has no more, the score drops too
    // low or enough features are written.
    for (int rank = -1; rank >= -32767; --rank) {
        int score = 0;
        // printIntersection puts a terminator into the record, so the buffer is cleared before the
        // next rank is read.
        std::fill(record.begin(), record.end(), '\0');
        if (!getCandidateInts(m_pMatcher, m_pCase, rank, score, record.data()))
            break;
        // Stopping here instead of skipping relies on the ranks coming in falling order of score.
        if (score < m_nMinScore)
            break;
        record[static_cast<size_t>(m_nIntsRecordLength)] = '\0';
        std::string point(record.data() + m_nCandidateLength);
        // Several segment pairs can meet at one crossing and give the same point text. A run of
        // equal points is written once, for its first rank: points A, A, B give two features.
        if (point != lastPoint) {
            lastPoint = point;
            ++count;
            char buffer[256];
            std::snprintf(buffer, sizeof buffer,
                          "<FEATURE featureid=\"%d\">\r\n"
                          "<FIELD type=\"4\" name=\"SCORE\" size=\"5\" precision=\"0\">\r\n"
                          "<FIELDVALUE valuestring=\"%d\" />\r\n</FIELD>\r\n",
                          count, score);
            COruString text(buffer);
            printIntersection(record.data(), text);
            text += "</FEATURE>\r\n";
            out->write(text);
        }
        // The limit is tested after writing, and count must be above 0, so a limit of 0 still lets
        // one feature through.
        if (count >= m_nMaxCandidates && count > 0)
            break;
    }
    writeCount(out, count);
    closeMTCH();
    gcReqLog(ORU_LEVEL_INFO3, "msgINTSFIN");
    return true;
}
