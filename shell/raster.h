#pragma once
// The glyph rasteriser: integer fills on a 16-bit surface with
// quarter-pixel vertex precision, the font pages built from it, and the
// pixel font of the dedicated host's status window.
#include <cstdint>

#include "base/types.h"

class Glyph;

// The surface the fills draw into: rows clipTop..clipEnd-1 are written.
struct GlyphRaster {
    uint16_t* pixels;
    int width, height;
    int pitch;  // pixels per row
    int clipTop, clipEnd;
};
// The current surface; none (nothing is drawn) until one is set.
extern GlyphRaster CurrentGlyphRaster;

// A quarter-pixel vertex.
struct RasterPoint {
    int32_t x, y;
};

void ClearRaster(uint16_t colour);
void FillRect16(int x0, int y0, int x1, int y1, uint16_t colour);
// Fills the triangle in one winding only: with the top vertex first, the
// edge to the next vertex must run left of the edge to the last one.
void FillPolygon16(const RasterPoint v[3], uint16_t colour);
// A fan of n triangles around (cx, cy), quarter pixels; the last rim point
// is exactly the first.
void FillEllipse16(int cx, int cy, int rx, int ry, uint16_t colour, int n);

// Rasterises every glyph into up to four 1024 x 1024 font pages "FONT%d_AON"
// and gives each glyph its page and texture rectangle; sets the stroke step
// count to 7 and the glyph spacing to 0.1. Result the pages made.
int BuildFontPages();
// Releases the font page textures.
void ReleaseFontPages();

// A 32-bit pixel buffer (0x00RRGGBB) the pixel font draws into.
struct PixelTarget {
    uint32_t* pixels;
    int width, height;
    int pitch;  // pixels per row
};
// The pixel font: glyph pixel maps, 11 rows from y down; the pen moves by
// each glyph's pixel width plus 1. Colour codes as in text drawing.
// Result the pen x after the text.
int DrawColouredTextToPixels(PixelTarget* target, const char* text, int x, int y, Colour colour,
                             int codePage);
