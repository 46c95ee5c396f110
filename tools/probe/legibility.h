#pragma once
// The legibility of every text a window shows, measured from its rendered pixels.
//
// measureTexts renders the window three times through a paint engine that forwards every operation to an
// image: as drawn, with its texts left out, and with its texts in a marker colour; each text is also drawn
// alone into a mask that tells which pixels are its glyphs'. For each such pixel the render without texts
// gives what lies behind it, the render as drawn what the user sees there, and the marker render how much
// of the pixel the glyph covers, so the text's colour as it shows is recovered (exactly where a glyph
// covers its pixel wholly). A text's contrast is the median WCAG ratio of that colour against the pixels
// behind it, so textures, gradients and translucent fills count as the user sees them. Where the marker
// render shows no text over a glyph, something was painted over it later: a text hidden that way is left
// out. A text drawn in its background's own colour measures 1:1. A text drawn again over itself (an
// embossed name) counts once.
//
// Texts drawn into an intermediate pixmap (graphics effects, pixmap caches) reach the window as images and
// are not seen. UI thread only.

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace velumo::probe {

struct TextSample {
    enum class Kind {
        text,         // needs 4.5:1
        large,        // 18 px and larger: 3:1
        placeholder,  // the hint of an empty field: 3:1
        disabled,     // a disabled control, menu item or row: 3:1
        symbol,       // no letter or digit (×, ▾, ✓): a graphical mark, 3:1
    };

    QString text;
    QString key;           // objectName of the nearest named widget at or above the one that drew it
    QString widgetClass;   // class of the widget that drew it
    QRect rect;            // the pixels it covers, in the window
    double pixelSize = 0;
    Kind kind = Kind::text;
    double ratio = 1;      // measured
    QColor ink;            // the pixel pair of the highest ratio: as drawn …
    QColor background;     // … and without the text

    double required() const;
    bool legible() const;
};

QString kindName(TextSample::Kind kind);

// Every text the window shows, measured. Renders the window (and its children) three times.
QList<TextSample> measureTexts(QWidget* window);

} // namespace velumo::probe
