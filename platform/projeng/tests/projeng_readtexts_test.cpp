// Systems read from a text read before: what a fresh read gives, field by
// field, in this thread and in others; bad texts refused every time; the
// process keeps a bounded number of them.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pe_internal.h"
#include "projeng.h"

namespace {

// Each handle in these tests has its own owner, including those read from the same text, so every
// read result is deleted once and separately.
struct ReadCsDel {
    void operator()(pe_object* p) const { pe_coordsys_del(p); }
};
using ReadCs = std::unique_ptr<pe_object, ReadCsDel>;

// A failure becomes the visible word (none), so that it shows up in the written comparison instead
// of vanishing as an empty string.
std::string textForm(PE_COORDSYS cs) {
    char buf[PE_TEXT_LEN];
    return pe_coordsys_to_string(cs, buf) < 0 ? std::string("(none)") : std::string(buf);
}

// Everything a caller can learn of a system, written out: kind, codes,
// texts, names, units, prime meridian, projection and parameters, the
// projected-system information, both horizons and points converted both
// ways.
std::string everything(PE_COORDSYS cs) {
    std::ostringstream out;
    // Seventeen significant digits identify a double uniquely, so two equal dumps mean equal
    // values and not merely values that round alike.
    out.precision(17);
    char n[PE_NAME_LEN];
    out << "kind " << pe_coordsys_p(cs) << pe_geogcs_p(cs) << pe_projcs_p(cs) << " code "
        << pe_factory_code(cs) << "\ntext " << textForm(cs) << "\nprojcs " << pe_projcs_name(cs, n);
    // There is no branch on the kind of system. For a geographic one the projected calls are made
    // too, and whatever they answer becomes part of the comparison.
    PE_UNIT pu = pe_projcs_unit(cs);
    out << " unit " << pe_unit_name(pu, n) << " " << pe_unit_factor(pu) << " "
        << pe_factory_code(pu);
    PE_GEOGCS g = pe_projcs_geogcs(cs);
    PE_UNIT gu = pe_geogcs_unit(g);
    PE_PRIMEM pm = pe_geogcs_primem(g);
    // Three names pass through the single buffer n in this one statement. That works under the
    // C++17 rule that the left side of << is evaluated first, so each name is written out before
    // the next call overwrites it.
    out << "\ngeogcs " << pe_geogcs_name(g, n) << " " << pe_factory_code(g) << " " << textForm(g)
        << "\nunit " << pe_unit_name(gu, n) << " " << pe_unit_factor(gu) << " "
        << pe_factory_code(gu) << "\nprimem " << pe_primem_name(pm, n) << " "
        << pe_primem_longitude(pm) << " " << pe_factory_code(pm);
    PE_PROJECTION prj = pe_projcs_projection(cs);
    out << "\nprojection " << pe_projection_name(prj, n) << " " << pe_factory_code(prj);
    PE_PARAMETER par[PE_PARM_MAX];
    out << "\nparameters " << pe_projcs_parameters(cs, par);
    // All PE_PARM_MAX slots are written, not just as many as the call reported, so a difference in
    // an unused slot is seen as well.
    for (int i = 0; i < PE_PARM_MAX; ++i)
        out << " " << i << ":" << pe_parameter_name(par[i], n) << "=" << pe_parameter_value(par[i])
            << "/" << pe_factory_code(par[i]);
    if (PE_PCSINFO* info = pe_pcsinfo_generate(cs)) {
        // The casts make the two flag bytes print as numbers and not as characters.
        out << "\ninfo " << info->central_meridian << " " << int(info->flags) << " "
            << int(info->flags2);
        pe_pcsinfo_del(info);
    }
    // Both generators have the same signature, so one loop body serves the geographic and the
    // projected horizon through a function pointer.
    for (PE_HORIZON* (*make)(PE_COORDSYS) : {pe_generate_horizon, pe_horizon_pcs_generate}) {
        out << "\nhorizon";
        PE_HORIZON* h = make(cs);
        // The count in the first element tells how many elements the array has. The test of h
        // comes first in the condition because a system may have no horizon; then just the word
        // \"horizon\" is written.
        for (int r = 0; h && r < h[0].count; ++r) {
            out << " [" << h[r].kind << h[r].inclusive << h[r].replicate << " " << h[r].size;
            for (int k = 0; k < h[r].size; ++k)
                out << " " << h[r].coord[k][0] << "," << h[r].coord[k][1];
            out << "]";
        }
        pe_horizon_del(h);
    }
    if (pe_projcs_p(cs)) {
        double pts[][2] = {{0, 0}, {10, 45}, {-3.5, 51.25}, {15, -30}, {170, 80}};
        const int count = static_cast<int>(sizeof pts / sizeof pts[0]);
        // Points that fail are written as text too. NaN never equals NaN as a number, but its
        // printed form does compare equal, so failures are compared like other results.
        out << "\nforward " << pe_geog_to_proj(cs, count, pts);
        for (const auto& p : pts)
            out << " " << p[0] << "," << p[1];
        // The inverse starts from the forward results left in pts, not from the original points.
        out << "\ninverse " << pe_proj_to_geog(cs, count, pts);
        for (const auto& p : pts)
            out << " " << p[0] << "," << p[1];
    }
    return out.str();
}

// Texts of every road through the reader: identifiers that hold, none
// (identified), a code that does not match (dropped), a system of no code,
// the other dialect, a datum shift, a projected system without its unit.
const char* const kTexts[] = {
    "GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\",SPHEROID[\"GRS "
    "1980\",6378137,298.257222101,AUTHORITY[\"EPSG\",\"7019\"]],AUTHORITY[\"EPSG\",\"6269\"]],"
    "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,"
    "AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4269\"]]",
    "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS "
    "84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER["
    "\"central_meridian\",15],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\","
    "500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]",
    "PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID["
    "\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
    "0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\","
    "500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",16.0],PARAMETER["
    "\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0],"
    "AUTHORITY[\"EPSG\",32633]]",
    "PROJCS[\"custom\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
    "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",0.0],PARAMETER["
    "\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",13.37],PARAMETER[\"Scale_Factor\","
    "1.0],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]",
    "PROJCS[\"WGS_1984_Equal_Earth_Greenwich\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
    "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
    "0.0174532925199433]],PROJECTION[\"Equal_Earth\"],PARAMETER[\"False_Easting\",0.0],"
    "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",0.0],UNIT[\"Meter\",1.0]]",
    "GEOGCS[\"NAD27\",DATUM[\"North_American_Datum_1927\",SPHEROID[\"Clarke "
    "1866\",6378206.4,294.978698213898],TOWGS84[-8,160,176,0,0,0,0]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433]]",
    "PROJCS[\"unnamed\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS84\",6378137,"
    "298.257223563]],PRIMEM[\"10E\",10],UNIT[\"degree\",0.0174532925199433]],PROJECTION["
    "\"Wagner_VII\"],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0]]",
};

// A change of the data directories (here back to the default) makes every
// kept system stale: the next read of any text is a fresh one.
void readAfresh() {
    pe_datahome_setfunc(nullptr);
}

TEST(ReadTexts, ATextReadAgainGivesWhatItsFreshReadGave) {
    for (const char* t : kTexts) {
        readAfresh();
        // Nothing may be kept at this point. Otherwise the first read could itself come from a
        // kept system and the test would compare two kept ones.
        EXPECT_FALSE(projeng::readTextKept(t));
        ReadCs fresh(pe_coordsys_from_string(t));
        ASSERT_TRUE(fresh) << t;
        // Kept as a string, so that it outlives the handle, which is deleted further down.
        const std::string expected = everything(fresh.get());
        EXPECT_TRUE(projeng::readTextKept(t)) << t;
        ReadCs again(pe_coordsys_from_string(t));
        ASSERT_TRUE(again) << t;
        EXPECT_NE(again.get(), fresh.get()); // a handle of its own
        EXPECT_TRUE(pe_coordsys_eq(again.get(), fresh.get())) << t;
        EXPECT_EQ(everything(again.get()), expected) << t;
        // Deleting one handle leaves the other and the kept system whole.
        fresh.reset();
        // The dump calls every accessor again, so anything the second handle shared with the
        // deleted one would show here as a change or a crash.
        EXPECT_EQ(everything(again.get()), expected) << t;
        std::string inAnother;
        // The thread is joined at once, so inAnother needs no lock: it is read only after the
        // writer has ended. If the text were refused there, the string would stay empty and the
        // comparison would fail.
        std::thread([&] {
            ReadCs other(pe_coordsys_from_string(t));
            if (other)
                inAnother = everything(other.get());
        }).join();
        EXPECT_EQ(inAnother, expected) << t;
        // A last read in the first thread shows that the use in the other thread, and the deletion
        // there, did not disturb what is kept.
        ReadCs last(pe_coordsys_from_string(t));
        ASSERT_TRUE(last) << t;
        EXPECT_EQ(everything(last.get()), expected) << t;
    }
}

TEST(ReadTexts, SeveralThreadsReadingTheSameTextsGetTheSameSystems) {
    readAfresh();
    std::vector<std::string> expected;
    for (const char* t : kTexts) {
        ReadCs cs(pe_coordsys_from_string(t));
        ASSERT_TRUE(cs) << t;
        expected.push_back(everything(cs.get()));
    }
    // The texts were just read one by one for the expected results. Making them stale again lets
    // the threads start with fresh reads and meet while the systems are being stored.
    readAfresh();
    // One result list for each thread, all created before the first thread starts. No thread
    // touches another's list and the outer vector does not grow, so no lock is needed.
    std::vector<std::vector<std::string>> got(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            // By the second round each text has been read at least once, so both fresh and
            // repeated reads occur while other threads are at work.
            for (int round = 0; round < 2; ++round)
                for (const char* t : kTexts) {
                    ReadCs cs(pe_coordsys_from_string(t));
                    // A refusal is recorded as text, so each list keeps its full length and the
                    // indices still match the expected ones.
                    got[i].push_back(cs ? everything(cs.get()) : std::string("(refused)"));
                }
        });
    for (auto& th : threads)
        th.join();
    for (const auto& each : got) {
        // Two rounds over the seven texts give 14 entries, and the remainder leads back to the
        // text: entry 9 belongs to text 2.
        ASSERT_EQ(each.size(), 2 * expected.size());
        for (size_t k = 0; k < each.size(); ++k)
            EXPECT_EQ(each[k], expected[k % expected.size()]) << kTexts[k % expected.size()];
    }
    // The limit must hold after simultaneous storing as well, not just when one thread reads.
    EXPECT_LE(projeng::readTextsKept(), projeng::kReadTextsKept);
}

TEST(ReadTexts, BadTextsAreRefusedEveryTime) {
    const std::string good = kTexts[0];
    ReadCs first(pe_coordsys_from_string(good.c_str()));
    ASSERT_TRUE(first);
    const std::string expected = everything(first.get());
    std::string changed = good;
    // The first digit of the semi-major axis becomes a letter, giving x378137; brackets and quotes
    // stay intact, so only the number is wrong.
    changed[changed.find("6378137")] = 'x';
    const std::string bad[] = {
        good.substr(0, good.size() - 1), // one bracket short
        good.substr(0, good.size() / 2), // cut in the middle
        changed,                         // a number that is none
        "GEOGCS[\"x\",DATUM[\"y\",SPHEROID[\"z\",-1,0]],PRIMEM[\"G\",0],UNIT[\"degree\",0]]",
        "EPSG:4269",
        "not wkt at all",
    };
    // The second round shows that a refusal leaves nothing behind that could answer the same text
    // differently the next time.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& t : bad) {
            EXPECT_EQ(pe_coordsys_from_string(t.c_str()), nullptr) << round << " " << t;
            EXPECT_FALSE(projeng::readTextKept(t.c_str())) << t;
        }
        // After each round of refusals the good text must still read as before, whether from a
        // kept system or afresh.
        ReadCs still(pe_coordsys_from_string(good.c_str()));
        ASSERT_TRUE(still);
        EXPECT_EQ(everything(still.get()), expected);
    }
    EXPECT_EQ(pe_coordsys_from_string(nullptr), nullptr);
    EXPECT_EQ(pe_coordsys_from_string(""), nullptr);
}

TEST(ReadTexts, TheProcessKeepsABoundedNumberTheOldestGivenUpFirst) {
    const int codes[] = {4326, 4269, 4267, 4258, 4807, 4230, 4283,
                         4617, 4171, 4312, 4301, 4202, 4019};
    std::vector<std::string> texts;
    for (int code : codes) {
        ReadCs cs(pe_factory_geogcs(code));
        ASSERT_TRUE(cs) << code;
        texts.push_back(textForm(cs.get()));
    }
    // The list must be clearly longer than the limit; otherwise no text would be given up and the
    // checks below would prove little.
    ASSERT_GT(texts.size(), projeng::kReadTextsKept + 2);
    // Clears what earlier tests kept, so that the order in which texts are given up depends on
    // this loop alone.
    readAfresh();
    for (size_t i = 0; i < texts.size(); ++i) {
        // After text i is read, text k has been followed by i - k newer ones and stays kept while
        // that number is below the limit. The newest has 0. Asking readTextKept must not count as
        // a read, or the checks would alter the order they test.
        ReadCs cs(pe_coordsys_from_string(texts[i].c_str()));
        ASSERT_TRUE(cs) << texts[i];
        EXPECT_LE(projeng::readTextsKept(), projeng::kReadTextsKept);
        // The last kReadTextsKept texts are kept, the ones before are not.
        for (size_t k = 0; k <= i; ++k)
            EXPECT_EQ(projeng::readTextKept(texts[k].c_str()), i - k < projeng::kReadTextsKept)
                << i << " " << k;
    }
    // A text given up is read afresh, as it was the first time.
    ReadCs back(pe_coordsys_from_string(texts[0].c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(pe_factory_code(back.get()), codes[0]);
    EXPECT_TRUE(projeng::readTextKept(texts[0].c_str()));
    // After the loop the oldest kept text was the one at size() - kReadTextsKept. Reading text 0
    // again needs a place, so exactly that one had to go.
    EXPECT_FALSE(projeng::readTextKept(texts[texts.size() - projeng::kReadTextsKept].c_str()));
}

} // namespace
