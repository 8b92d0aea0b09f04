#pragma once

// Interface ids, pixel codes and colour-map entry kinds of the raster
// sources and of the image service that draws them.
enum {
    ORU_IID_RASTERDATASET = 100,
    ORU_IID_ZELRASTERDATASET = 101,      // the engine raster dataset only
    ORU_IID_COMBINEDRASTERDATASET = 102, // image catalogues and directories
    ORU_IID_RASTER = 103,
    ORU_IID_RASTERINPUTSTREAM = 104,
    ORU_IID_RASTERINPUTSTREAMCOLLECTION = 105,
};

// Pixel layout of a data block's buffer: pixels row by row, each row right
// after the one before, in host byte order.
enum {
    ORU_PIXEL_UINT8 = 3, // also 0 and 2
    ORU_PIXEL_INT8 = 4,
    ORU_PIXEL_UINT16 = 5,
    ORU_PIXEL_INT16 = 6,
    // Unsigned 32-bit; also the four bytes red, green, blue, alpha of a
    // pixel of an RGB stream.
    ORU_PIXEL_UINT32 = 7,
    ORU_PIXEL_RGBA = 7,
    ORU_PIXEL_INT32 = 8,
    ORU_PIXEL_FLOAT32 = 9,
    ORU_PIXEL_FLOAT64 = 10,
    // Complex values (two floats of 64 or 32 bits) as some sources hand
    // them out; the image service draws no such block.
    ORU_PIXEL_CFLOAT64 = 11,
    ORU_PIXEL_CFLOAT32 = 12,
};

// Bytes of one value of a pixel code (0 for codes without a known size).
inline int oruPixelBytes(long pixelType) {
    switch (pixelType) {
    case 0:
    case 2:
    case ORU_PIXEL_UINT8:
    case ORU_PIXEL_INT8:
        return 1;
    case ORU_PIXEL_UINT16:
    case ORU_PIXEL_INT16:
        return 2;
    case ORU_PIXEL_UINT32:
    case ORU_PIXEL_INT32:
    case ORU_PIXEL_FLOAT32:
        return 4;
    case ORU_PIXEL_FLOAT64:
    case ORU_PIXEL_CFLOAT32:
        return 8;
    case ORU_PIXEL_CFLOAT64:
        return 16;
    default:
        return 0;
    }
}

// Which ends of a colour-map range from low to high are included.
enum {
    ORU_CMAP_BOTH = 0,  // low <= v <= high ("all")
    ORU_CMAP_UPPER = 1, // low < v <= high ("upper")
    ORU_CMAP_LOWER = 2, // low <= v < high ("lower"; exact entries carry it)
    ORU_CMAP_NONE = 3,  // low < v < high ("none")
};
