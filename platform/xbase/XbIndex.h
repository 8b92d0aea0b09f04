#pragma once

// The attribute index of a table (".aax"): for each tag, every record's key
// of one field, sorted, so that comparisons of that field with a constant are
// answered by binary search instead of reading every record.
//
// File layout, every number little-endian:
//
//   header, 64 bytes
//     0  8  magic "XBAAX\r\n\x1a"
//     8  4  version, 1
//    12  4  header size, 64
//    16  4  tag count
//    20  4  record count of the table
//    24  8  change time of the table's file (nanoseconds since the epoch)
//    32  8  size of the table's file
//    40  2  record length of the table
//    42  2  field count of the table
//    44  4  length of the text order name
//    48  4  length of the tag directory
//    52  4  checksum of the text order name and the tag directory
//    56  8  size of this file
//   text order name (the order of text keys, see below)
//   tag directory, one entry per tag:
//     2 + n  tag name: length, bytes
//     2 + n  key expression (a field name of the table): length, bytes
//     1      key kind: 'N' number, 'L' logical, 'C' text
//     1      field type, 1 field length, 1 field decimals
//     4      entry count (the table's record count)
//     8      offset of the tag's data in this file (a multiple of 8)
//     8      length of the tag's data
//     8      checksum of the tag's data
//   tag data, one block per tag, in directory order:
//     entry count x 4   record numbers, in key order
//     entry count x 4   end of each entry's key within the key bytes
//     key bytes         the keys one after the other
//
// Keys compare byte by byte (unsigned; the shorter first when one begins the
// other); equal keys keep record order. A number is 8 bytes big-endian whose
// order is the numbers' order (-0 is 0; a value that is no number sorts after
// every number). A logical value is "T" or "F". A text (character, date and
// every other field) is its sort key under the text hooks in force
// (XbTextHooks::sortKey); the text order name says which order that was, and
// an index made under another order is out of date.
//
// Reading checks every count, length and offset against the file before
// using it; a tag's data is read when a comparison first needs it and used
// only when its checksum, its record numbers (each record once) and its key
// order all hold. Checked tag data is kept for the process (up to a budget,
// the least used dropped first) by the file's identity (device, inode,
// change time, size), so later opens of the same file search at once. An index is written under a
// temporary name in its directory and renamed over the old one, so a reader sees a whole file or
// none.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "XbExpr.h"

namespace xb {

class XbTable;

// The checked data of one tag: record numbers in key order, the end of each
// key within the key bytes, the keys.
struct XbIndexTagData {
    std::vector<uint32_t> records, ends;
    std::string keys;
};

struct XbIndexTag {
    std::string name;
    std::string expression; // a field name of the table
};

// Results besides XB_OK and the error codes of XbTable.h.
enum XbIndexStatus {
    XB_INDEX_STALE = 4, // an index of an older state of the table
    XB_ERR_INDEX = -60, // not an index, or a damaged one
};

class XbIndex : public XbKeyLookup {
  public:
    XbIndex();
    ~XbIndex() override;
    XbIndex(const XbIndex&) = delete;
    XbIndex& operator=(const XbIndex&) = delete;

    // Writes the index of `table` (open, its records read from the first to
    // its record count) with `tags`, ascending and not unique, to `path`.
    // `textOrder` names the order of text keys made by the text hooks in
    // force. XB_OK, XB_ERR_ARGS (a key expression that is no field, no sort
    // key for texts), or XB_ERR_WRITE / XB_ERR_OPEN; no file is left behind
    // on failure. The table is left positioned anywhere.
    static int create(const std::string& path, XbTable& table, const std::vector<XbIndexTag>& tags,
                      const std::string& textOrder);

    // Opens the index at `path` for `table`. XB_OK; XB_INDEX_STALE when it
    // is a sound index of another state of the table (the table's file
    // changed since, it is older than the table, its tags no longer fit the
    // fields, or its text order is not `textOrder`), then it is closed;
    // XB_ERR_OPEN when the file cannot be read; XB_ERR_INDEX when it is no
    // index or a damaged one.
    int open(const std::string& path, const XbTable& table, const std::string& textOrder);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    int tagCount() const { return static_cast<int>(m_tags.size()); }
    const std::string& tagName(int i) const { return m_tags[static_cast<size_t>(i)].name; }
    const std::string& tagExpression(int i) const {
        return m_tags[static_cast<size_t>(i)].expression;
    }

    // Forgets the checked tag data kept for the process.
    static void dropCachedTags();

    // XbKeyLookup: the tag of field `field` answers; false without one, when
    // its data fails its checks, for a value no key can stand for, or when
    // the comparison holds for more than half of a table of 1000 records or
    // more.
    bool lookup(int field, XbKeyOp op, const XbValue& value,
                std::vector<uint32_t>& records) override;

  private:
    struct Tag {
        std::string name, expression;
        int field = -1;
        char kind = 'C';
        uint32_t count = 0;
        uint64_t offset = 0, length = 0, checksum = 0;
        int state = 0; // 0 not read, 1 read and checked, -1 unusable
        std::shared_ptr<const XbIndexTagData> data;
    };

    static int createIndex(const std::string& path, XbTable& table,
                           const std::vector<XbIndexTag>& tags, const std::string& textOrder);
    int openIndex(const std::string& path, const XbTable& table, const std::string& textOrder);
    bool lookupRecords(int field, XbKeyOp op, const XbValue& value, std::vector<uint32_t>& records);
    bool load(Tag& tag);

    int m_fd = -1;
    uint64_t m_identity[4] = {0, 0, 0, 0}; // device, inode, change time, size
    std::vector<Tag> m_tags;
    std::vector<int> m_tagOfField; // by field index, -1 without a tag
};

} // namespace xb
