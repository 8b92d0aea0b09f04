/*
 * Numbers the choices of the drawing interface: modes, pens, caps, joins, brushes, gradients,
 * effects, image placement and font style bits.
 */
#pragma once

// Enumerations of the drawing interface.

enum EMappingMode : int { MM_MAP = 0, MM_BUFFER = 1 };

enum EThickLinesMode : int { TL_PLAIN = 0, TL_SWEEP = 1, TL_FRAME = 2 };

enum EPenType : int {
    PT_SOLID = 0,
    PT_DASH = 1,
    PT_DOT = 2,
    PT_DASHDOT = 3,
    PT_DASHDOTDOT = 4,
    PT_DASHDOTDOTDOT = 5
};

enum ECapType : int { CT_BUTT = 0, CT_ROUND = 1, CT_SQUARE = 2 };

// Not in the order of GStroke::Join, where miter is 0 and round is 1: a plain cast would swap the
// two, so values must be mapped by name.
enum EJoinType : int { JT_ROUND = 0, JT_MITER = 1, JT_BEVEL = 2 };

enum EBrushHType : int {
    BH_FDIAGONAL = 0,
    BH_CROSS = 1,
    BH_DIAGCROSS = 2,
    BH_BDIAGONAL = 3,
    BH_HORIZONTAL = 4,
    BH_VERTICAL = 5,
    BH_DOTS25 = 6,
    BH_DOTS50 = 7,
    BH_DOTS75 = 8
};

enum EGradientType : int {
    GR_DIAGONAL_DOWN = 0,
    GR_DIAGONAL_UP = 1,
    GR_HORIZONTAL = 2,
    GR_VERTICAL = 3
};

enum EEffectStyle : int { ES_NONE = 0, ES_GLOW = 1, ES_SHADOW = 2 };

enum EImgAlignment : int {
    IA_CENTER = 0,
    IA_TILE = 1,
    IA_STRETCH = 2,
    IA_TOPLEFT = 3,
    IA_TOPRIGHT = 4,
    IA_BOTTOMLEFT = 5,
    IA_BOTTOMRIGHT = 6
};

// fontStyle bits of GIFont.
enum {
    // Single bits that combine with |: bold and underline together give 1 + 4 = 5.
    FS_BOLD = 1,
    FS_ITALIC = 2,
    FS_UNDERLINE = 4,
    FS_OUTLINE = 8,
    FS_ANTIALIAS = 16,
    FS_LINEARWIDTHS = 32
};
