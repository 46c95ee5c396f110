#pragma once
// Procedural paper textures: a tile per texture and light or dark, generated once by a seeded
// pseudo-random generator (so every run draws the same paper), recorded as a picture, rasterised once per
// pixel density, cached for the process and drawn repeated from the top left corner over the painted area
// (only where the painter's clip reaches). UI thread only (the cache is not locked). QtGui only.

#include "ui/theme/deco.h"

#include <QPicture>
#include <QSize>

class QPainter;
class QSizeF;

namespace velumo {

struct PaperTile {
    QPicture picture;
    QSize size;
};

// The tile of a texture, generated on first use. The none texture has an empty 160 × 160 tile.
const PaperTile& paperTextureTile(PaperTexture texture, bool dark);

// Draws the texture over the area (0, 0)–(size) of the painter, clipped to it: for leather first a soft
// radial sheen, then the tile repeated without offset or mirroring. With a clip set on the painter, only the
// tiles it reaches are drawn. The none texture draws nothing.
void paintPaperTexture(QPainter& painter, const QSizeF& size, PaperTexture texture, bool dark);

} // namespace velumo
