#pragma once
// The paper theme's decorations of the rich-text editor's blocks: the ornament under level-1 headings, the
// drop cap of the first paragraph after a level-1 heading, the ruled lines behind the text of ruled paper
// and the themed to-do checkboxes; and, behind the whole page, the margin line or column grid of a ruled
// paper (painted by the pane). Painters draw into a QPainter; UI thread (they use fonts).

#include "kit/richtext/view/block_component.h"
#include "ui/theme/body_font.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"

#include <QTextLayout>
#include <functional>
#include <memory>
#include <optional>

namespace velumo {

// A paragraph right after a level-1 heading (its previous sibling), of at least 30 grapheme clusters,
// that starts with a letter.
bool dropCapEligible(const kit::richtext::Node& node);

// Rules every `spacing` (at spacing − 1, 2 × spacing − 1, … below the top of `area`), from leftOverhang
// left of it to rightOverhang right of it.
void paintRuledLines(QPainter& painter, const QRectF& area, qreal spacing, const QColor& color, qreal leftOverhang,
                     qreal rightOverhang);

// The page behind the editor of a ruled paper: two margin lines at x = 48 and 52, or a column grid framed
// from 16 to width − 16 (open at the bottom) with a line every `spacing`.
void paintRuledPage(QPainter& painter, const QSizeF& size, const std::optional<QColor>& margin,
                    const std::optional<QColor>& grid, qreal spacing);
// The same with the theme's colours for its brightness; nothing without ruled paper.
void paintRuledPage(QPainter& painter, const QSizeF& size, const Palette& palette, const Deco& deco);

// A to-do checkbox of the round or square check style, 14 × 14 at the left of `area`, vertically centred.
void paintThemedCheckbox(QPainter& painter, const QRectF& area, bool checked, const Palette& palette, const Deco& deco);

// How the editor shows a run's colours and links (its text colour, a link, a wiki link that resolves or
// not), put on the run's format over its marks.
using RunLook = std::function<void(const kit::richtext::Attributes& attributes, QTextCharFormat& format)>;

// The drop-cap rendering of a paragraph: its first grapheme as a large cap in the accent, three lines of
// the text beside it and the rest below at the full width; its runs with their marks and `look`.
class DropCapText {
public:
    DropCapText(const kit::richtext::Delta& text, const Palette& palette, const BodyFont& body, const QString& monoFamily,
                qreal maxWidth, const RunLook& look = {});
    ~DropCapText();

    // The offset (UTF-16) where the text beside the cap ends and the text below begins.
    int splitPoint() const { return m_split; }
    qreal capWidth() const { return m_capWidth; }
    // The width the text beside the cap wraps at.
    qreal wrapWidth() const { return m_wrapWidth; }
    qreal height() const;
    void paint(QPainter& painter, const QPointF& topLeft) const;

    static constexpr qreal kLineHeight = 26.25; // 15 × 1.75

private:
    std::unique_ptr<QTextLayout> m_cap;
    std::unique_ptr<QTextLayout> m_beside;
    std::unique_ptr<QTextLayout> m_below;
    QColor m_textColor;
    qreal m_capWidth = 0;
    qreal m_wrapWidth = 0;
    int m_split = 0;
};

// The wrapper around every top-level block of the rich-text editor.
class BodyBlockWrapper : public kit::richtext::BlockWrapper {
public:
    // `look` shows the runs of a drop-cap paragraph as the editor shows them elsewhere.
    BodyBlockWrapper(PalettePtr palette, Deco deco, BodyFont body, QString monoFamily, RunLook look = {});

    QMarginsF margins(const kit::richtext::Node& node, const kit::richtext::Node* previous) const override;
    qreal minimumHeight(const kit::richtext::Node& node, const kit::richtext::Node* previous, qreal width) const override;
    bool hidesContent(const kit::richtext::WrapContext& context) const override;
    void paintBehind(QPainter& painter, const kit::richtext::WrapContext& context) const override;
    void paintOver(QPainter& painter, const kit::richtext::WrapContext& context) const override;

    // Whether the selection touches the block (from a start at or before it to an end at or after it).
    static bool selectionInside(const std::optional<kit::richtext::Selection>& selection, int index);

private:
    bool showsDropCap(const kit::richtext::Node& node) const;
    bool hasOrnament(const kit::richtext::Node& node) const;

    PalettePtr m_palette;
    Deco m_deco;
    BodyFont m_body;
    QString m_mono;
    RunLook m_look;
};

} // namespace velumo
