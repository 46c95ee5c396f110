#pragma once
// SelectField: a drop-down field — the chosen item's label over a bottom rule, with an arrow; a click
// opens a menu of the items under the field (as wide as the field at least, the current item checked),
// and choosing an item reports its value (also when it is the current one). Items are identified by their
// position: the value reported is that of the item at the chosen position when the menu closes.
// UI thread only.

#include <QList>
#include <QVariant>
#include <QWidget>

namespace velumo {

class ElidedLabel;
class IconView;

struct SelectItem {
    QVariant value;
    QString label;
};

class SelectField : public QWidget {
    Q_OBJECT
public:
    explicit SelectField(QWidget* parent = nullptr);

    void setItems(const QList<SelectItem>& items);
    const QList<SelectItem>& items() const { return m_items; }
    // A value that matches no item shows an empty label.
    void setValue(const QVariant& value);
    const QVariant& value() const { return m_value; }
    // The label shown: that of the first item whose value equals value().
    QString shownLabel() const;
    bool isMenuOpen() const { return m_menuOpen; }
    bool isHovered() const { return m_hovered; }

Q_SIGNALS:
    void changed(const QVariant& value);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void pick();
    void refresh();

    QList<SelectItem> m_items;
    QVariant m_value;
    bool m_hovered = false;
    bool m_menuOpen = false;
    ElidedLabel* m_label;
    IconView* m_arrow;
};

} // namespace velumo
