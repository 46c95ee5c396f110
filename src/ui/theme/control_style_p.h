#pragma once
// ControlStyle: the platform's widget style with the theme's colours where that style derives its own:
// the outlines of check boxes, radio buttons and unfocused line edits. The platform style darkens the
// window colour for them, which vanishes on a dark theme; here they take the palette's muted colour, the
// check mark and the radio dot its text colour. Everything else is the platform style's. Installed once
// for the application by apply_theme.cpp. UI thread only.

#include <QProxyStyle>

namespace velumo {

class ControlStyle : public QProxyStyle {
public:
    // Wraps a new instance of the style named `platformStyle` ("fusion", …).
    explicit ControlStyle(const QString& platformStyle);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace velumo
