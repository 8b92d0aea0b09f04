// The external library that the ST_GEOMETRY installation's package bodies
// name (their routines are "AS LANGUAGE C LIBRARY st_vexlib NAME ..."): the
// file an instance's set-up makes its library of (CREATE OR REPLACE LIBRARY
// st_vexlib IS '<home>/lib/libst_vexlib.so'). The routines' code is the
// database stand-in's own (platform/oradrv/sql/62_st_geometry.sql); a
// routine's use checks that its owner's library exists and that its file is
// a shared object the database can read, as the database loads the library
// on a routine's first call. The library answers its release.

extern "C" {

// The release of the library, which the installation's packages expect.
__attribute__((visibility("default"))) int st_vexlib_release() {
    return 1003;
}

} // extern "C"
