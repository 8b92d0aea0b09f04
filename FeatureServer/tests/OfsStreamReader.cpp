/*
 * Decodes a binary feature stream in one forward pass and stops at the first breach of the format
 * with a short text in problem. decode moves a Bytes cursor over the input and hands point
 * sequences to readSequence and field values to readValue. The row header governs the records
 * after it: hasValue and inNullBitmap pick from its field types which fields carry a value and
 * which a null bit. Stream's lookups by name rebuild the same two sets to turn a field name into a
 * position.
 */
#include "OfsStreamReader.h"

#include <cstring>

namespace ofsread {

namespace {

// Bytes with a read position; every read checks what is left.
class Bytes {
  public:
    // Keeps a reference, not a copy: the string must outlive the reader.
    explicit Bytes(const std::string& b) : m_b(b) {}
    std::size_t left() const { return m_b.size() - m_at; }
    std::size_t at() const { return m_at; }
    bool u8(uint8_t& v) {
        if (left() < 1)
            return false;
        v = static_cast<uint8_t>(m_b[m_at++]);
        return true;
    }
    bool peek(uint8_t& v) const {
        if (left() < 1)
            return false;
        v = static_cast<uint8_t>(m_b[m_at]);
        return true;
    }
    // Most significant byte first: 01 02 read with n = 2 gives 258. When too few bytes are left,
    // neither the position nor v changes.
    bool be(int n, uint64_t& v) {
        if (left() < static_cast<std::size_t>(n))
            return false;
        v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | static_cast<uint8_t>(m_b[m_at++]);
        return true;
    }
    bool u16(uint16_t& v) {
        uint64_t w;
        if (!be(2, w))
            return false;
        v = static_cast<uint16_t>(w);
        return true;
    }
    bool i16(int16_t& v) {
        uint16_t w;
        if (!u16(w))
            return false;
        v = static_cast<int16_t>(w);
        return true;
    }
    bool u32(uint32_t& v) {
        uint64_t w;
        if (!be(4, w))
            return false;
        v = static_cast<uint32_t>(w);
        return true;
    }
    bool i32(int32_t& v) {
        uint32_t w;
        if (!u32(w))
            return false;
        v = static_cast<int32_t>(w);
        return true;
    }
    bool i64(int64_t& v) {
        uint64_t w;
        if (!be(8, w))
            return false;
        v = static_cast<int64_t>(w);
        return true;
    }
    bool f32(float& v) {
        uint32_t w;
        if (!u32(w))
            return false;
        // The bits are copied as they are; a cast would convert the integer's value instead.
        std::memcpy(&v, &w, 4);
        return true;
    }
    bool f64(double& v) {
        uint64_t w;
        if (!be(8, w))
            return false;
        std::memcpy(&v, &w, 8);
        return true;
    }
    // The terminating zero is consumed but not stored. Without one in the rest of the data the
    // read fails and the position stays.
    bool cstring(std::string& v) {
        const std::size_t end = m_b.find('\0', m_at);
        if (end == std::string::npos)
            return false;
        v.assign(m_b, m_at, end - m_at);
        m_at = end + 1;
        return true;
    }
    bool raw(std::size_t n, std::string& v) {
        if (left() < n)
            return false;
        v.assign(m_b, m_at, n);
        m_at += n;
        return true;
    }
    // Bits from the least significant bit of each byte upward.
    bool bits(int n, uint64_t& v) {
        v = 0;
        for (int i = 0; i < n; ++i) {
            // A new byte is fetched only when the last one is used up, so a value may span bytes
            // and the next call goes on in the middle of one. For the byte B5, bits(3) gives 5 and
            // a following bits(5) gives 22.
            if (m_bit == 0) {
                if (left() < 1)
                    return false;
                m_byte = static_cast<uint8_t>(m_b[m_at++]);
            }
            v |= static_cast<uint64_t>((m_byte >> m_bit) & 1) << i;
            m_bit = (m_bit + 1) & 7;
        }
        return true;
    }
    // m_at already stands past the byte being split, so dropping its remaining bits is all that is
    // needed before whole bytes are read again.
    void alignToByte() { m_bit = 0; }

  private:
    const std::string& m_b;
    std::size_t m_at = 0;
    int m_bit = 0;
    uint8_t m_byte = 0;
};

// These types must be the ones readValue has a case for: a type listed only here would be given a
// value without any byte being consumed.
bool hasValue(int16_t type) {
    switch (type) {
    case -99:
    case -7:
    case 4:
    case 5:
    case 6:
    case 8:
    case 12:
    case 13:
    case 15:
    case 91:
        return true;
    default:
        return false;
    }
}

// Type -99 has a value but no null bit, so a field's position in values and its position in isNull
// can differ.
bool inNullBitmap(int16_t type) {
    return hasValue(type) && type != -99;
}

// One point sequence of a path or ring.
bool readSequence(Bytes& in, double accuracy, Sequence& out, bool& plain, std::string& problem) {
    uint32_t n = 0;
    if (!in.u32(n))
        return problem = "sequence count cut off", false;
    out.clear();
    plain = false;
    // An empty sequence is its count alone, with no width byte and no start point.
    if (n == 0)
        return true;
    // Each point needs at least one bit: a count beyond the bytes is broken.
    if (n > in.left() * 8 + 1)
        return problem = "sequence count beyond the data", false;
    uint8_t width = 0;
    Point p;
    if (!in.u8(width) || !in.f64(p.x) || !in.f64(p.y))
        return problem = "sequence start cut off", false;
    out.push_back(p);
    // Widths over 32 select the plain form: each delta is a pair of full doubles and accuracy
    // plays no part.
    if (width > 32) {
        plain = true;
        for (uint32_t i = 1; i < n; ++i) {
            double dx, dy;
            if (!in.f64(dx) || !in.f64(dy))
                return problem = "plain deltas cut off", false;
            p.x += dx;
            p.y += dy;
            out.push_back(p);
        }
        return true;
    }
    int gx = 0, gy = 0;
    for (uint32_t k = 1; k < n; ++k) {
        // A header of 3 + 3 bits stands before points 1, 17, 33 and so on, and holds for up to 16
        // deltas.
        if ((k - 1) % 16 == 0) {
            uint64_t cx, cy;
            if (!in.bits(3, cx) || !in.bits(3, cy))
                return problem = "group header cut off", false;
            // The header says how many bits narrower than width the group is: width 12 with cx 3
            // and cy 0 gives 9 bits for each x delta and 12 for each y delta.
            gx = width - static_cast<int>(cx);
            gy = width - static_cast<int>(cy);
            if (gx < 0 || gy < 0)
                return problem = "group width below 0", false;
        }
        double d[2] = {0.0, 0.0};
        const int g[2] = {gx, gy};
        for (int c = 0; c < 2; ++c) {
            // Width 0 stores no bits for this axis, and the coordinate stays as it was throughout
            // the group.
            if (g[c] == 0)
                continue;
            uint64_t v;
            if (!in.bits(g[c], v))
                return problem = "delta cut off", false;
            // Sign and magnitude, not two's complement: with 5 bits, 10011 has the sign bit set
            // and magnitude 3, so the delta is -3 times accuracy.
            const bool negative = (v >> (g[c] - 1)) & 1;
            const uint64_t magnitude = v & ((uint64_t(1) << (g[c] - 1)) - 1);
            if (negative && magnitude == 0)
                return problem = "negative zero delta", false;
            d[c] = static_cast<double>(magnitude) * accuracy;
            if (negative)
                d[c] = -d[c];
        }
        p.x += d[0];
        p.y += d[1];
        out.push_back(p);
    }
    // The next sequence starts with a whole-byte count. A bit position left over would make its
    // first bits come from this sequence's last byte.
    in.alignToByte();
    return true;
}

// Whole-number kinds widen into v.integer, reals go to v.real and texts to v.text; the members not
// used keep their defaults.
bool readValue(Bytes& in, int16_t type, Value& v, std::string& problem) {
    bool ok = true;
    switch (type) {
    case -99:
    case 4: {
        int32_t x;
        ok = in.i32(x);
        v.integer = x;
        break;
    }
    case -7: {
        uint8_t x;
        ok = in.u8(x);
        v.integer = x;
        break;
    }
    case 5: {
        int16_t x;
        ok = in.i16(x);
        v.integer = x;
        break;
    }
    case 6: {
        float x;
        ok = in.f32(x);
        v.real = x;
        break;
    }
    case 8:
        ok = in.f64(v.real);
        break;
    case 12:
    case 13:
    case 15:
        ok = in.cstring(v.text);
        break;
    case 91:
        ok = in.i64(v.integer);
        break;
    default:
        break;
    }
    if (!ok)
        problem = "value cut off";
    return ok;
}

} // namespace

std::vector<int> Stream::valueFields() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (hasValue(fields[i].type))
            out.push_back(static_cast<int>(i));
    return out;
}

std::vector<int> Stream::nullFields() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (inNullBitmap(fields[i].type))
            out.push_back(static_cast<int>(i));
    return out;
}

// values runs parallel to valueFields, not to fields, hence the index k. If two fields share a
// name, the first one answers. The pointer is valid only as long as the features are unchanged.
const Value* Stream::value(std::size_t f, const std::string& name) const {
    if (f >= features.size())
        return nullptr;
    const std::vector<int> vf = valueFields();
    for (std::size_t k = 0; k < vf.size(); ++k)
        if (fields[static_cast<std::size_t>(vf[k])].name == name)
            return &features[f].values[k];
    return nullptr;
}

// False also for a feature out of range, an unknown name and a field without a null bit, so it
// does not prove that a value exists.
bool Stream::isNull(std::size_t f, const std::string& name) const {
    if (f >= features.size())
        return false;
    const std::vector<int> nf = nullFields();
    for (std::size_t k = 0; k < nf.size(); ++k)
        if (fields[static_cast<std::size_t>(nf[k])].name == name)
            return features[f].hasNullBitmap && features[f].isNull[k];
    return false;
}

// Everything read up to a failure stays in out, which lets a caller look at the part before the
// breach.
bool decode(const std::string& bytes, Stream& out, std::string& problem, bool envelopes) {
    out = Stream();
    Bytes in(bytes);
    uint8_t a, b, status;
    if (!in.u8(a) || !in.u8(b) || a != 5 || b != 24)
        return problem = "no signature", false;
    if (!in.u8(status) || (status != 1 && status != 2))
        return problem = "bad status", false;
    out.status = status;
    if (status == 2) {
        int32_t n;
        // The sign is tested before the cast, which would turn a negative length into a huge one.
        if (!in.i32(n) || n < 0 || static_cast<std::size_t>(n) > in.left())
            return problem = "bad error text length", false;
        in.raw(static_cast<std::size_t>(n), out.error);
        if (in.left() != 0)
            return problem = "bytes after the error text", false;
        return true;
    }
    if (!in.u32(out.firstBlock) || out.firstBlock > in.left())
        return problem = "bad first block length", false;

    uint8_t tag;
    if (!in.peek(tag))
        return true; // cut off: no end marker
    // 255 means the end only as the very last byte. With more bytes behind it, the same byte is
    // the row header's field count.
    if (tag == 255 && in.left() == 1) {
        in.u8(tag);
        out.ended = true;
        return true;
    }
    // Row header.
    uint8_t count;
    in.u8(count);
    out.hasHeader = true;
    for (int i = 0; i < count; ++i) {
        Field f;
        if (!in.i16(f.type) || !in.u8(f.precision) || !in.u16(f.width) || !in.cstring(f.name))
            return problem = "row header cut off", false;
        out.fields.push_back(f);
    }
    const std::vector<int> nullSet = out.nullFields();
    const std::vector<int> valueSet = out.valueFields();
    if (in.peek(tag) && tag == 8) {
        out.scaleRecordAt = in.at();
        in.u8(tag);
        if (!in.f64(out.scale))
            return problem = "scale cut off", false;
        out.hasScale = true;
    }
    // A scale of 100 gives an accuracy of 0.01, so a magnitude of 3 moves a point by 0.03. A scale
    // of 0 gives 0 instead of a division by zero.
    const double accuracy = out.hasScale && out.scale != 0 ? 1.0 / out.scale : 0.0;
    while (in.u8(tag)) {
        if (tag == 255) {
            out.ended = true;
            if (in.left() != 0)
                return problem = "bytes after the end marker", false;
            return true;
        }
        Feature f;
        // A null bitmap comes before its record's geometry tag, so the tag is read anew below. A
        // second 9 there ends as an unknown tag.
        if (tag == 9) {
            f.hasNullBitmap = true;
            // Rounded up to whole bytes: 10 fields take 2 bytes and leave 6 unused bits, which
            // must be 0.
            const std::size_t n = (nullSet.size() + 7) / 8;
            std::string bitmap;
            if (!in.raw(n, bitmap))
                return problem = "null bitmap cut off", false;
            // Highest bit first, the reverse of Bytes::bits: field 0 is 80 hex of the first byte,
            // field 9 is 40 hex of the second.
            for (std::size_t j = 0; j < nullSet.size(); ++j)
                f.isNull.push_back((static_cast<uint8_t>(bitmap[j / 8]) >> (7 - j % 8)) & 1);
            for (std::size_t j = nullSet.size(); j < n * 8; ++j)
                if ((static_cast<uint8_t>(bitmap[j / 8]) >> (7 - j % 8)) & 1)
                    return problem = "unused bitmap bit set", false;
            if (!in.u8(tag))
                return problem = "record cut off after the bitmap", false;
        } else {
            f.isNull.assign(nullSet.size(), false);
        }
        f.geometry.tag = tag;
        switch (tag) {
        case 1: {
            uint32_t n;
            // Widened to 64 bits before multiplying, since a large count times 16 would wrap round
            // and pass. With the size proved here, the reads below cannot run short.
            if (!in.u32(n) || static_cast<uint64_t>(n) * 16 > in.left())
                return problem = "multipoint count beyond the data", false;
            Sequence s;
            for (uint32_t i = 0; i < n; ++i) {
                Point p;
                in.f64(p.x);
                in.f64(p.y);
                s.push_back(p);
            }
            f.geometry.parts.push_back(s);
            f.geometry.plain.push_back(true);
            break;
        }
        case 2:
        case 3: {
            if (!out.hasScale)
                return problem = "compressed geometry without a scale record", false;
            uint32_t n;
            if (!in.u32(n) || static_cast<uint64_t>(n) * 4 > in.left())
                return problem = "part count beyond the data", false;
            for (uint32_t i = 0; i < n; ++i) {
                Sequence s;
                bool plain = false;
                if (!readSequence(in, accuracy, s, plain, problem))
                    return false;
                f.geometry.parts.push_back(s);
                f.geometry.plain.push_back(plain);
            }
            break;
        }
        case 10:
            if (envelopes && in.peek(tag) && tag == 15) {
                in.u8(tag);
                f.geometry.hasEnvelope = true;
                for (double& e : f.geometry.envelope)
                    if (!in.f64(e))
                        return problem = "envelope cut off", false;
            }
            break;
        case 8:
            return problem = "a second scale record", false;
        default:
            return problem = "unknown record tag " + std::to_string(tag), false;
        }
        // A null field has its value in the record as well, so all of them are read and the
        // positions in values stay the same for each feature.
        for (int k : valueSet) {
            Value v;
            if (!readValue(in, out.fields[static_cast<std::size_t>(k)].type, v, problem))
                return false;
            f.values.push_back(v);
        }
        out.features.push_back(f);
    }
    return true; // no end marker: cut short
}

} // namespace ofsread
