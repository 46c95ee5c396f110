#pragma once
// The text colour panel: the 12 preset swatches (shown in the theme's colours), "Clear color" and
// "Custom color…", anchored to the button that opens it. pickTextColor answers the preset's stored hex,
// "none" to clear the colour, a custom colour from the custom colour dialog, or none when the panel or the
// dialog was dismissed. Keys: "color:" and the preset's name, "color:none", "color:custom". UI thread only.

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace velumo {

class ColorPanel : public QWidget {
    Q_OBJECT

public:
    // `close` ends the panel with a preset's hex, "none" or "custom".
    explicit ColorPanel(std::function<void(const QString&)> close, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Opens the panel at `anchor`; for "custom", the custom colour dialog (while the anchor still exists).
QCoro::Task<std::optional<QString>> pickTextColor(QWidget* anchor);

} // namespace velumo
