// JPEG tile coding over libjpeg: a memory destination and source, Huffman
// tables left out of a stream and the standard ones given to a decoder.
//
// The library reports errors by calling error_exit, which here jumps back
// to the call that started the work; the frames between hold no object
// with a destructor.
#include "rasjpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "zel_errors.h"
#include "zelerror.h"
#include "zelutil.h"

namespace {

// Codes tiles to and from JPEG by driving libjpeg over plain memory. A state holds the error
// manager and both library structures, of which init creates the one for its direction; the coding
// calls reuse it and the matching end call destroys it. Init and the coding calls set a jump point
// before they enter the library, so that an error or warning inside it comes back there and
// becomes a result code. The caller's length is changed only when a coding call succeeds.
enum { kJpegCompress = 0, kJpegDecompress = 1 };

struct JpegError {
    // Must stay the first member: jpegErrorExit casts the library's pointer to mgr back to the
    // whole JpegError.
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) {
    JpegError* e = reinterpret_cast<JpegError*>(info->err);
    // The jump point must belong to a function that is still running, which is why each coding
    // call sets it again instead of relying on the one from init.
    longjmp(e->jump, 1);
}

// Warnings (a damaged stream the library would patch up) are failures too:
// a tile is either decoded whole or not at all.
void jpegEmitMessage(j_common_ptr info, int level) {
    // Negative levels are the library's warnings; zero and above are trace messages, which are
    // dropped.
    if (level < 0)
        jpegErrorExit(info);
}

void jpegOutputMessage(j_common_ptr) {}

// ---- Memory destination ---------------------------------------------------

struct MemDest {
    // Must stay first, because the library sees only this part and the callbacks cast its pointer
    // back to MemDest.
    jpeg_destination_mgr pub;
    unsigned char* buffer;
    size_t capacity;
    long* written;
};

void memInitDestination(j_compress_ptr c) {
    MemDest* d = reinterpret_cast<MemDest*>(c->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = d->capacity;
}

boolean memEmptyOutputBuffer(j_compress_ptr c) {
    ZES_print_debug(stderr, "mem_empty_output_buffer: full\n");
    // The library cannot go on with a full buffer; the call fails.
    c->err->msg_code = JERR_BUFFER_SIZE;
    c->err->error_exit(reinterpret_cast<j_common_ptr>(c));
    return FALSE;
}

// Called by jpeg_finish_compress. The stream's length is the room used: a capacity of 1000 with
// 400 bytes free gives 600. A compression that is aborted does not come here, so nothing is
// reported for it.
void memTermDestination(j_compress_ptr c) {
    MemDest* d = reinterpret_cast<MemDest*>(c->dest);
    *d->written = static_cast<long>(d->capacity - d->pub.free_in_buffer);
}

void zesJpegMemDest(j_compress_ptr c, unsigned char* buffer, size_t capacity, long* written) {
    // The permanent pool keeps this record until the compressor is destroyed, so later calls on
    // the same state reuse it and only refresh its fields.
    if (c->dest == nullptr)
        c->dest = static_cast<jpeg_destination_mgr*>((*c->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(c), JPOOL_PERMANENT, sizeof(MemDest)));
    MemDest* d = reinterpret_cast<MemDest*>(c->dest);
    d->pub.init_destination = memInitDestination;
    d->pub.empty_output_buffer = memEmptyOutputBuffer;
    d->pub.term_destination = memTermDestination;
    d->buffer = buffer;
    d->capacity = capacity;
    d->written = written;
}

// ---- Memory source --------------------------------------------------------

void memInitSource(j_decompress_ptr) {}
void memTermSource(j_decompress_ptr) {}

// Everything was there from the start: asking for more is a stream that
// ends early, and the decode fails instead of waiting.
boolean memFillInputBuffer(j_decompress_ptr d) {
    d->err->msg_code = JWRN_JPEG_EOF;
    d->err->error_exit(reinterpret_cast<j_common_ptr>(d));
    return FALSE;
}

void memSkipInputData(j_decompress_ptr d, long n) {
    jpeg_source_mgr* s = d->src;
    if (n <= 0)
        return;
    // A skip past the end stops at the end: with 10 bytes left, skipping 50 consumes 10. The next
    // read then finds the buffer empty and fails in memFillInputBuffer.
    if (static_cast<size_t>(n) > s->bytes_in_buffer)
        n = static_cast<long>(s->bytes_in_buffer);
    s->next_input_byte += n;
    s->bytes_in_buffer -= static_cast<size_t>(n);
}

void zesJpegMemSrc(j_decompress_ptr d, const unsigned char* buffer, size_t length) {
    if (d->src == nullptr)
        d->src = static_cast<jpeg_source_mgr*>((*d->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(d), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    jpeg_source_mgr* s = d->src;
    s->init_source = memInitSource;
    s->fill_input_buffer = memFillInputBuffer;
    s->skip_input_data = memSkipInputData;
    s->resync_to_restart = jpeg_resync_to_restart;
    s->term_source = memTermSource;
    s->next_input_byte = buffer;
    s->bytes_in_buffer = length;
}

// ---- Huffman tables -------------------------------------------------------

void zesJpegSuppressHuffTables(j_compress_ptr c, boolean suppress) {
    // The library leaves out a table marked as sent. The mark is set both ways, since tables stay
    // in the compressor between calls and a mark left by an earlier stream must not decide for
    // this one.
    for (int i = 0; i < NUM_HUFF_TBLS; ++i) {
        if (c->dc_huff_tbl_ptrs[i] != nullptr)
            c->dc_huff_tbl_ptrs[i]->sent_table = suppress;
        if (c->ac_huff_tbl_ptrs[i] != nullptr)
            c->ac_huff_tbl_ptrs[i]->sent_table = suppress;
    }
}

// The standard tables (luminance as table 0, chrominance as table 1), as
// the library's compressor defaults hold them; taken once from a
// compressor set to its defaults.
struct StdTables {
    JHUFF_TBL dc[2];
    JHUFF_TBL ac[2];
    bool ok = false;
};

const StdTables& stdTables() {
    // A static local is initialised once, even when several threads arrive together; afterwards
    // the tables are only read.
    static const StdTables tables = [] {
        StdTables t{};
        JpegError err;
        jpeg_compress_struct c;
        // Zeroing lets jpeg_destroy_compress run below even if creation failed before the memory
        // manager was set up.
        std::memset(&c, 0, sizeof c);
        c.err = jpeg_std_error(&err.mgr);
        err.mgr.error_exit = jpegErrorExit;
        err.mgr.output_message = jpegOutputMessage;
        if (setjmp(err.jump) == 0) {
            jpeg_create_compress(&c);
            c.in_color_space = JCS_RGB;
            c.input_components = 3;
            jpeg_set_defaults(&c);
            for (int i = 0; i < 2; ++i) {
                if (c.dc_huff_tbl_ptrs[i] == nullptr || c.ac_huff_tbl_ptrs[i] == nullptr)
                    break;
                t.dc[i] = *c.dc_huff_tbl_ptrs[i];
                t.ac[i] = *c.ac_huff_tbl_ptrs[i];
                // Becomes true only when the second pair has been copied too; a missing table ends
                // the loop with it still false.
                t.ok = i == 1;
            }
        }
        jpeg_destroy_compress(&c);
        return t;
    }();
    return tables;
}

void zesJpegDefaultHuffTables(j_decompress_ptr d) {
    const StdTables& t = stdTables();
    // Nothing is installed in this case, but a stream that brings its own tables can still be
    // decoded.
    if (!t.ok)
        return;
    for (int i = 0; i < 2; ++i) {
        if (d->dc_huff_tbl_ptrs[i] == nullptr)
            d->dc_huff_tbl_ptrs[i] = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(d));
        if (d->ac_huff_tbl_ptrs[i] == nullptr)
            d->ac_huff_tbl_ptrs[i] = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(d));
        // The contents are copied into tables the decoder owns, so a stream's own tables may
        // overwrite them without touching the shared set.
        std::memcpy(d->dc_huff_tbl_ptrs[i]->bits, t.dc[i].bits, sizeof t.dc[i].bits);
        std::memcpy(d->dc_huff_tbl_ptrs[i]->huffval, t.dc[i].huffval, sizeof t.dc[i].huffval);
        std::memcpy(d->ac_huff_tbl_ptrs[i]->bits, t.ac[i].bits, sizeof t.ac[i].bits);
        std::memcpy(d->ac_huff_tbl_ptrs[i]->huffval, t.ac[i].huffval, sizeof t.ac[i].huffval);
    }
}

} // namespace

struct ZES_JPEGSTATE {
    int direction;
    JpegError err;
    jpeg_compress_struct c;
    jpeg_decompress_struct d;
};

namespace {

int jpegInit(ZES_JPEGSTATE** state, int direction) {
    if (state == nullptr)
        return ZE_INVALID_POINTER;
    *state = nullptr;
    ZES_JPEGSTATE* s = new (std::nothrow) ZES_JPEGSTATE;
    if (s == nullptr)
        return ZE_INTERNAL_NOMEM;
    std::memset(s, 0, sizeof *s);
    s->direction = direction;
    // Fills in the library's default handlers, so the replacements have to follow it.
    jpeg_std_error(&s->err.mgr);
    s->err.mgr.error_exit = jpegErrorExit;
    s->err.mgr.emit_message = jpegEmitMessage;
    s->err.mgr.output_message = jpegOutputMessage;
    // Armed before the create calls, which can themselves report an error. The caller's pointer is
    // still null if that happens.
    if (setjmp(s->err.jump) != 0) {
        delete s;
        return ZE_INTERNAL_NOMEM;
    }
    if (direction == kJpegCompress) {
        s->c.err = &s->err.mgr;
        jpeg_create_compress(&s->c);
    } else {
        s->d.err = &s->err.mgr;
        jpeg_create_decompress(&s->d);
    }
    *state = s;
    return 0;
}

int jpegEnd(ZES_JPEGSTATE* state, int direction) {
    if (state == nullptr || state->direction != direction)
        return ZE_INVALID_PARAM_VALUE;
    // The library's structure goes first: destroying it releases its pools, including the
    // destination or source record, and it still uses the error manager inside the state.
    if (direction == kJpegCompress)
        jpeg_destroy_compress(&state->c);
    else
        jpeg_destroy_decompress(&state->d);
    delete state;
    return 0;
}

} // namespace

int ZES_jpeg_compress_init(ZES_JPEGSTATE** state) {
    return jpegInit(state, kJpegCompress);
}
int ZES_jpeg_decompress_init(ZES_JPEGSTATE** state) {
    return jpegInit(state, kJpegDecompress);
}
int ZES_jpeg_compress_end(ZES_JPEGSTATE* state) {
    return jpegEnd(state, kJpegCompress);
}
int ZES_jpeg_decompress_end(ZES_JPEGSTATE* state) {
    return jpegEnd(state, kJpegDecompress);
}

int ZES_jpeg_compress(ZES_JPEGSTATE* state, unsigned char* out, long* length,
                      const unsigned char* pixels, int components, int width, int height,
                      int quality, int options) {
    if (state == nullptr || state->direction != kJpegCompress || out == nullptr ||
        length == nullptr || pixels == nullptr || *length <= 0 ||
        (components != 1 && components != 3) || width <= 0 || height <= 0 ||
        width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return ZE_INVALID_PARAM_VALUE;
    if (quality > 100 || quality < 0)
        return ZE_INVALID_PARAM_VALUE;
    jpeg_compress_struct* c = &state->c;
    long written = 0;
    if (setjmp(state->err.jump) != 0) {
        // Aborting returns the compressor to its idle condition but keeps its permanent memory, so
        // the state can take another tile after a failure.
        jpeg_abort_compress(c);
        return -1;
    }
    zesJpegMemDest(c, out, static_cast<size_t>(*length), &written);
    c->image_width = static_cast<JDIMENSION>(width);
    c->image_height = static_cast<JDIMENSION>(height);
    c->input_components = components;
    c->in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // Needs the input colour space set above, and overwrites quality, sampling and header
    // settings, so the adjustments to those come after it.
    jpeg_set_defaults(c);
    if (quality > 0)
        jpeg_set_quality(c, quality, TRUE);
    if (components == 3) {
        // The defaults store colour at half resolution in both directions. Factors of 1 for the
        // first component put all three at full resolution.
        c->comp_info[0].h_samp_factor = 1;
        c->comp_info[0].v_samp_factor = 1;
    }
    if ((options & ZES_JPEG_NO_JFIF) != 0)
        c->write_JFIF_header = FALSE;
    zesJpegSuppressHuffTables(c, (options & ZES_JPEG_NO_HUFFMAN) != 0 ? TRUE : FALSE);
    // FALSE keeps the sent marks set just before; TRUE would clear them and write the Huffman
    // tables regardless. The quantization tables are still written, as jpeg_set_defaults renews
    // them unsent.
    jpeg_start_compress(c, FALSE);
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(components);
    while (c->next_scanline < c->image_height) {
        JSAMPROW r = const_cast<JSAMPROW>(pixels + row * c->next_scanline);
        jpeg_write_scanlines(c, &r, 1);
    }
    // Writes out what remains and calls memTermDestination, so written holds the length only after
    // this.
    jpeg_finish_compress(c);
    *length = written;
    return 0;
}

int ZES_jpeg_decompress(ZES_JPEGSTATE* state, unsigned char* out, long* length,
                        const unsigned char* stream, long stream_length) {
    if (state == nullptr || state->direction != kJpegDecompress || out == nullptr ||
        length == nullptr || stream == nullptr || stream_length <= 0 || *length < 0)
        return ZE_INVALID_PARAM_VALUE;
    jpeg_decompress_struct* d = &state->d;
    const size_t capacity = static_cast<size_t>(*length);
    if (setjmp(state->err.jump) != 0) {
        jpeg_abort_decompress(d);
        return -1;
    }
    zesJpegMemSrc(d, stream, static_cast<size_t>(stream_length));
    // Goes before the header is read, so tables in the stream replace these. Repeating it for each
    // stream also removes tables that an earlier stream left in the decoder.
    zesJpegDefaultHuffTables(d);
    if (jpeg_read_header(d, TRUE) != JPEG_HEADER_OK) {
        jpeg_abort_decompress(d);
        return -1;
    }
    jpeg_start_decompress(d);
    const size_t row = static_cast<size_t>(d->output_width) * d->output_components;
    // The output size is known once decompression has started, and is checked before any row is
    // written. A 128 by 128 tile with 3 components needs 49152 bytes.
    if (row * d->output_height > capacity) {
        jpeg_abort_decompress(d);
        return -1;
    }
    while (d->output_scanline < d->output_height) {
        JSAMPROW r = out + row * d->output_scanline;
        jpeg_read_scanlines(d, &r, 1);
    }
    // Reads on to the end marker, so a stream cut off after its last row of pixels still fails.
    jpeg_finish_decompress(d);
    *length = static_cast<long>(row * d->output_height);
    return 0;
}
