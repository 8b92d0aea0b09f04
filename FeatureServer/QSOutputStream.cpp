/*
 * Writes the features a query selects as one XML answer. writeFeatures runs the search, skips the
 * records before the first wanted one and has writeFeature build each feature in a reused buffer
 * that is sent with a single write. Flags, formatter, separators and limits have to be set before
 * the search, since they decide what is written and how. Failed writes are remembered in
 * m_writeFailed while the work goes on, and writeClosing or writeFailure ends the document and
 * reports them.
 */
#include "QSOutputStream.h"

#include <cstdio>
#include <type_traits>
#include <vector>

#include "CFormatter.h"
#include "COruEnvelopeImpl.h"
#include "COruString.h"
#include "COruVariant.h"
#include "IOruComponentStatus.h"
#include "IOruCursor.h"
#include "IOruEnvelope.h"
#include "IOruFeature.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureGeometry.h"
#include "IOruField.h"
#include "IOruPolygon.h"
#include "IOruQuery.h"
#include "IOruRow.h"
#include "IOruServerOutputStream.h"
#include "IOruTable.h"
#include "OruDataIds.h"
#include "VxlEscape.h"

namespace {

const char kQsOpening[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML version=\"1.1\">\r\n"
    "<RESPONSE>\r\n<FEATURES>\r\n";
const char kQsClosing[] = "</FEATURES>\r\n</RESPONSE>\r\n</VELXML>\r\n";

// Surrogates pass this test; qsAppendXmlChar checks for them separately.
bool qsXmlCharAllowed(char16_t c) {
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

// The caller has to rule out surrogates beforehand, since they would be encoded like any other
// value. U+20AC, for instance, takes the three-byte branch and gives E2 82 AC.
void qsAppendUtf8(uint32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        const char b[2] = {static_cast<char>(0xC0 | (c >> 6)),
                           static_cast<char>(0x80 | (c & 0x3F))};
        out.append(b, 2);
    } else if (c < 0x10000) {
        const char b[3] = {static_cast<char>(0xE0 | (c >> 12)),
                           static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F))};
        out.append(b, 3);
    } else {
        const char b[4] = {
            static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(b, 4);
    }
}

// Whether the character goes into the text as it is, in a plain run.
bool qsPlainAscii(uint32_t c) {
    // Has to refuse each character that qsAppendXmlChar turns into something else, because
    // whatever passes here is copied unchanged as a single byte.
    return c < 0x80 && c >= 0x20 && c != '&' && c != '\'' && c != '"' && c != '<' && c != '>';
}

// A character outside a plain run: markup and white space controls as
// entities, what XML cannot carry as U+FFFD, the rest in UTF-8.
void qsAppendXmlChar(uint32_t c, std::string& out) {
    switch (c) {
    case '&':
        out += "&amp;";
        return;
    case '\'':
        out += "&apos;";
        return;
    case '"':
        out += "&quot;";
        return;
    case '<':
        out += "&lt;";
        return;
    case '>':
        out += "&gt;";
        return;
    // White space controls become character references because an XML parser turns literal ones
    // inside an attribute value into spaces.
    case '\t':
        out += "&#9;";
        return;
    case '\n':
        out += "&#10;";
        return;
    case '\r':
        out += "&#13;";
        return;
    default:
        break;
    }
    // qsAppendXmlText joins valid pairs before it gets here, so a surrogate at this point is
    // unpaired. The range test comes first because the cast keeps only 16 bits: 0x1FFFF would
    // otherwise be judged as 0xFFFF and replaced.
    if (c < 0x10000 &&
        (!qsXmlCharAllowed(static_cast<char16_t>(c)) || (c >= 0xD800 && c <= 0xDFFF)))
        c = 0xFFFD;
    qsAppendUtf8(c, out);
}

// Appends the plain run that starts at i; the index after it.
template <class Unit> int32_t qsTakeRun(const Unit* s, int32_t i, int32_t n, std::string& out) {
    int32_t j = i;
    while (j < n && qsPlainAscii(static_cast<std::make_unsigned_t<Unit>>(s[j])))
        ++j;
    // The string grows once for the whole run and is filled in place; an empty run leaves it
    // alone.
    if (j > i) {
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(j - i));
        char* d = &out[at];
        for (int32_t k = i; k < j; ++k)
            *d++ = static_cast<char>(s[k]);
    }
    return j;
}

} // namespace

// The text as vxlXmlText writes it (what XML cannot carry replaced by
// U+FFFD, the markup characters and the white space controls as entities,
// UTF-8), appended in one pass without the copies.
void qsAppendXmlText(const COruUString& text, std::string& out) {
    const char16_t* s = text.getBuffer();
    const int32_t n = text.length();
    if (!s)
        return;
    int32_t i = 0;
    while (i < n) {
        // A run of plain ASCII at once.
        i = qsTakeRun(s, i, n, out);
        if (i == n)
            break;
        const char16_t c = s[i++];
        // The index has already moved past c, so i < n guards the look at the second half; a high
        // surrogate at the very end falls through and becomes U+FFFD. D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
            const uint32_t cp = 0x10000u + ((static_cast<uint32_t>(c) - 0xD800u) << 10) +
                                (static_cast<uint32_t>(s[i]) - 0xDC00u);
            ++i;
            qsAppendUtf8(cp, out);
            continue;
        }
        qsAppendXmlChar(c, out);
    }
}

// Meant for ASCII only. Each byte is taken as a code point of its own, so UTF-8 passed in here
// would be encoded a second time: the byte E9 comes out as C3 A9.
void qsAppendXmlAscii(const char* s, int32_t n, std::string& out) {
    int32_t i = 0;
    while (i < n) {
        i = qsTakeRun(s, i, n, out);
        if (i == n)
            break;
        qsAppendXmlChar(static_cast<unsigned char>(s[i++]), out);
    }
}

namespace {} // namespace

QSOutputStream::QSOutputStream(IOruServerOutputStream* response, int removeWhiteSpace)
    : m_response(oruWithRef(response)), m_removeWhiteSpace(removeWhiteSpace) {}

QSOutputStream::QSOutputStream(IOruServerOutputStream* response) : QSOutputStream(response, 0) {}

QSOutputStream::~QSOutputStream() {
    oruRelease(m_response);
    oruRelease(m_globalEnvelope);
}

void QSOutputStream::setFlags(bool returnGeometry, bool returnFields, bool returnEnvelope,
                              bool compact, bool escapeStrings, bool countOnly,
                              bool globalEnvelope) {
    m_returnGeometry = returnGeometry;
    m_returnFields = returnFields;
    m_returnEnvelope = returnEnvelope;
    m_compact = compact;
    m_escapeStrings = escapeStrings;
    m_countOnly = countOnly;
    // Each call starts a new total. Whether m_globalEnvelope is set also serves as the switch that
    // the search and the closing test.
    oruRelease(m_globalEnvelope);
    m_globalEnvelopeEmpty = true;
    if (globalEnvelope)
        m_globalEnvelope = new COruEnvelopeImpl();
}

// The format is kept but not owned: the destructor leaves it alone and setSeparators passes it on
// again, so it has to stay valid while the writer is in use. Both helpers are rebuilt because they
// were made with the previous format.
void QSOutputStream::setFormatter(icu::NumberFormat* formatter) {
    m_formatter = formatter;
    m_numbers = XmlNumberText(formatter);
    m_geometryWriter = XmlGeometry(m_formatter, m_cs, m_ts);
}

void QSOutputStream::setFormatter(CFormatter* formatter) {
    // Without a formatter the format is null: envelopes then fall back to eight decimals and
    // doubles take the variant's own text.
    setFormatter(formatter ? const_cast<icu::NumberFormat*>(formatter->getNumberFormat())
                           : nullptr);
}

void QSOutputStream::setSeparators(const COruUString& coordinateSeparator,
                                   const COruUString& tupleSeparator) {
    m_cs = coordinateSeparator;
    m_ts = tupleSeparator;
    // Rebuilt from the current format and separators, as in setFormatter, so the two setters can
    // be called in either order.
    m_geometryWriter = XmlGeometry(m_formatter, m_cs, m_ts);
}

// A limit of 0 means no search at all and a negative one means no limit. Records are counted from
// 1, so a begin record of 0 or 1 starts with the first.
void QSOutputStream::setLimits(int featureLimit, int beginRecord) {
    m_featureLimit = featureLimit;
    m_beginRecord = beginRecord;
}

bool QSOutputStream::put(const std::string& text) {
    if (!m_response)
        return false;
    const bool ok = m_response->write(text.data(), static_cast<unsigned long>(text.size())) == 1;
    // Once set, the flag stays set, so callers may ignore the result of a single write and the
    // closing still reports the failure.
    m_writeFailed = m_writeFailed || !ok;
    return ok;
}

void QSOutputStream::writeOpening() {
    if (m_opened)
        return;
    // Set before the write, so the opening is attempted once at most, whatever becomes of it.
    m_opened = true;
    put(kQsOpening);
}

// ---- search ------------------------------------------------------------------

int QSOutputStream::writeFeatures(IOruFeatureClass* featureClass, IOruQuery* query,
                                  IOruComponentStatus* status) {
    if (!featureClass || !query || m_featureLimit == 0) {
        writeOpening();
        return 0;
    }
    // A bare count can be left to the table without reading rows. When the overall envelope is
    // wanted too, the rows have to be visited, so that case goes on to the search.
    if (m_countOnly && !m_globalEnvelope) {
        TOruRef<IOruTable> table = oruQuery<IOruTable>(featureClass, ORU_IID_TABLE);
        const int count = table ? table->getRecCount(query) : 0;
        writeOpening();
        m_hasMore = false;
        return count;
    }
    TOruRef<IOruCursor> cursor(featureClass->search(query));
    if (!cursor) {
        writeOpening();
        return 0;
    }
    // Tested before the opening is written: a search that fails at the start has sent nothing from
    // this call.
    if (!cursor->isValid()) {
        m_error.remove();
        cursor->getError(m_error);
        return -1;
    }
    writeOpening();
    int seen = 0, met = 0;
    while (cursor->hasMore() == 1) {
        if (status && status->isInterrupted() == 1)
            break;
        TOruRef<IOruRow> row(cursor->next());
        if (!row)
            continue;
        TOruRef<IOruFeature> feature = oruQuery<IOruFeature>(row.get(), ORU_IID_FEATURE);
        row.reset();
        if (!feature)
            continue;
        // Rows that are not features have dropped out above and count neither here nor towards the
        // limit. With a begin record of 11 and a limit of 10, features 1 to 10 are skipped and 11
        // to 20 written.
        if (++seen < m_beginRecord)
            continue;
        if (!m_countOnly)
            writeFeature(feature.get());
        if (m_globalEnvelope) {
            TOruRef<IOruFeatureGeometry> geometry(feature->getGeometry());
            TOruRef<IOruEnvelope> envelope(geometry ? geometry->getEnvelope() : nullptr);
            addToGlobal(envelope.get());
        }
        ++met;
        if (m_featureLimit > 0 && met >= m_featureLimit)
            break;
    }
    // Asked after the loop, so that leaving at the limit or on an interruption also reports the
    // features that remain.
    m_hasMore = cursor->hasMore() == 1;
    // A search that broke off on the way has not returned what it selected.
    if (!cursor->isValid()) {
        m_error.remove();
        cursor->getError(m_error);
        return -1;
    }
    return met;
}

void QSOutputStream::addToGlobal(IOruEnvelope* envelope) {
    if (!m_globalEnvelope || !envelope)
        return;
    m_globalEnvelope->add(*envelope);
    // Remembers that something was added; without it, writeGlobalEnvelope could not tell an
    // untouched envelope from a real extent.
    m_globalEnvelopeEmpty = false;
}

// ---- one feature -------------------------------------------------------------

int QSOutputStream::writeFeature(IOruFeature* feature) {
    // With all three parts switched off, not even an empty element is written. The result is 1
    // even if the write below fails; that failure shows only in m_writeFailed.
    if (!feature || (!m_returnEnvelope && !m_returnFields && !m_returnGeometry))
        return 1;
    // One write per feature, in a buffer kept from feature to feature.
    std::string& text = m_featureText;
    text.assign("<FEATURE>\r\n");
    TOruRef<IOruFeatureGeometry> geometry(feature->getGeometry());
    if (m_returnEnvelope && geometry) {
        TOruRef<IOruEnvelope> envelope(geometry->getEnvelope());
        if (envelope)
            appendEnvelope(envelope.get(), text);
    }
    if (m_returnFields) {
        TOruRef<IOruRow> row = oruQuery<IOruRow>(feature, ORU_IID_ROW);
        if (m_newFieldsFormat)
            appendRow2(row.get(), text);
        else
            appendRow(row.get(), text);
    }
    if (m_returnGeometry && geometry)
        appendGeometry(geometry.get(), text);
    text += "</FEATURE>\r\n";
    put(text);
    return 1;
}

std::string QSOutputStream::valueText(IOruRow* row, int index) {
    std::string text;
    appendValue(row, index, text);
    return text;
}

// Tries the direct forms first: a double through the number format, ASCII text handed out by the
// variant, then the digits of a whole number. Everything else goes through toString and the
// escaping of wide text. A missing value adds nothing, which leaves the attribute empty.
void QSOutputStream::appendValue(IOruRow* row, int index, std::string& out) {
    TOruRef<COruVariant> value(row ? row->getValue(index) : nullptr);
    if (!value)
        return;
    if (value->type() == ORU_VT_DOUBLE && m_formatter) {
        m_numbers.append(static_cast<double>(*value.get()), out);
        return;
    }
    // Every value is escaped, whatever the request's escape switch says: an
    // unescaped value could end the attribute and add markup of its own.
    const char* ascii = nullptr;
    int32_t length = 0;
    if (value->asciiText(ascii, length, m_removeWhiteSpace != 0)) {
        qsAppendXmlAscii(ascii, length, out);
        return;
    }
    const long kind = value->type();
    if (kind == ORU_VT_LONG || kind == ORU_VT_SHORT) {
        // A whole number's plain text form (its digits right-aligned in 15
        // places, trimmed on request) written here, without a wide text
        // made and read back for each one.
        const long long number = kind == ORU_VT_LONG
                                     ? static_cast<long long>(static_cast<long>(*value.get()))
                                     : static_cast<long long>(static_cast<short>(*value.get()));
        // Filled from the end backwards, because the digits come out lowest first. A 64-bit value
        // needs at most 19 digits and a sign, so 24 places are enough.
        char digits[24];
        char* end = digits + sizeof digits;
        char* p = end;
        // Negated as an unsigned number, because the lowest signed value has no positive
        // counterpart and negating it directly would overflow.
        unsigned long long rest =
            number < 0 ? 0ull - static_cast<unsigned long long>(number) : number;
        // The body runs before the test so that 0 still yields one digit.
        do {
            *--p = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest);
        if (number < 0)
            *--p = '-';
        const std::size_t length = static_cast<std::size_t>(end - p);
        // -42 takes 3 places and gets 12 spaces in front; a number of 15 places or more gets none.
        if (!m_removeWhiteSpace && length < 15)
            out.append(15 - length, ' ');
        out.append(p, length);
        return;
    }
    COruUString text = value->toString();
    if (m_removeWhiteSpace)
        text.trim();
    qsAppendXmlText(text, out);
}

// Keeps the escaped name of each column, ready in both row forms, so that it is built again only
// when another field object turns up at that index. The returned reference points into a vector
// that a later call may enlarge, so use it before asking for the next column. The index must not
// be negative.
const QSOutputStream::FieldName& QSOutputStream::fieldName(int index, IOruField* field) {
    if (static_cast<std::size_t>(index) >= m_fieldNames.size())
        m_fieldNames.resize(static_cast<std::size_t>(index) + 1);
    FieldName& known = m_fieldNames[static_cast<std::size_t>(index)];
    if (known.field.get() != field) {
        // The field is held, so that its address names it while it is here.
        known.field.reset(oruWithRef(field));
        std::string name;
        qsAppendXmlText(field->getName(), name);
        known.attribute = name + "=\"";
        known.element = "<FIELD name=\"" + name + "\" value=\"";
    }
    return known;
}

// Writes the row as one element with the field names as attribute names. A missing field is
// skipped, but the others keep their own index, so names and values stay matched.
void QSOutputStream::appendRow(IOruRow* row, std::string& text) {
    if (!row || row->getFieldCount() <= 0)
        return;
    text += "<FIELDS ";
    const int n = row->getFieldCount();
    for (int i = 0; i < n; ++i) {
        TOruRef<IOruField> field(row->getField(i));
        if (!field)
            continue;
        text += fieldName(i, field.get()).attribute;
        appendValue(row, i, text);
        text += "\" ";
    }
    text += "/>\r\n";
}

// The form writeFeature picks when m_newFieldsFormat is set. Each field is an element of its own
// with its name as an attribute value, so the name need not be a valid XML attribute name.
void QSOutputStream::appendRow2(IOruRow* row, std::string& text) {
    if (!row || row->getFieldCount() <= 0)
        return;
    text += "<FIELDS>\r\n";
    const int n = row->getFieldCount();
    for (int i = 0; i < n; ++i) {
        TOruRef<IOruField> field(row->getField(i));
        if (!field)
            continue;
        text += fieldName(i, field.get()).element;
        appendValue(row, i, text);
        text += "\" />\r\n";
    }
    text += "</FIELDS>\r\n";
}

void QSOutputStream::appendGeometry(IOruGeometry* geometry, std::string& text) {
    if (!geometry)
        return;
    m_geometryWriter.writeShape(geometry, text, m_compact);
}

// Sends a single row at once, outside the feature buffer. As in the two methods after it, nothing
// is sent when there is no text.
void QSOutputStream::writeRow(IOruRow* row) {
    std::string text;
    appendRow(row, text);
    if (!text.empty())
        put(text);
}

void QSOutputStream::writeRow2(IOruRow* row) {
    std::string text;
    appendRow2(row, text);
    if (!text.empty())
        put(text);
}

void QSOutputStream::writeGeometry(IOruGeometry* geometry) {
    std::string text;
    appendGeometry(geometry, text);
    if (!text.empty())
        put(text);
}

// The envelope must not be null; both callers test it first.
void QSOutputStream::appendEnvelope(IOruEnvelope* envelope, std::string& out) {
    const double minX = envelope->getMinX(), minY = envelope->getMinY();
    const double maxX = minX + envelope->getWidth(), maxY = minY + envelope->getHeight();
    out += "<ENVELOPE ";
    if (m_formatter) {
        out += "minx=\"";
        m_numbers.append(minX, out);
        out += "\" miny=\"";
        m_numbers.append(minY, out);
        out += "\" maxx=\"";
        m_numbers.append(maxX, out);
        out += "\" maxy=\"";
        m_numbers.append(maxY, out);
        out += "\"";
    } else {
        const char* format = "minx=\"%.8f\" miny=\"%.8f\" maxx=\"%.8f\" maxy=\"%.8f\"";
        // Formatted twice, first only to learn the length: a very large double printed with %.8f
        // can run to hundreds of digits, too many for a modest fixed buffer. The extra byte holds
        // the terminating null, which is not appended.
        const int need = std::snprintf(nullptr, 0, format, minX, minY, maxX, maxY);
        if (need > 0) {
            std::vector<char> buffer(static_cast<std::size_t>(need) + 1);
            std::snprintf(buffer.data(), buffer.size(), format, minX, minY, maxX, maxY);
            out.append(buffer.data(), static_cast<std::size_t>(need));
        }
    }
    out += "/>\r\n";
}

void QSOutputStream::writeEnvelope(IOruEnvelope* envelope) {
    if (!envelope)
        return;
    std::string text;
    appendEnvelope(envelope, text);
    put(text);
}

void QSOutputStream::writeGlobalEnvelope() {
    if (m_globalEnvelope && !m_globalEnvelopeEmpty)
        writeEnvelope(m_globalEnvelope);
}

// Answers one polygon as a single feature without a search, sending it in pieces instead of
// through the feature buffer. A null polygon gives an empty FEATURE element. The result covers
// only the last write; earlier failures come out in writeClosing.
int QSOutputStream::writeBufferPolygon(IOruPolygon* polygon, IOruComponentStatus* status) {
    (void)status;
    writeOpening();
    put("<FEATURE>\r\n");
    TOruRef<IOruEnvelope> envelope(polygon ? polygon->getEnvelope() : nullptr);
    if (m_returnEnvelope && envelope)
        writeEnvelope(envelope.get());
    addToGlobal(envelope.get());
    if (m_returnGeometry)
        writeGeometry(polygon);
    return put("</FEATURE>\r\n") ? 1 : 0;
}

// ---- the end of the answer -----------------------------------------------------

int QSOutputStream::writeClosing(int count) {
    // Does nothing after a normal search, but keeps the document whole when nothing was written
    // before.
    writeOpening();
    char line[96];
    std::snprintf(line, sizeof line, "<FEATURECOUNT count=\"%d\" hasmore=\"%s\" />\r\n", count,
                  m_hasMore ? "true" : "false");
    put(line);
    writeGlobalEnvelope();
    put(kQsClosing);
    // finish is called even after a failed write, and the result is 1 only when it and all the
    // writes succeeded.
    const int finished = m_response ? m_response->finish() : 0;
    return finished == 1 && !m_writeFailed ? 1 : 0;
}

// Ends the document in place of writeClosing, without count or envelope. Its text begins by
// closing FEATURES, so the opening must already have been written.
int QSOutputStream::writeFailure(const COruUString& message) {
    std::string text = "</FEATURES>\r\n<ERROR>";
    text += vxlXmlText(message);
    text += "</ERROR>\r\n</RESPONSE>\r\n</VELXML>\r\n";
    put(text);
    const int finished = m_response ? m_response->finish() : 0;
    return finished == 1 && !m_writeFailed ? 1 : 0;
}
