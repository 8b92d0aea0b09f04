// libFuzzer harness: any bytes given to the text readers of systems and
// transformations are refused or read without a fault; a text form the
// engine writes always reads back, and reading it settles: the object read
// from it writes a text that reads back as an equal object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "projeng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str(); // the readers take zero-terminated text
    char buf[PE_TEXT_LEN];
    if (PE_COORDSYS cs = pe_coordsys_from_string(text.c_str())) {
        if (pe_coordsys_to_string(cs, buf) > 0) {
            PE_COORDSYS back = pe_coordsys_from_string(buf);
            if (!back || pe_coordsys_to_string(back, buf) <= 0)
                abort();
            PE_COORDSYS again = pe_coordsys_from_string(buf);
            if (!again || !pe_coordsys_eq(back, again))
                abort();
            pe_coordsys_del(again);
            pe_coordsys_del(back);
        }
        PE_HORIZON* h = pe_generate_horizon(cs);
        pe_horizon_del(h);
        pe_coordsys_del(cs);
    }
    if (PE_GEOGTRAN gt = pe_geogtran_from_string(text.c_str())) {
        if (pe_geogtran_to_string(gt, buf) > 0) {
            PE_GEOGTRAN back = pe_geogtran_from_string(buf);
            if (!back || pe_geogtran_to_string(back, buf) <= 0)
                abort();
            PE_GEOGTRAN again = pe_geogtran_from_string(buf);
            if (!again || !pe_geogtran_eq(back, again))
                abort();
            pe_geogtran_del(again);
            pe_geogtran_del(back);
        }
        pe_geogtran_del(gt);
    }
    return 0;
}
