// A relation pattern compiled by the shape library as the client sends it
// and tests it.
#pragma once

// The compiled form of a relation pattern's text into *code (malloc'd, the
// caller frees it): 0; ZE_OUT_OF_CLMEM; ZE_SCL_SYNTAX_ERROR for a text that
// does not compile or whose compiled form passes the server's 256-byte
// slot (*code null then).
int ZES_compile_relation(const char* text, char** code);
