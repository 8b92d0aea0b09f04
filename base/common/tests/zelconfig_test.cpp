/*
 * Settings from the environment and from configuration files are read in and checked, with the
 * files written to temporary directories first. The defaults file tests go through readDefaults,
 * which returns the filled record, the return code and the text sent to stderr together. The
 * environment and the working directory belong to the whole process, so the order of the set and
 * unset calls matters, and a value left set can be seen by later tests. Failure cases check the
 * exact code, since callers can tell a missing value from a short buffer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ZelTestDir.h"
#include "zelconfig.h"
#include "zelerror.h"
#include "zelwstr.h"

TEST(ZelConfig, EnvironmentCopies) {
    ZES_setenv("ZELTEST_VALUE", "some value");
    EXPECT_STREQ(ZES_getenv("ZELTEST_VALUE"), "some value");
    // The value has 10 characters and needs 11 bytes, so five are too few.
    char small[5];
    EXPECT_EQ(ZES_copy_env_var(small, sizeof small, "ZELTEST_VALUE"), ZE_STRING_TOO_SMALL);
    char big[64];
    EXPECT_EQ(ZES_copy_env_var(big, sizeof big, "ZELTEST_VALUE"), 0);
    EXPECT_STREQ(big, "some value");
    EXPECT_EQ(ZES_copy_env_var(big, sizeof big, "ZELTEST_UNSET_VALUE"), ZE_INVALID_POINTER);
    // A value longer than 32 characters is copied whole.
    std::string longer(100, 'v');
    ZES_setenv("ZELTEST_LONG", longer.c_str());
    char* copy = nullptr;
    EXPECT_EQ(ZES_alloc_and_copy_env_var(&copy, "ZELTEST_LONG"), 0);
    EXPECT_EQ(std::string(copy), longer);
    // The output pointer must be null on entry. Refusing a used one keeps the first copy from
    // being lost, and it is freed just below.
    EXPECT_EQ(ZES_alloc_and_copy_env_var(&copy, "ZELTEST_LONG"),
              ZE_INVALID_POINTER); // output not null
    std::free(copy);
    // Without this reset the next call would give the same code because of the old pointer, and
    // the unset variable would go untested.
    copy = nullptr;
    EXPECT_EQ(ZES_alloc_and_copy_env_var(&copy, "ZELTEST_UNSET_VALUE"), ZE_INVALID_POINTER);
    EXPECT_EQ(copy, nullptr);
    // Names in the list match without regard to case, so "zelhome" answers to ZELHOME, and the
    // value starts after the equals sign. A name that is not there gives -1, while a list of
    // length 0 is an invalid argument.
    char item1[] = "OTHER=1", item2[] = "zelhome=/opt/zel";
    char* list[] = {item1, item2};
    EXPECT_EQ(ZES_copy_env_var_from_list(big, sizeof big, "ZELHOME", 2, list), 0);
    EXPECT_STREQ(big, "/opt/zel");
    EXPECT_EQ(ZES_copy_env_var_from_list(big, sizeof big, "NONE", 2, list), -1);
    EXPECT_EQ(ZES_copy_env_var_from_list(big, sizeof big, "NONE", 0, list), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZES_copy_env_var_from_list(small, sizeof small, "ZELHOME", 2, list),
              ZE_STRING_TOO_SMALL);
    // VELHOME is cleared first because it wins over KELLHOME when both are set, as the second half
    // shows.
    ZES_unsetenv("VELHOME");
    ZES_setenv("KELLHOME", "/kell");
    EXPECT_EQ(ZES_getevaC(big, sizeof big), 0);
    EXPECT_STREQ(big, "/kell");
    ZES_setenv("VELHOME", "/vel");
    EXPECT_EQ(ZES_getevaC(big, sizeof big), 0);
    EXPECT_STREQ(big, "/vel");
    ZES_unsetenv("VELHOME");
    ZES_unsetenv("KELLHOME");
    EXPECT_EQ(ZES_getevaC(big, sizeof big), ZE_NO_ZELHOME);
    EXPECT_EQ(ZES_clntgetchar(""), nullptr);
}

TEST(ZelConfig, WorkingDirectory) {
    ZelTestDir dir;
    char before[512];
    // Kept in order to return here at the end; the working directory is shared by all tests in the
    // process.
    ASSERT_NE(ZES_getcwd(before), nullptr);
    EXPECT_EQ(ZES_chdir(dir.path().c_str()), 0);
    char now[512];
    ZES_getcwd(now);
    EXPECT_EQ(std::string(now), dir.path());
    EXPECT_EQ(ZES_chdir("/no/such/directory"), ZE_FILE_PATH);
    EXPECT_EQ(ZES_chdir(before), 0);
}

TEST(ZelConfig, DbinitAndServices) {
    ZelTestDir home;
    home.write(
        "etc/dbinit.zel",
        "# comment\n/* another */\n\nset ZELTEST_A=alpha\nSET ZELVERBOSE_T=FALSE\nignore this=1\n"
        "set ZELTEST_B=0\nunset ZELTEST_GONE\n");
    // Set beforehand so that the unset line in the file has something to remove.
    ZES_setenv("ZELTEST_GONE", "x");
    ZES_unsetenv("ZELDBECHO");
    // The result counts the variables that were set: A, VERBOSE_T and B give 3. The unset line is
    // carried out but not counted, and the line starting with "ignore" is skipped.
    EXPECT_EQ(Etc_dbinit_set(home.path().c_str(), "inst", 0), 3);
    EXPECT_STREQ(ZES_getenv("ZELTEST_A"), "alpha");
    // FALSE is stored as an empty value, while the plain 0 of ZELTEST_B is kept as it stands.
    EXPECT_STREQ(ZES_getenv("ZELVERBOSE_T"), ""); // acts by being set
    EXPECT_STREQ(ZES_getenv("ZELTEST_B"), "0");
    EXPECT_EQ(ZES_getenv("ZELTEST_GONE"), nullptr);
    // An instance's own file wins.
    home.write("etc/dbinit_inst.zel", "set ZELTEST_A=own\n");
    // The result 1 shows that the instance's file replaces the common one; the two are not merged.
    EXPECT_EQ(Etc_dbinit_set(home.path().c_str(), "inst", 0), 1);
    EXPECT_STREQ(ZES_getenv("ZELTEST_A"), "own");
    // An instance name cannot lead to a file outside the etc directory.
    home.write("outside_x.zel", "set ZELTEST_A=outside\n");
    EXPECT_EQ(Etc_dbinit_set(home.path().c_str(), "../outside_x", 0), 3);
    // The value was "own" before this call, so "alpha" can come only from a fresh read.
    EXPECT_STREQ(ZES_getenv("ZELTEST_A"), "alpha"); // the common file was read instead
    ZelTestDir empty;
    EXPECT_EQ(Etc_dbinit_set(empty.path().c_str(), "inst", 0), -1);

    char service[64];
    EXPECT_EQ(Etc_service_get(empty.path().c_str(), service, sizeof service), -1);
    home.write("etc/services.zel",
               "# services\n\n/* x */\n  my_inst 5151/tcp # main\nother 6000/tcp\n");
    // The first entry is returned, after comments and empty lines are passed over and its leading
    // blanks dropped. The entry "other" is not reached.
    EXPECT_EQ(Etc_service_get(home.path().c_str(), service, sizeof service), 0);
    EXPECT_STREQ(service, "my_inst");
    char tiny[3];
    // Three bytes cannot hold "my_inst", and this gives the same -1 as a missing file.
    EXPECT_EQ(Etc_service_get(home.path().c_str(), tiny, sizeof tiny), -1);
}

namespace {
// What one read leaves behind, kept together so that a test can check values and messages after
// the file and the capture are gone.
struct ConfigRun {
    ServerConfigRecord rec;
    int rc;
    std::string err;
};

ConfigRun readDefaults(const std::string& text, int kind = 1, int quiet = 0) {
    ZelTestDir dir;
    std::string p = dir.write("pelmox.defs", text);
    ConfigRun run;
    // Created just before the call, so err holds what this read wrote. The text is fetched while
    // the capture still exists.
    ZelStderrCapture cap;
    run.rc = read_configuration(&run.rec, p.c_str(), kind, quiet);
    run.err = cap.text();
    return run;
}
} // namespace

TEST(ZelConfig, DefaultsFile) {
    // Each readDefaults call uses a new file and a new record, so no parameter carries over from
    // one case to the next.
    ConfigRun r = readDefaults("MAXBUFSIZE 1000\n", 1, 1);
    EXPECT_EQ(r.rc, 0);
    // 1000 becomes 12288, which is then below the default minimum: swapped.
    EXPECT_EQ(r.rec.minbufsize, 12288);
    EXPECT_EQ(r.rec.maxbufsize, 16384);
    // The maximum again becomes 12288, below the given minimum of 20000, so the two change places.
    r = readDefaults("MAXBUFSIZE 1000\nMINBUFSIZE 20000\n", 1, 1);
    EXPECT_EQ(r.rec.minbufsize, 12288);
    EXPECT_EQ(r.rec.maxbufsize, 20000);
    // The same size is an error when not quiet and is let through when quiet.
    r = readDefaults("SHAPEPTSBUFSIZE 500000\n", 1, 0);
    EXPECT_EQ(r.rc, -1);
    EXPECT_NE(r.err.find("Invalid array buffer sizes"), std::string::npos);
    r = readDefaults("SHAPEPTSBUFSIZE 500000\n", 1, 1);
    EXPECT_EQ(r.rc, 0);
    // Zero is replaced by 1 with a warning, but -1 is a valid setting and stays.
    r = readDefaults("TLMINTERVAL 0\n");
    EXPECT_EQ(r.rec.tlminterval, 1);
    EXPECT_NE(r.err.find("WARNING: Parameter \"TLMINTERVAL\" has invalid value 0."),
              std::string::npos);
    r = readDefaults("TLMINTERVAL -1\n");
    EXPECT_EQ(r.rec.tlminterval, -1);
    r = readDefaults("ERRLOGMODE TI\n");
    EXPECT_EQ(r.rec.errlogmode, 3);
    r = readDefaults("ERRLOGMODE TX\n");
    EXPECT_EQ(r.rec.errlogmode, 7);
    EXPECT_NE(r.err.find("Parameter \"ERRLOGMODE\" with invalid value \"TX\""), std::string::npos);
    r = readDefaults("TCPKEEPALIVE maybe\n");
    EXPECT_EQ(r.rec.tcpkeepalive, 0);
    EXPECT_NE(r.err.find("Warning: Setting TCPKEEPALIVE to default value FALSE."),
              std::string::npos);
    // Names may be in lower case and indented, and a # note is cut off. Negative values are
    // treated by parameter: MAXTIMEDIFF keeps -30, while PROCSTATS turns -7 into -1.
    r = readDefaults("  tcpkeepalive   YES  # on\nCONNECTIONS 0\nMAXTIMEDIFF -30\nPROCSTATS -7\n");
    EXPECT_EQ(r.rec.tcpkeepalive, 1);
    EXPECT_EQ(r.rec.connections, 64);
    EXPECT_NE(r.err.find("WARNING: Parameter \"CONNECTIONS\" has invalid value 0."),
              std::string::npos);
    EXPECT_EQ(r.rec.maxtimediff, -30);
    EXPECT_EQ(r.rec.procstats, -1);
    // The obsolete name feeds minbufobjects, but only when MINBUFOBJECTS itself is absent, as the
    // next case shows with 250.
    r = readDefaults("MAXBUFCOUNT 300\n");
    EXPECT_EQ(r.rec.minbufobjects, 300);
    EXPECT_NE(r.err.find("taking value 300 from obsolete parameter \"MAXBUFCOUNT\""),
              std::string::npos);
    r = readDefaults("MINBUFOBJECTS 250\nMAXBUFCOUNT 300\n");
    EXPECT_EQ(r.rec.minbufobjects, 250);
    r = readDefaults(
        "DEFAULTPRECISION basic\nTRIMLOCKINGTYPE ze_trim_locking_all\nTEMP /var/tmp\n");
    EXPECT_EQ(r.rec.defaultprecision, 32);
    EXPECT_EQ(r.rec.trimlockingtype, 2);
    EXPECT_EQ(std::u16string(r.rec.temp_path), u"/var/tmp");
    EXPECT_EQ(std::u16string(r.rec.log_path), u"UNUSED");
    r = readDefaults("TRIMLOCKINGTYPE 9\n");
    EXPECT_EQ(r.rec.trimlockingtype, 3);
    // Unseen parameters are reported in order, unless quiet.
    r = readDefaults("");
    size_t a = r.err.find("\"ATTRBUFSIZE\" not found");
    size_t b = r.err.find("\"MAXGRIDSPERFEAT\" not found");
    EXPECT_NE(a, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_EQ(r.err.find("STATECACHING"), std::string::npos);
    EXPECT_NE(r.err.find("\"PRECISION10\" not found"), std::string::npos);
    // The kind decides which parameters are expected and some of the defaults: kind 4 does not
    // miss PRECISION10 and leaves allowsessionlogfile at 0, while kind 5 sets it to 1.
    r = readDefaults("", 4);
    EXPECT_EQ(r.err.find("\"PRECISION10\" not found"), std::string::npos);
    EXPECT_EQ(r.rec.allowsessionlogfile, 0);
    r = readDefaults("", 5, 1);
    EXPECT_EQ(r.rec.allowsessionlogfile, 1);
    EXPECT_EQ(r.err.find("not found in defaults file"), std::string::npos);

    ServerConfigRecord rec;
    ZelStderrCapture cap;
    // Quiet does not hide this message: a file that cannot be opened is reported even so.
    EXPECT_EQ(read_configuration(&rec, "/no/such/pelmox.defs", 1, 1), ZE_NO_FILE);
    EXPECT_NE(cap.text().find("ERROR: Couldn't open /no/such/pelmox.defs file."),
              std::string::npos);
}

TEST(ZelConfig, ValueHelpers) {
    int v = -1;
    EXPECT_EQ(S_verify_return_bool_prop_val("Yes", &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(S_verify_return_bool_prop_val("off", &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(S_verify_return_bool_prop_val("maybe", &v), ZE_INVALID_PARAM_VALUE);
    char letters[8];
    // 5 is 1 + 4, which gives T and C. The empty mask is written as the word NONE, so the buffer
    // needs at least five bytes.
    encode_errlogmask(5, letters);
    EXPECT_STREQ(letters, "TC");
    encode_errlogmask(0, letters);
    EXPECT_STREQ(letters, "NONE");
    EXPECT_EQ(decode_errlogmask("none"), 0);
    // The order and the case of the letters do not matter: 4 + 2 + 1 is 7.
    EXPECT_EQ(decode_errlogmask("cit"), 7);
    EXPECT_EQ(S_convert_trimLockingType_str_to_val("ZE_TRIM_LOCKING_NONE", &v), 0);
    EXPECT_EQ(v, 1);
    // The beginning of a valid name is not enough; the whole name must match.
    EXPECT_EQ(S_convert_trimLockingType_str_to_val("ZE_TRIM_LOCKING", &v), ZE_INVALID_PARAM_VALUE);

    ZelTestDir dir;
    EXPECT_EQ(validate_path(dir.path().c_str(), 1), 0);
    EXPECT_EQ(validate_path((dir.path() + "/").c_str(), 1), 0);
    std::string f = dir.write("plain", "x");
    // A path that exists but is no directory gives -2, while a missing one gives the system's own
    // error number.
    EXPECT_EQ(validate_path(f.c_str(), 1), -2);
    EXPECT_EQ(validate_path("/no/such/dir", 1), ENOENT);
    std::u16string wide(dir.path().begin(), dir.path().end());
    EXPECT_EQ(validate_pathW(wide.c_str(), 1), 0);
    EXPECT_EQ(validate_read_only_path("/", 1), 0);

    ZES_SETUP_PATHS setup;
    // Cleared so that the fallback to /tmp and its warning are what is tested.
    ZES_unsetenv("ZELTMP");
    {
        ZelStderrCapture cap;
        EXPECT_EQ(get_tmp_path(&setup), 0);
        EXPECT_NE(cap.text().find("WARNING: ZELTMP: Setting temp directory to  /tmp"),
                  std::string::npos);
    }
    EXPECT_STREQ(setup.tmp, "/tmp");
    ZES_setenv("ZELHOME", "/zel/home");
    EXPECT_EQ(get_home_path(&setup), 0);
    EXPECT_STREQ(setup.home, "/zel/home");
    // The home directory has no fallback: without the variable the call fails, unlike the one for
    // the temporary directory.
    ZES_unsetenv("ZELHOME");
    EXPECT_EQ(get_home_path(&setup), -1);
    EXPECT_EQ(get_log_path(&setup), 0);
    EXPECT_STREQ(setup.log, "UNUSED");
}
