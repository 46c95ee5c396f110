#pragma once
// A layout that places its items in rows from left to right and starts a new row when the next item does
// not fit, each row's items centred vertically within the row: colour swatches, tag chips, links. Its
// height follows its width (heightForWidth). UI thread only.

#include <QLayout>
#include <QList>

namespace velumo {

class FlowLayout : public QLayout {
public:
    // `spacing` between items of a row, `runSpacing` between rows.
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 0, int runSpacing = 0);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
    int m_runSpacing;
};

} // namespace velumo
