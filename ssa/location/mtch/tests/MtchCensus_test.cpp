// The engine on real data: the census street segments of Meagher County,
// Montana, standardized and indexed with the repository's US rules, then
// geocoded from addresses written the way people write them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MtchDb.h"
#include "MtchMatcher.h"
#include "QmStan.h"

namespace {

// A tiny dBASE reader for the fixture (character and numeric fields).
struct CensusDbf {
    std::vector<std::string> names;
    std::vector<std::map<std::string, std::string>> rows;
    // Reads the whole file into memory and walks it by the offsets in its header: field
    // descriptors first, then fixed-length records. It returns false when the file is shorter than
    // the fixed header or a record runs past the end. Rows read before such a record stay in the
    // vector.
    bool read(const std::string& path) {
        std::string f = qmReadFile(path);
        // The fixed part of a dBASE header is 32 bytes long, so after this test the reads at
        // offsets 4 to 11 are inside the buffer.
        if (f.size() < 32)
            return false;
        // The casts to unsigned char matter: where char is signed, a byte of 0x80 or more would
        // become negative and its sign bits would spoil the other half of the number.
        auto u16 = [&](size_t at) {
            return static_cast<unsigned>(static_cast<unsigned char>(f[at]) |
                                         (static_cast<unsigned char>(f[at + 1]) << 8));
        };
        // The record count is a little-endian number at offset 4. Its low three bytes are used,
        // which reach up to 16,777,215 records.
        unsigned n = static_cast<unsigned char>(f[4]) | (static_cast<unsigned char>(f[5]) << 8) |
                     (static_cast<unsigned char>(f[6]) << 16);
        unsigned header = u16(8), recLen = u16(10);
        struct Field {
            std::string name;
            unsigned len;
        };
        std::vector<Field> fields;
        // Descriptors of 32 bytes follow the header and a 0x0D byte ends them. The name is
        // zero-terminated at the start of a descriptor and the field length is its byte 16.
        for (size_t p = 32; p + 32 <= header && f[p] != 0x0D; p += 32)
            fields.push_back({std::string(f.c_str() + p), static_cast<unsigned char>(f[p + 16])});
        for (unsigned i = 0; i < n; ++i) {
            size_t at = header + static_cast<size_t>(i) * recLen;
            if (at + recLen > f.size())
                return false;
            std::map<std::string, std::string> row;
            // The first byte of a dBASE record is its deletion mark, so the fields begin one byte
            // later. From there they follow one another without separators, in descriptor order.
            size_t q = at + 1;
            for (const Field& fd : fields) {
                std::string v = f.substr(q, fd.len);
                // Values are padded with blanks on either side. For "  12 " the positions are a =
                // 2 and b = 3, so substr(2, 2) gives "12"; a field of blanks only becomes an empty
                // string.
                size_t a = v.find_first_not_of(' '), b = v.find_last_not_of(' ');
                row[fd.name] = a == std::string::npos ? "" : v.substr(a, b - a + 1);
                q += fd.len;
            }
            rows.push_back(row);
        }
        return true;
    }
};

// Candidate record columns (see rules/us_addr.mat).
struct Layout {
    // start counts from 1, so the text offset of a column is start - 1.
    int start, width;
};
// The columns follow one another without gaps: PD takes 1 to 2, PT 3 to 12, SN 13 to 42, and so on
// up to ZR at 94 to 98. These places must agree with the rule file that reads them.
const Layout kPD{1, 2}, kPT{3, 10}, kSN{13, 30}, kST{43, 4}, kSD{47, 2}, kLF{49, 10}, kLT{59, 10},
    kRF{69, 10}, kRT{79, 10}, kZL{89, 5}, kZR{94, 5};
// The last column starts at 94 and is 5 wide, so a record ends at 94 + 5 - 1 = 98.
const int kRecord = 98;

// Cuts a value that is wider than its column and leaves the rest of a wider column untouched. The
// record must therefore already have its full length and be filled with blanks.
void put(std::string& rec, Layout l, const std::string& v) {
    for (int i = 0; i < l.width && i < static_cast<int>(v.size()); ++i)
        rec[static_cast<size_t>(l.start - 1 + i)] = v[static_cast<size_t>(i)];
}

// The source row, the parts the standardizer made of its name, and the fixed-column record given
// to the matcher. The place in the vector matters: segment i is record number i + 1 in the index.
struct Segment {
    std::map<std::string, std::string> row;
    std::string pd, pt, sn, st, sd;
    std::string record;
};

// record is the segment's number counted from 1, or -1 when the place read back from a candidate
// is outside the list of results.
struct Hit {
    int record;
    short weight;
    char side;
};

} // namespace

struct Census : ::testing::Test {
    // The handles and segments are static because building them takes a pass over the whole data
    // set. They are made once and shared by the tests of the suite, which leave the index and
    // segments as they are.
    static QmStandardizer* stan;
    static QmTempDir* dir;
    static std::vector<Segment>* segments;
    static _dbMasterHandle* master;
    static _dbIndexHandle* index;
    static _mtMatchHandle* matcher;
    static _mtRuleHandle* rules;
    static std::string buildLog;

    // Builds everything the tests share: segments from the data file, then the index over their
    // names, then the matcher with its rules. A failure is noted in buildLog instead of being
    // asserted here, and each test begins by requiring that text to be empty.
    static void SetUpTestSuite() {
        stan = new QmStandardizer(qmRulesDir(), "us_addr.stn", "us_addr");
        dir = new QmTempDir;
        segments = new std::vector<Segment>;
        CensusDbf dbf;
        if (stan->compileResult != 0 ||
            !dbf.read(qmSourceDir() + "/tests/fixtures/tl_2024_30059_addrfeat.dbf")) {
            buildLog = "setup failed: " + stan->lib.printed;
            return;
        }
        // Standardize every street name as an address with house number 0.
        for (const auto& row : dbf.rows) {
            // A segment is added even when its name is empty or cannot be standardized; its name
            // parts then stay empty. Leaving it out would shift the numbers of all segments behind
            // it against the rows of the data file.
            Segment s;
            s.row = row;
            if (stan->run("0 " + row.at("FULLNAME")) == 0) {
                s.pd = stan->field("PD");
                s.pt = stan->field("PT");
                s.sn = stan->field("SN");
                s.st = stan->field("ST");
                s.sd = stan->field("SD");
            }
            // Blank filling comes first because put writes only the characters a value has.
            s.record.assign(kRecord, ' ');
            put(s.record, kPD, s.pd);
            put(s.record, kPT, s.pt);
            put(s.record, kSN, s.sn);
            put(s.record, kST, s.st);
            put(s.record, kSD, s.sd);
            put(s.record, kLF, row.at("LFROMHN"));
            put(s.record, kLT, row.at("LTOHN"));
            put(s.record, kRF, row.at("RFROMHN"));
            put(s.record, kRT, row.at("RTOHN"));
            put(s.record, kZL, row.at("ZIPL"));
            put(s.record, kZR, row.at("ZIPR"));
            segments->push_back(s);
        }
        // The street-name index, soundex hashed, built then opened read-only.
        std::string def = "FILE " + dir->file("census.gci") + "\nINDEX 1 SN\nEND";
        // The list of definition texts ends with a null pointer. Both opens below use it, so the
        // string behind it has to live until the second one is done.
        const char* texts[] = {def.c_str(), nullptr};
        master = MTCH_dbMasterIndexCreate(stan->lib.h);
        int code;
        _dbIndexHandle* build =
            MTCH_dbOpenEx(master, "SN", 'S', 'S', &code, 63, 10, 10, texts, "VelORU/OVIN", 1);
        if (!build) {
            buildLog = "index create failed";
            return;
        }
        // The number of records influences when a key's record list turns into a bit map, so it is
        // set before the first insertion.
        MTCH_dbSetNumRecords(build, static_cast<int>(segments->size()));
        // With a cache, pairs gather in memory before they reach the file, so DB_OK from an
        // insertion does not yet prove that the pair is stored. The result of the close below is
        // the one that counts.
        MTCH_dbSetInsertCacheSize(build, 64);
        for (size_t i = 0; i < segments->size(); ++i)
            if (!(*segments)[i].sn.empty())
                MTCH_dbInsert(build, (*segments)[i].sn.c_str(), static_cast<int>(i + 1), 2);
        if (MTCH_dbClose(&build) != DB_OK)
            buildLog = "index build failed";
        // The final 0 opens the finished index for reading only; the build handle had to be closed
        // before this.
        index = MTCH_dbOpenEx(master, "SN", 'S', 'S', &code, 63, 10, 10, texts, "VelORU/OVIN", 0);
        MTCH_mtInit(&matcher, stan->mk);
        // The text is appended, not assigned, so that an earlier message about the index build is
        // kept.
        if (MTCH_mtLoad(matcher, "us_addr.mat", "us_addr", nullptr, &rules) != MT_OK)
            buildLog += "rules failed: " + stan->lib.printed;
    }
    // Takes things down in the reverse of their dependence: rules before the matcher that loaded
    // them, the index before its master, and the standardizer last, because the master was created
    // from its library handle and the matcher from its match key.
    static void TearDownTestSuite() {
        MTCH_mtFreeRules(&rules);
        MTCH_mtClose(matcher);
        MTCH_dbClose(&index);
        MTCH_dbMasterIndexClose(master);
        delete segments;
        delete dir;
        delete stan;
    }

    // Geocodes an address: the candidates in rank order.
    static std::vector<Hit> geocode(const std::string& address, const std::string& zip,
                                    std::string* why = nullptr) {
        // Standardizes the address, looks its street name up in the index, turns the records found
        // into candidates and lets the matcher rank them. An empty result can mean a failure at
        // any of these steps; why is filled only when the standardizer fails.
        std::vector<Hit> hits;
        if (stan->run(address) != 0) {
            if (why)
                *why = "standardizer: " + stan->lib.printed;
            return hits;
        }
        // The zip code is not part of the address text, so it is put into the match key
        // separately, once the address has been standardized.
        MTCH_mkSet(stan->mk, "us_addr", "ZN", zip.c_str());
        std::string sn = stan->field("SN");
        if (sn.empty())
            return hits;
        // The quotes keep a name of several words, such as SMITH CREEK, together as one term;
        // without them the blank would mean "and". The question mark behind them asks for similar
        // spellings too, with 720 as the threshold.
        std::string q = "SN=\"" + sn + "\"?";
        if (MTCH_dbParse(index, q.c_str(), 720.0f, nullptr) != 0)
            return hits;
        _dbResultHandle* rs = MTCH_dbReturnQueryResult(index);
        // Each candidate record carries its place in the list behind it, as
        // the geocoding service writes it.
        _CandHandle* list = nullptr;
        MTCH_mtNewList(matcher, kRecord + 10, &list);
        std::vector<int> numbers;
        // The loop ends at 0, the end of the result, and also at a negative value, which stands
        // for a set and not for a record. A null result gives no candidates.
        for (int r; rs && (r = MTCH_dbGetNextQueryResult(rs)) > 0;) {
            char tail[16];
            // The place is written left-aligned in exactly 10 characters, so that a candidate is
            // always 98 + 10 = 108 characters long. The third candidate carries "2" and nine
            // blanks.
            std::snprintf(tail, sizeof tail, "%-10d", static_cast<int>(numbers.size()));
            std::string rec = (*segments)[static_cast<size_t>(r - 1)].record + tail;
            MTCH_mtNewCand(matcher, list, rec.c_str());
            numbers.push_back(r);
        }
        MTCH_dbDeleteQueryResult(rs);
        _mtCaseHandle* c = nullptr;
        if (MTCH_mtMatch(matcher, rules, list, &c) == MT_OK) {
            // Room for the 98 characters of the record, the 10 of its place and the terminating
            // zero.
            char rec[kRecord + 11];
            // Negative ranks ask for the candidates in order of weight: -1 is the best, -2 the
            // next. The loop stops at the first rank for which there is no candidate.
            for (short rank = -1;; --rank) {
                short w;
                char side;
                float pos;
                if (MTCH_mtGetCand(matcher, c, rank, rec, &w, &side, &pos) != MT_OK)
                    break;
                // The number begins right behind the record, at offset 98. It is an index into
                // numbers, which gives the segment's record number; it is checked against the list
                // before use.
                int at = std::atoi(rec + kRecord);
                hits.push_back({at >= 0 && at < static_cast<int>(numbers.size())
                                    ? numbers[static_cast<size_t>(at)]
                                    : -1,
                                w, side});
            }
        }
        // The case is ended before the candidate list it was made from is freed, and this happens
        // whether or not the match succeeded.
        if (c)
            MTCH_mtEndMatch(matcher, &c);
        MTCH_mtFreeCands(matcher, &list);
        return hits;
    }
};

QmStandardizer* Census::stan = nullptr;
QmTempDir* Census::dir = nullptr;
std::vector<Segment>* Census::segments = nullptr;
_dbMasterHandle* Census::master = nullptr;
_dbIndexHandle* Census::index = nullptr;
_mtMatchHandle* Census::matcher = nullptr;
_mtRuleHandle* Census::rules = nullptr;
std::string Census::buildLog;

TEST_F(Census, ReferenceNamesStandardize) {
    ASSERT_TRUE(buildLog.empty()) << buildLog;
    // A fixed count, so that a data file read only in part is noticed before the names are
    // compared.
    ASSERT_EQ(segments->size(), 666u);
    // The expected text is PD, SN, ST and SD joined by bars, and PT is not compared. "E Smith Crk"
    // shows a street type that becomes part of the name: SN is SMITH CREEK and ST stays empty.
    std::map<std::string, std::string> expect = {
        {"SW Hancock St", "SW|HANCOCK|ST|"}, {"Main St W", "|MAIN|ST|W"},
        {"E Smith Crk", "E|SMITH CREEK||"},  {"US Hwy 89 N", "|89||N"},
        {"S East Rd", "S|EAST|RD|"},         {"1st Ave NE", "|1ST|AVE|NE"},
        {"Forest Rd South", "|FOREST|RD|S"}, {"71 Ranch Rd", "|71 RANCH|RD|"},
    };
    std::set<std::string> seen;
    int named = 0;
    for (const Segment& s : *segments) {
        const std::string& name = s.row.at("FULLNAME");
        if (!name.empty()) {
            EXPECT_FALSE(s.sn.empty()) << name;
            ++named;
        }
        auto it = expect.find(name);
        if (it != expect.end()) {
            EXPECT_EQ(s.pd + "|" + s.sn + "|" + s.st + "|" + s.sd, it->second) << name;
            seen.insert(name);
        }
    }
    // Each expected spelling must really occur in the data; otherwise its comparison would never
    // have run and the test would pass without it.
    EXPECT_EQ(seen.size(), expect.size());
    EXPECT_GT(named, 600);
}

namespace {

// The low end of a range moved two numbers in (same parity), when inside.
bool pickNumber(const std::string& from, const std::string& to, long* out) {
    // Some sides of a segment have no house numbers at all; they give no test address.
    if (from.empty() || to.empty())
        return false;
    long a = std::atol(from.c_str()), b = std::atol(to.c_str());
    // A range may run downwards, so its ends are put in order first. Both 100 to 198 and 198 to
    // 100 give 102.
    long lo = std::min(a, b), hi = std::max(a, b);
    // A step of two keeps the side of the street. A range too short for it, such as 101 to 101,
    // gives its low end.
    long n = lo + 2 <= hi ? lo + 2 : lo;
    // Text without digits becomes 0 in atol, and a range of only 0 ends here as well.
    if (n <= 0)
        return false;
    *out = n;
    return true;
}

// Tells whether a side holds the number, ends included and in either direction. The parity must
// agree with at least one end: 101 to 199 holds 103 but not 104, while 100 to 199 holds both.
bool inRange(const std::string& from, const std::string& to, long n) {
    if (from.empty() || to.empty())
        return false;
    long a = std::atol(from.c_str()), b = std::atol(to.c_str());
    return n >= std::min(a, b) && n <= std::max(a, b) && (n % 2 == a % 2 || n % 2 == b % 2);
}

// Replaces each word that is in the table and keeps the others, so "E Main St" becomes "East Main
// Street". The comparison minds case, which suits the spelling of the data file.
std::string spelledOut(const std::string& name) {
    static const std::map<std::string, std::string> words = {
        {"St", "Street"},    {"Ave", "Avenue"},   {"Rd", "Road"},      {"Ln", "Lane"},
        {"Dr", "Drive"},     {"Trl", "Trail"},    {"Cir", "Circle"},   {"Hwy", "Highway"},
        {"E", "East"},       {"W", "West"},       {"N", "North"},      {"S", "South"},
        {"NE", "Northeast"}, {"NW", "Northwest"}, {"SE", "Southeast"}, {"SW", "Southwest"},
        {"1st", "First"},    {"2nd", "Second"},   {"3rd", "Third"},    {"4th", "Fourth"},
        {"5th", "Fifth"},    {"6th", "Sixth"},    {"7th", "Seventh"},  {"8th", "Eighth"},
        {"9th", "Ninth"},    {"10th", "Tenth"},
    };
    std::istringstream in(name);
    std::string w, out;
    while (in >> w) {
        auto it = words.find(w);
        out += (out.empty() ? "" : " ") + (it != words.end() ? it->second : w);
    }
    return out;
}

// Makes lower-case text with doubled blanks, blanks around it and a full stop: "12 Main St"
// becomes "  12  main  st. ".
std::string lowerMessy(const std::string& s) {
    std::string out = "  ";
    for (char c : s) {
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == ' ')
            out += ' ';
    }
    return out + ". ";
}

// A vowel inside the longest name word changed: same sound code.
std::string misspelt(const std::string& name, const std::string& sn) {
    std::istringstream in(sn);
    std::string w, longest;
    // Of several words of the same length the first is kept, since only a longer one replaces it.
    while (in >> w)
        if (w.size() > longest.size())
            longest = w;
    // An empty result tells the caller to leave this form of the address out. In a short word one
    // changed letter is too large a part of the spelling.
    if (longest.size() < 5)
        return "";
    std::string changed = longest;
    // The search starts at the third letter, so the first letter, which a sound code keeps, is
    // untouched. Vowels after it have no code of their own, and one vowel replaced by another
    // still separates its neighbours: HANCOCK becomes HANCACK.
    for (size_t i = 2; i < changed.size(); ++i) {
        char c = changed[i];
        if (std::strchr("AEIOU", c)) {
            // A becomes E and any other vowel becomes A, so the letter is sure to change.
            changed[i] = c == 'A' ? 'E' : 'A';
            break;
        }
    }
    if (changed == longest)
        return "";
    // Replace in the original spelling, case-insensitively.
    std::string upper = name;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // sn is in capitals and may be worded differently from the original name. Capitals do not
    // change the length, so a position found in upper also holds in name; a word that is not there
    // gives no misspelling.
    size_t at = upper.find(longest);
    if (at == std::string::npos)
        return "";
    std::string out = name;
    out.replace(at, longest.size(), changed);
    return out;
}

} // namespace

TEST_F(Census, AddressesFindTheirSegmentAndSide) {
    ASSERT_TRUE(buildLog.empty()) << buildLog;
    // Sound codes of the distinct street names, to know which misspellings
    // have no other street of the same sound.
    std::map<std::string, std::set<std::string>> bySound;
    for (const Segment& s : *segments)
        if (!s.sn.empty()) {
            // A sound code has four characters, and the fifth byte takes the terminating zero.
            char code[5];
            Soundex(code, s.sn.c_str());
            bySound[code].insert(s.sn);
        }
    int cases = 0, checked = 0;
    // Every third segment is used, which limits the 666 segments to at most 222 that are tried.
    for (size_t i = 0; i < segments->size(); i += 3) {
        const Segment& s = (*segments)[i];
        const std::string& name = s.row.at("FULLNAME");
        if (s.sn.empty())
            continue;
        for (int sideNo = 0; sideNo < 2; ++sideNo) {
            std::string from = s.row.at(sideNo ? "RFROMHN" : "LFROMHN");
            std::string to = s.row.at(sideNo ? "RTOHN" : "LTOHN");
            long n;
            if (!pickNumber(from, to, &n))
                continue;
            // Only numbers that tell the segment from every other segment of
            // the same name holding them: by a part of the address that this
            // segment has and the other lacks or has otherwise.
            bool distinct = true;
            // Compares with all segments, not only those tried, since any of them can be a
            // candidate. The loop stops at the first one that cannot be told apart.
            for (size_t k = 0; k < segments->size() && distinct; ++k) {
                const Segment& o = (*segments)[k];
                if (k == i || o.sn != s.sn ||
                    !(inRange(o.row.at("LFROMHN"), o.row.at("LTOHN"), n) ||
                      inRange(o.row.at("RFROMHN"), o.row.at("RTOHN"), n)))
                    continue;
                // A part counts only if this segment has it. For "Main St" against "Main St W"
                // nothing distinguishes the first, because its SD is empty; seen from the second,
                // W does.
                distinct = (!s.pd.empty() && s.pd != o.pd) || (!s.pt.empty() && s.pt != o.pt) ||
                           (!s.st.empty() && s.st != o.st) || (!s.sd.empty() && s.sd != o.sd);
            }
            if (!distinct)
                continue;
            // The expected side follows from the number, not from the range it was taken from.
            // When a number of the right range also fits the left one, left is expected, and the
            // zip code below is taken from that same side.
            bool onLeft = inRange(s.row.at("LFROMHN"), s.row.at("LTOHN"), n);
            char side = onLeft ? 'L' : 'R';
            std::string zip = s.row.at(side == 'L' ? "ZIPL" : "ZIPR");
            std::string hn = std::to_string(n);
            // The same address as written in the data, with words spelled out, in untidy lower
            // case, and with a unit behind or in front.
            std::vector<std::string> forms = {
                hn + " " + name,
                hn + " " + spelledOut(name),
                lowerMessy(hn + " " + name),
                hn + " " + name + " Apt 3",
                "Unit 2B, " + hn + " " + name,
            };
            // A number behind the name is tried only when the name does not itself begin with a
            // digit. In "71 Ranch Rd 102" the 71 could be taken for the house number.
            if (!std::isdigit(static_cast<unsigned char>(name[0])))
                forms.push_back(name + " " + hn);
            char code[5];
            Soundex(code, s.sn.c_str());
            std::string bad = misspelt(name, s.sn);
            // A set of one name means that no other street in the data has this sound code, so the
            // misspelling cannot rightly lead elsewhere.
            if (!bad.empty() && bySound[code].size() == 1)
                forms.push_back(hn + " " + bad);
            for (const std::string& address : forms) {
                ++cases;
                std::string why;
                std::vector<Hit> hits = geocode(address, zip, &why);
                // An assertion, because the lines below read hits[0].
                ASSERT_FALSE(hits.empty()) << address << " " << why;
                EXPECT_EQ(hits[0].record, static_cast<int>(i + 1))
                    << address << ": found " << name << " -> "
                    << (hits[0].record > 0
                            ? (*segments)[static_cast<size_t>(hits[0].record - 1)].row.at(
                                  "FULLNAME")
                            : std::string("?"));
                EXPECT_EQ(hits[0].side, side) << address;
                for (size_t k = 1; k < hits.size(); ++k)
                    EXPECT_LE(hits[k].weight, hits[k - 1].weight) << address;
                // The right segment is strictly ahead of every other one.
                if (hits.size() > 1) {
                    // Equal weights would leave the first place to the order of the candidates
                    // instead of the address.
                    EXPECT_GT(hits[0].weight, hits[1].weight) << address;
                }
                ++checked;
            }
        }
    }
    // Guards against the filters above skipping nearly everything, which would let the test pass
    // without testing.
    EXPECT_GT(cases, 300);
    EXPECT_EQ(checked, cases);
}

TEST_F(Census, UnknownStreetsFindNothing) {
    ASSERT_TRUE(buildLog.empty()) << buildLog;
    EXPECT_TRUE(geocode("12 Zzyzx Boulevard", "59645").empty());
    // A house number that no range holds still finds the street, lower.
    std::vector<Hit> hits = geocode("99999 Grant Ave", "59053");
    // Both results must exist before their best weights can be compared.
    ASSERT_FALSE(hits.empty());
    std::vector<Hit> exact = geocode("101 Grant Ave", "59053");
    ASSERT_FALSE(exact.empty());
    EXPECT_LT(hits[0].weight, exact[0].weight);
}

TEST_F(Census, Intersections) {
    ASSERT_TRUE(buildLog.empty()) << buildLog;
    ASSERT_EQ(stan->run("E Main St & N Central Ave"), 0);
    // The second street of an intersection goes into fields of its own, P2, S2 and T2, and the
    // expected text names only fields that have a value.
    EXPECT_EQ(stan->fields(), "PD=E SN=MAIN ST=ST P2=N S2=CENTRAL T2=AVE");
    // Each street of the intersection is found in the index on its own.
    for (const char* street : {"MAIN", "CENTRAL"}) {
        std::string q = std::string("SN=\"") + street + "\"?";
        ASSERT_EQ(MTCH_dbParse(index, q.c_str(), 720.0f, nullptr), 0);
        _dbResultHandle* rs = MTCH_dbReturnQueryResult(index);
        int found = 0;
        for (int r; rs && (r = MTCH_dbGetNextQueryResult(rs)) > 0;) {
            const Segment& s = (*segments)[static_cast<size_t>(r - 1)];
            // The query allows similar spellings, yet every record found must have exactly this
            // name: at a threshold of 720 no other street may come in.
            EXPECT_EQ(s.sn, street);
            ++found;
        }
        MTCH_dbDeleteQueryResult(rs);
        EXPECT_GT(found, 0) << street;
    }
}
