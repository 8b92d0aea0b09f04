// A tiny loadable module for the shared-library loader tests.
extern "C" int oru_testlib_answer() {
    return 42;
}
extern "C" const char* oru_testlib_name() {
    return "oru_testlib";
}
