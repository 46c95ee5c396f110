#pragma once
// The frame of the theme and font pickers: a box in the palette's raised colour with a rounded border,
// whose shadow is painted into the popup window around it (the anchored panel leaves its box to the
// panel); in an opaque popup window (no compositing manager), a square box with a one-pixel border in the
// palette's line colour. Private to ui/pickers. UI thread only.

#include "ui/theme/box_shadow.h"

#include <QWidget>
#include <functional>

namespace velumo {

struct Palette;

struct PickerFrameLook {
    double radius = 12;
    double borderWidth = 1;
    QColor background;
    QColor border;
    QList<BoxShadow> shadows;
};

class PickerPanel : public QWidget {
public:
    // `look` is asked at every paint, so the frame follows the theme on screen.
    PickerPanel(std::function<PickerFrameLook(const QWidget* self)> look, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::function<PickerFrameLook(const QWidget*)> m_look;
    QWidget* m_watched = nullptr;
};

} // namespace velumo
