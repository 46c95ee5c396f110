#pragma once
// Small decoration widgets: TileBand (the azulejo band along the top of the editor pane) and TitleSeal
// (the seal of the title bar). Both follow the palette of their context. UI thread only.

#include <QColor>
#include <QWidget>
#include <optional>

namespace velumo {

// The full available width and 18 pixels high.
class TileBand : public QWidget {
    Q_OBJECT
public:
    explicit TileBand(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// 16 × 16; the colour is the given one or the palette's accent.
class TitleSeal : public QWidget {
    Q_OBJECT
public:
    TitleSeal(const QString& glyph, bool filled, std::optional<QColor> color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_glyph;
    bool m_filled;
    std::optional<QColor> m_color;
};

} // namespace velumo
