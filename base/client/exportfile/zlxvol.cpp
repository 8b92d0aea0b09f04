// Export volumes: naming, creating, opening, heading and closing the volume
// files of an export file, and the byte movers of its buffered stream.
#include "zlxvol.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "xdr_chanl.h"
#include "zelalloc.h"
#include "zelutil.h"
#include "zlxcodes.h"
#include "zlxinfo.h"

namespace {

// Keeps an export stream in a single file, a standard stream or a set of numbered volumes, and
// moves its bytes to and from an XDRBUF. The buffer calls back into ZLXVOL_readn and
// ZLXVOL_writen, which open, create and change volumes as the data requires; a length of -1 tells
// them to close the current one. Each volume begins with a header that is written or checked as
// the volume is opened. The current file, the volume number and the byte positions are shared by
// all these steps, so their order matters. A writer has to set its version before the first bytes
// go out.
const char* zvOpenMode(int io_mode) {
    switch (io_mode) {
    case ZLX_IOMODE_READ:
        return "rb";
    case ZLX_IOMODE_WRITE:
        return "wb+";
    // Updating must keep the contents, so the file has to exist; "wb+" would empty it.
    default:
        return "rb+";
    }
}

// The fallback is stderr, not stdout, because stdout may be carrying the export itself.
FILE* zvMessages(const ZLXVOLINFO* v) {
    return v->messages != nullptr ? v->messages : stderr;
}

bool zvIsStd(const ZLXVOLINFO* v) {
    return v->file != nullptr && (v->file == stdin || v->file == stdout);
}

// The name of the current volume.
void zvVolumeName(const ZLXVOLINFO* v, char* name, size_t size) {
    // The number is padded to three digits: base name "roads" and volume 7 give "roads.007", and
    // volume 1000 gives "roads.1000".
    if (v->multi_volume)
        std::snprintf(name, size, "%s.%3.3d", v->base_name, v->volume);
    else
        std::snprintf(name, size, "%s", v->base_name);
}

// Reads exactly n bytes of a header (fewer at the end or on an error);
// an interrupted read is retried.
size_t zvReadHeaderBytes(FILE* f, unsigned char* out, size_t n) {
    size_t got = 0;
    while (got < n) {
        size_t r = ZES_lfread(out + got, 1, n - got, f);
        if (r > 0) {
            got += r;
            continue;
        }
        // The error mark has to be cleared before the retry, or a later check would take the old
        // interruption for a new failure.
        if (ZES_lferror(f) && errno == EINTR) {
            ZES_lfclearerr(f);
            continue;
        }
        break;
    }
    return got;
}

void zvWriteBytes(FILE* f, const unsigned char* data, size_t n) {
    // A short header write shows up as a failure of the data after it.
    (void)ZES_lfwrite(data, 1, n, f);
}

// Returns 1 and leaves *pos alone when the given standard stream cannot tell its position, as with
// a pipe. Callers treat only a negative result as a failure.
int zvHeaderPosition(ZLXVOLINFO* v, int64_t* pos, FILE* std_stream) {
    int64_t p = 0;
    if (ZES_lfgetpos(v->file, &p) != 0)
        return v->file == std_stream ? 1 : -1;
    *pos = p;
    return 0;
}

// Reads 8 bytes for any release and 12 more from release 810 on, then checks them against the
// volume expected. It also settles multi_volume, whatever the creator of the object assumed.
int S_ZLXVOL_rd_header(ZLXVOLINFO* v) {
    ZLXVERSION& r = v->version;
    unsigned char b[8];
    if (zvReadHeaderBytes(v->file, b, 4) < 4)
        return ZLX_E_BAD_FILE;
    std::memcpy(r.magic, b, 4);
    if (zvReadHeaderBytes(v->file, b, 4) < 4)
        return ZLX_E_BAD_FILE;
    r.major = static_cast<signed char>(b[0]);
    r.minor = static_cast<signed char>(b[1]);
    r.patch = static_cast<signed char>(b[2]);
    r.variant = static_cast<signed char>(b[3]);
    // Old headers end here, so this is their final position; newer ones set it again after the
    // remaining bytes. The header therefore counts as read data.
    if (zvHeaderPosition(v, &v->read_pos, stdin) < 0)
        return ZLX_E_FAILURE;
    // Version 9.2.0 gives release 920 and code 92000; the build number read further down makes it
    // 92001.
    r.release = r.major * 100 + r.minor * 10 + r.patch;
    r.release_code = r.release * 100;
    // Releases up to 809 carry no kind letter or volume number, so a first volume is taken as a
    // single file. Of these only 3.0.0, 3.0.1, 3.0.2 and, as volume 0, 2.1.1 are accepted.
    if (r.release_code <= 80999) {
        if (v->volume == 0)
            v->multi_volume = 0;
        bool ok = (r.major == 3 && (r.release == 300 || r.release == 301 || r.release == 302)) ||
                  (r.major == 2 && r.release == 211 && v->volume == 0);
        if (!ok)
            return ZLX_E_BAD_FILE;
    } else {
        if (r.release != 810 && r.release != 812 && r.release != 900 && r.release != 920)
            return ZLX_E_BAD_FILE;
        if (r.variant != ZLX_VARIANT_DEVELOPMENT && r.variant != ZLX_VARIANT_FINAL)
            return ZLX_E_BAD_FILE;
    }
    // Old releases have had no check of their variant up to here; the decoder's fallback text
    // serves as the test.
    if (std::strcmp(ZES_zlxfile_decode_variant(r.variant), "Invalid_variant_code") == 0)
        return ZLX_E_BAD_FILE;
    if (r.release < 810)
        return 0;
    if (zvReadHeaderBytes(v->file, b, 8) < 8)
        return ZLX_E_BAD_FILE;
    r.kind = static_cast<char>(b[0]);
    r.reserved1 = static_cast<char>(b[1]);
    r.flags = b[2];
    r.build = b[3];
    std::memcpy(r.reserved2, b + 4, 4);
    r.release_code += r.build;
    if (zvReadHeaderBytes(v->file, b, 4) < 4)
        return ZLX_E_BAD_FILE;
    std::memcpy(v->header_dec_buf, b, 4);
    // The same small memory stream decodes the number of each volume, so it has to be rewound
    // first.
    xdr_setpos(&v->header_dec, 0);
    int32_t number = 0;
    if (!xdr_int32_t(&v->header_dec, &number))
        return ZLX_E_FAILURE;
    r.volume = number;
    if (zvHeaderPosition(v, &v->read_pos, stdin) < 0)
        return ZLX_E_FAILURE;
    // Number 0 is a single file ('S') or the first volume of a set ('M'), and the letter decides
    // which. Later volumes keep the setting made here.
    if (number == 0) {
        if (v->volume != 0)
            return ZLX_E_BAD_FILE;
        if (r.kind == 'S')
            v->multi_volume = 0;
        else if (r.kind == 'M')
            v->multi_volume = 1;
        else
            return ZLX_E_BAD_FILE;
        // 92001, release 9.2.0 build 1, is the newest form read; 92002 would be refused with a
        // code of its own.
        if (r.release_code > 92001)
            return ZLX_E_NEWER_FILE;
        return 0;
    }
    // A later volume has to carry the number that was asked for, which catches files that were
    // swapped or renamed.
    if (number != v->volume || !v->multi_volume || r.kind != 'V')
        return ZLX_E_VOLUME;
    return 0;
}

// Writes the layout that S_ZLXVOL_rd_header reads, so the two have to change together.
int S_ZLXVOL_wr_header(ZLXVOLINFO* v) {
    ZLXVERSION& r = v->version;
    unsigned char b[8];
    std::memcpy(b, r.magic, 4);
    zvWriteBytes(v->file, b, 4);
    b[0] = static_cast<unsigned char>(r.major);
    b[1] = static_cast<unsigned char>(r.minor);
    b[2] = static_cast<unsigned char>(r.patch);
    b[3] = static_cast<unsigned char>(r.variant);
    zvWriteBytes(v->file, b, 4);
    if (r.release > 809) {
        // Worked out anew for each volume, overriding the letter in the version record: 'S' for a
        // single file, 'M' for volume 0 of a set and 'V' for the rest.
        r.kind = !v->multi_volume ? 'S' : (v->volume == 0 ? 'M' : 'V');
        b[0] = static_cast<unsigned char>(r.kind);
        b[1] = static_cast<unsigned char>(r.reserved1);
        b[2] = r.flags;
        b[3] = r.build;
        std::memcpy(b + 4, r.reserved2, 4);
        zvWriteBytes(v->file, b, 8);
        r.volume = v->volume;
        xdr_setpos(&v->header_enc, 0);
        int32_t number = v->volume;
        if (!xdr_int32_t(&v->header_enc, &number))
            return ZLX_E_FAILURE;
        zvWriteBytes(v->file, reinterpret_cast<unsigned char*>(v->header_enc_buf), 4);
    }
    // The header counts towards write_pos, so the volume size limits the whole file and not just
    // its data.
    int rc = zvHeaderPosition(v, &v->write_pos, stdout);
    return rc < 0 ? ZLX_E_FAILURE : 0;
}

int S_ZLXVOL_fclose(ZLXVOLINFO* v) {
    if (v->file == nullptr)
        return 0;
    int rc = 0;
    // The end of the written data has to be noted while the file is still open. A stdout that
    // cannot tell its position is let through without it.
    if (v->io_mode == ZLX_IOMODE_WRITE) {
        int64_t p = 0;
        if (ZES_lfgetpos(v->file, &p) != 0) {
            if (v->file != stdout)
                return ZLX_E_FAILURE;
        } else {
            v->last_volume = v->volume;
            v->last_pos = p;
        }
    }
    if (!zvIsStd(v)) {
        // A volume whose last bytes cannot be written is a failure, not a
        // quiet loss.
        if (ZES_lfclose(v->file) != 0 && v->io_mode != ZLX_IOMODE_READ)
            rc = ZLX_E_FAILURE;
        // Null makes the next access open a file again. A standard stream is only flushed and
        // stays set.
        v->file = nullptr;
    } else if (v->io_mode != ZLX_IOMODE_READ && ZES_lfflush(v->file) != 0) {
        rc = ZLX_E_FAILURE;
    }
    // Moves this volume's bytes into the running totals and clears the counters, so that each
    // volume starts counting from 0.
    v->written_before += v->write_pos;
    v->read_before += v->read_pos;
    v->write_pos = 0;
    v->read_pos = 0;
    return rc;
}

// Starts the first file, or the next volume when one is already open; for a single file under way
// it does nothing.
int S_ZLXVOL_fcreate(ZLXVOLINFO* v) {
    if (v->io_mode == ZLX_IOMODE_READ)
        return ZLX_E_PARAM;
    char name[ZLX_NAME_LEN + 16];
    bool to_stdout = false;
    if (v->file == nullptr) {
        if (v->volume < 0)
            return ZLX_E_PARAM;
        to_stdout = v->std_stream != 0;
        zvVolumeName(v, name, sizeof name);
    } else if (v->multi_volume) {
        // Closing comes before the increment because S_ZLXVOL_fclose records the current number as
        // the last volume.
        int rc = S_ZLXVOL_fclose(v);
        if (rc != 0)
            return rc;
        ++v->volume;
        zvVolumeName(v, name, sizeof name);
    } else {
        // stdout is set as the file when the object is made, before its header exists, so a
        // write_pos of 0 there means that the header is still due.
        if (v->file != stdout || v->write_pos > 0)
            return 0;
        to_stdout = true;
    }
    if (to_stdout) {
        v->file = stdout;
    } else {
        v->file = ZES_lfopen(name, v->open_mode);
        if (v->file == nullptr) {
            std::fprintf(zvMessages(v), "Unable to open file %s\n", name);
            return ZLX_E_FAILURE;
        }
    }
    if (v->volume == 0)
        v->written_before = 0;
    v->write_pos = 0;
    int rc = S_ZLXVOL_wr_header(v);
    if (rc != 0)
        return rc;
    if (v->verbose && v->multi_volume)
        std::fprintf(zvMessages(v), "Create volume: \"%s\"\n", name);
    return 0;
}

// Opens the current volume when no file is open, or else moves on to the next one; an open single
// file is left as it is. The header is checked each time a file is opened.
int S_ZLXVOL_fopen(ZLXVOLINFO* v) {
    if (v->io_mode == ZLX_IOMODE_WRITE)
        return ZLX_E_PARAM;
    char name[ZLX_NAME_LEN + 16];
    bool quiet = false;
    if (v->file == nullptr) {
        if (v->volume < 0)
            return ZLX_E_PARAM;
        if (v->io_mode == ZLX_IOMODE_UPDATE && v->volume == 0)
            v->written_before = 0;
        v->write_pos = 0;
        if (v->std_stream) {
            v->file = stdin;
            std::fprintf(zvMessages(v), "S_ZLXVOL_fopen: id %d stdin stream\n", v->volume);
        } else {
            zvVolumeName(v, name, sizeof name);
        }
    } else {
        // A single file has no successor, so there is nothing to open.
        if (!v->multi_volume)
            return 0;
        S_ZLXVOL_fclose(v);
        ++v->volume;
        zvVolumeName(v, name, sizeof name);
        // The normal end of a set: no next volume.
        quiet = true;
    }
    if (v->file == nullptr) {
        v->file = ZES_lfopen(name, v->open_mode);
        if (v->file == nullptr) {
            // Only a failure to open the very first volume is reported; later ones may just mean
            // that the set has ended.
            if (!quiet && v->volumes_opened == 0)
                std::fprintf(zvMessages(v), "Unable to open file %s\n", name);
            return ZLX_E_FAILURE;
        }
        ++v->volumes_opened;
    }
    if (v->volume == 0)
        v->read_before = 0;
    v->read_pos = 0;
    return S_ZLXVOL_rd_header(v);
}

// Adapts the volume reader to the buffer's callback form; the closing length of -1 passes through
// unchanged.
int zvReadCallback(void* ctx, char* data, int length) {
    return ZLXVOL_readn(static_cast<ZLXVOLINFO*>(ctx), data, length);
}
int zvWriteCallback(void* ctx, const char* data, int length) {
    return ZLXVOL_writen(static_cast<ZLXVOLINFO*>(ctx), data, length);
}

int S_ZLXVOLINFO_ok(const ZLXVOLINFO* v) {
    return v != nullptr && v->stream != nullptr ? 0 : ZLX_E_POINTER;
}

// Leaves the XDRBUF alone. Callers have to destroy it first, since it holds a pointer to this
// object and may still call back into it.
void zvFree(ZLXVOLINFO* v) {
    if (v->file != nullptr && !zvIsStd(v))
        ZES_lfclose(v->file);
    xdr_destroy(&v->header_enc);
    xdr_destroy(&v->header_dec);
    ZES_free(v->read_buffer);
    ZES_free(v);
}

} // namespace

// The fallback text is compared elsewhere to detect unknown codes, so changing it here means
// changing those comparisons too.
const char* ZES_zlxfile_decode_variant(int code) {
    switch (code) {
    case ZLX_VARIANT_DEVELOPMENT:
        return "Development";
    case ZLX_VARIANT_IN_HOUSE:
        return "In_House";
    case ZLX_VARIANT_SPATIAL_INDEX_ORDER:
        return "Spatial_Index_Order";
    case ZLX_VARIANT_EXCHANGE:
        return "Exchange";
    case ZLX_VARIANT_FINAL:
        return "Final";
    default:
        return "Invalid_variant_code";
    }
}

int ZES_zlxversion_make(ZLXVERSION* version, LONG release, int variant) {
    if (version == nullptr)
        return ZLX_E_POINTER;
    if (std::strcmp(ZES_zlxfile_decode_variant(variant), "Invalid_variant_code") == 0)
        return ZLX_E_PARAM;
    signed char major = 0, minor = 0, patch = 0;
    unsigned char build = 0;
    // Releases above 920 are also written with version 9.2.0, build 1.
    if (release >= 920 && release <= 99999) {
        major = 9, minor = 2, patch = 0, build = 1;
    } else if (release == 900) {
        major = 9, build = 2;
    } else if (release == 812) {
        major = 8, minor = 1, patch = 2, build = 1;
    } else if (release == 302) {
        major = 3, patch = 2;
    } else {
        return ZLX_E_PARAM;
    }
    // Reached only with valid arguments, so a refused release or variant leaves the caller's
    // record unchanged.
    std::memset(version, 0, sizeof *version);
    std::memcpy(version->magic, "ZELX", 4);
    version->major = major;
    version->minor = minor;
    version->patch = patch;
    version->variant = static_cast<signed char>(variant);
    version->kind = 'S';
    version->build = build;
    version->release = release;
    // Release 920 with build 1 gives 92001, the highest code S_ZLXVOL_rd_header accepts.
    version->release_code = release * 100 + build;
    return 0;
}

// A reader opens its first file and checks the header at once. A writer to a named file opens
// nothing until the first bytes arrive, which leaves time to set the version. *out stays null on
// failure; on success the caller owns the object and ends it with ZLXVOL_close.
int ZLXVOLINFO_create(ZLXVOLINFO** out, const char* name, int64_t volume_size, int io_mode,
                      int stream_size, ZE_ZLXINFO* options) {
    if (out == nullptr)
        return ZLX_E_POINTER;
    *out = nullptr;
    if (name == nullptr || name[0] == '\0' || std::strlen(name) >= ZLX_NAME_LEN ||
        io_mode < ZLX_IOMODE_READ || io_mode > ZLX_IOMODE_UPDATE)
        return ZLX_E_PARAM;
    if (options == nullptr)
        return ZLX_E_POINTER;
    // Guards the arithmetic below: rounding the size up adds 3, and INT_MIN cannot be negated.
    if (volume_size > INT64_MAX - 3 || stream_size == INT_MIN)
        return ZLX_E_PARAM;
    ZLXVOLINFO* v = static_cast<ZLXVOLINFO*>(ZES_calloc(1, sizeof(ZLXVOLINFO)));
    if (v == nullptr)
        return ZLX_E_NOMEM;
    v->messages = options->messages;
    v->verbose = options->verbose;
    v->options = options;
    std::snprintf(v->base_name, sizeof v->base_name, "%s", name);
    v->std_stream = std::strcmp(name, "-") == 0 ? 1 : 0;
    if (volume_size > 0 && !v->std_stream) {
        // Rounded up to a multiple of 4, the XDR unit: 1001 becomes 1004. Without a positive size
        // the object starts as a single file.
        v->volume_size = (volume_size + 3) & ~static_cast<int64_t>(3);
        v->multi_volume = 1;
    }
    v->io_mode = io_mode;
    v->open_mode = zvOpenMode(io_mode);
    v->version.kind = 'S';
    v->header_stream_size = ZLX_HEADER_STREAM_SIZE;
    xdrmem_create(&v->header_enc, v->header_enc_buf, ZLX_HEADER_STREAM_SIZE, XDR_ENCODE);
    xdrmem_create(&v->header_dec, v->header_dec_buf, ZLX_HEADER_STREAM_SIZE, XDR_DECODE);
    int direction = io_mode == ZLX_IOMODE_READ ? 1 : 0;
    int work = stream_size < 0 ? -stream_size : stream_size;
    int rc =
        XDRBUF_create(&v->stream, stream_size, direction, v, zvReadCallback, zvWriteCallback, work);
    if (rc != 0) {
        std::fprintf(zvMessages(v), "Unable to create XDRBUF. rc %d\n", rc);
        zvFree(v);
        return ZLX_E_FAILURE;
    }
    v->read_buffer = static_cast<char*>(ZES_malloc(256));
    if (v->read_buffer == nullptr) {
        XDRBUF_destroy(v->stream);
        zvFree(v);
        return ZLX_E_NOMEM;
    }
    v->read_buffer_size = 256;
    if (io_mode == ZLX_IOMODE_READ) {
        if (v->std_stream) {
            v->file = stdin;
            v->multi_volume = 0;
        } else {
            char first[ZLX_NAME_LEN + 16];
            std::snprintf(first, sizeof first, "%s%s", v->base_name, v->multi_volume ? ".000" : "");
            v->file = ZES_lfopen(first, v->open_mode);
            if (v->file == nullptr) {
                std::fprintf(zvMessages(v), "Unable to open file %s\n", first);
                XDRBUF_destroy(v->stream);
                zvFree(v);
                return ZLX_E_FAILURE;
            }
            // Counted so that a missing next volume is later taken as the end of the set and not
            // reported.
            ++v->volumes_opened;
        }
        // The header can turn multi_volume on even without a volume size, so a set can be read by
        // naming its first file.
        rc = S_ZLXVOL_rd_header(v);
        if (rc != 0) {
            XDRBUF_destroy(v->stream);
            zvFree(v);
            return rc;
        }
    } else if (v->std_stream) {
        // The header is not written yet: it goes out with the first bytes, so the version can
        // still be set.
        v->file = stdout;
        *out = v;
        return 0;
    }
    size_t len = std::strlen(v->base_name);
    // Volume names are built from the bare name: "roads.000" becomes "roads", so the next volume
    // is "roads.001" and not "roads.000.001".
    if (v->multi_volume && len >= 4 && std::strcmp(v->base_name + len - 4, ".000") == 0)
        v->base_name[len - 4] = '\0';
    *out = v;
    return 0;
}

int ZLXVOLINFO_get_xdrbufinfo(ZLXVOLINFO* vol, XDRBUF** out) {
    int rc = S_ZLXVOLINFO_ok(vol);
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZLX_E_POINTER;
    *out = vol->stream;
    return 0;
}

// Allowed only to a writer that has put nothing out yet, because the header is written from this
// record together with the first bytes.
int ZLXVOLINFO_set_zlxversion(ZLXVOLINFO* vol, const ZLXVERSION* version) {
    int rc = S_ZLXVOLINFO_ok(vol);
    if (rc != 0)
        return rc;
    if (version == nullptr)
        return ZLX_E_POINTER;
    if (vol->io_mode != ZLX_IOMODE_WRITE)
        return ZLX_E_NOT_ALLOWED;
    // An open file normally means that writing has begun. stdout is exempt, as it is set from the
    // start; for it write_pos tells.
    if (vol->volume != 0 || vol->write_pos > 0 || (vol->file != nullptr && !vol->std_stream))
        return ZLX_E_FAILURE;
    // Releases up to 301 can be read but not written.
    if (version->release <= 301)
        return ZLX_E_PARAM;
    // The header of release 302 has no room for a volume number, so its data has to stay in one
    // file.
    if (version->release == 302)
        vol->multi_volume = 0;
    vol->version = *version;
    return 0;
}

// Returns the full length or -1, never a partial count. A length of -1 closes the file, and 0
// still creates a file with its header if none is open.
int ZLXVOL_writen(ZLXVOLINFO* v, const char* data, int length) {
    if (v == nullptr)
        return -1;
    if (v->file != nullptr && v->io_mode == ZLX_IOMODE_READ)
        return -1;
    if (length == -1)
        return S_ZLXVOL_fclose(v) == 0 ? 0 : -1;
    if (length < 0 || (length > 0 && data == nullptr))
        return -1;
    // A single file has a volume_size of 0 and so comes through here on each call;
    // S_ZLXVOL_fcreate then returns without doing anything.
    if (v->file == nullptr || v->write_pos >= v->volume_size)
        if (S_ZLXVOL_fcreate(v) != 0)
            return -1;
    int remaining = length;
    const char* p = data;
    while (remaining > 0) {
        int64_t chunk = remaining;
        // Data is split at the volume limit. With a limit of 1000 and 900 written, 250 bytes put
        // 100 here; the next volume gets its 20-byte header and the other 150, ending at 170.
        if (v->multi_volume && chunk > v->volume_size - v->write_pos)
            chunk = v->volume_size - v->write_pos;
        size_t n = ZES_lfwrite(p, 1, static_cast<size_t>(chunk), v->file);
        if (n > 0) {
            p += n;
            remaining -= static_cast<int>(n);
            v->write_pos += static_cast<int64_t>(n);
            // A new volume is started here only while bytes remain, so data that exactly fills a
            // volume does not leave an empty one behind it.
            if (remaining > 0 && v->multi_volume && v->write_pos >= v->volume_size)
                if (S_ZLXVOL_fcreate(v) != 0)
                    return -1;
            continue;
        }
        if (ZES_lferror(v->file) && errno == EINTR) {
            ZES_lfclearerr(v->file);
            continue;
        }
        return -1;
    }
    return length;
}

// May return fewer bytes than asked for, so the caller has to go on reading. The end of a single
// file gives 0; a set without a next volume gives -1.
int ZLXVOL_readn(ZLXVOLINFO* v, char* data, int length) {
    if (v == nullptr)
        return -1;
    if (v->file != nullptr && v->io_mode == ZLX_IOMODE_WRITE)
        return -1;
    if (length == -1) {
        S_ZLXVOL_fclose(v);
        return 0;
    }
    if (length <= 0 || data == nullptr)
        return -1;
    if (v->file == nullptr && S_ZLXVOL_fopen(v) != 0)
        return -1;
    for (;;) {
        size_t n = ZES_lfread(data, 1, static_cast<size_t>(length), v->file);
        if (n > 0) {
            v->read_pos += static_cast<int64_t>(n);
            return static_cast<int>(n);
        }
        if (ZES_lferror(v->file)) {
            if (errno == EINTR) {
                ZES_lfclearerr(v->file);
                continue;
            }
            return 0;
        }
        if (!v->multi_volume)
            return 0;
        // The end of one volume leads on to the next, and the loop then reads from there, so the
        // caller does not notice the change. A volume holding only its header is passed over.
        if (S_ZLXVOL_fopen(v) != 0)
            return -1;
    }
}

int ZLXVOL_getpos(ZLXVOLINFO* vol, int* volume, int64_t* position) {
    int rc = S_ZLXVOLINFO_ok(vol);
    if (rc != 0)
        return rc;
    if (volume == nullptr || position == nullptr)
        return ZLX_E_POINTER;
    *volume = 0;
    *position = 0;
    switch (vol->io_mode) {
    case ZLX_IOMODE_WRITE:
        // Bytes still in the buffer are not yet part of the file's position, so they have to be
        // written before it is asked for.
        rc = XDRBUF_flush(vol->stream);
        if (rc != 0)
            return rc;
        *volume = vol->volume;
        if (vol->file != nullptr) {
            int64_t p = 0;
            if (ZES_lfgetpos(vol->file, &p) != 0)
                return vol->file == stdout ? 0 : ZLX_E_FAILURE;
            *position = p;
        }
        return 0;
    case ZLX_IOMODE_READ:
        // A reader gets volume 0, position 0 and success, not its real place.
        return 0;
    default:
        std::fprintf(zvMessages(vol), "ZLXVOL_getpos: not supported \n");
        return ZLX_E_FAILURE;
    }
}

// The position counts from the start of the volume's file, header included. Standard streams and
// plain writers are refused.
int ZLXVOL_setpos(ZLXVOLINFO* vol, int volume, int64_t position) {
    int rc = S_ZLXVOLINFO_ok(vol);
    if (rc != 0)
        return rc;
    if (vol->std_stream)
        return ZLX_E_NOT_ALLOWED;
    if (vol->io_mode == ZLX_IOMODE_WRITE || volume < 0 || position < 0)
        return ZLX_E_FAILURE;
    // The buffer has to be settled before the move: a reader's bytes read ahead belong to the old
    // place, and an updater's waiting bytes have to be written there.
    if (vol->io_mode == ZLX_IOMODE_READ)
        XDRBUF_trash(vol->stream);
    else if (XDRBUF_flush(vol->stream) != 0)
        return ZLX_E_FAILURE;
    if (vol->multi_volume && volume != vol->volume) {
        // Closing leaves no file open, so S_ZLXVOL_fopen below opens the volume set here instead
        // of moving on to the next one.
        rc = S_ZLXVOL_fclose(vol);
        if (rc != 0)
            return rc;
        vol->volume = volume;
    }
    if (vol->file == nullptr) {
        rc = S_ZLXVOL_fopen(vol);
        if (rc != 0)
            return rc;
    }
    if (ZES_lfsetpos(vol->file, &position) != 0)
        return ZLX_E_FAILURE;
    // Opening counted only the header, so the counter is brought into line with the new position.
    if (vol->io_mode == ZLX_IOMODE_READ)
        vol->read_pos = position;
    else
        vol->write_pos = position;
    return 0;
}

int ZLXVOL_set_iomode(ZLXVOLINFO* vol, int io_mode) {
    int rc = S_ZLXVOLINFO_ok(vol);
    if (rc != 0)
        return rc;
    if (io_mode == vol->io_mode)
        return 0;
    if (io_mode < ZLX_IOMODE_READ || io_mode > ZLX_IOMODE_UPDATE)
        return ZLX_E_FAILURE;
    // The stream's direction is fixed when it is made, so a change works only between writing and
    // updating; reading cannot be left or entered.
    bool decode = XDRBUF_is_decode(vol->stream) != 0;
    if ((io_mode == ZLX_IOMODE_READ) != decode)
        return ZLX_E_FAILURE;
    // The end notice goes out while the old mode still holds, because closing acts by io_mode. The
    // next access then opens the file with the new open_mode.
    rc = XDRBUF_send_end_of_file(vol->stream);
    if (rc != 0)
        return rc;
    vol->io_mode = io_mode;
    vol->open_mode = zvOpenMode(io_mode);
    return 0;
}

int ZLXVOL_flush(ZLXVOLINFO* vol) {
    int rc = S_ZLXVOLINFO_ok(vol);
    if (rc != 0)
        return rc;
    if (vol->io_mode == ZLX_IOMODE_READ)
        return 0;
    return XDRBUF_flush(vol->stream);
}

int ZLXVOL_eof(ZLXVOLINFO* vol) {
    int rc = S_ZLXVOLINFO_ok(vol);
    if (rc != 0)
        return rc;
    if (vol->std_stream)
        return 0;
    return XDRBUF_send_end_of_file(vol->stream);
}

int ZLXVOL_close(ZLXVOLINFO* vol) {
    int rc = S_ZLXVOLINFO_ok(vol);
    if (rc != 0)
        return rc;
    // The destroy sends the end notice: the last bytes are written and the
    // open volume closed. The stream is gone either way, so is the object.
    rc = XDRBUF_destroy(vol->stream);
    vol->stream = nullptr;
    zvFree(vol);
    return rc;
}

// The buffer only grows: from the initial 256 bytes, a request for 100 changes nothing and one for
// 1000 gives exactly 1000, with the contents kept.
int S_ZLXVOL_resize_readbuff(ZLXVOLINFO* vol, int size) {
    if (vol == nullptr)
        return ZLX_E_POINTER;
    if (size < 0)
        return ZLX_E_PARAM;
    if (size <= vol->read_buffer_size)
        return 0;
    char* grown = static_cast<char*>(ZES_realloc(vol->read_buffer, static_cast<size_t>(size)));
    // A failed realloc leaves the old buffer valid, so pointer and size are changed only after
    // this check.
    if (grown == nullptr)
        return ZLX_E_NOMEM;
    vol->read_buffer = grown;
    vol->read_buffer_size = size;
    return 0;
}
