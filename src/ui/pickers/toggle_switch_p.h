#pragma once
// ToggleSwitch: an on/off switch (a track with a round thumb) in the theme's switch colours. A click
// toggles it and emits clicked(checked). Private to ui/pickers. UI thread only.

#include <QAbstractButton>

namespace velumo {

class ToggleSwitch : public QAbstractButton {
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velumo
