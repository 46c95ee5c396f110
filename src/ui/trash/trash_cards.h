#pragma once
// TrashCards: the cards of the trash list and of the trashed folder column — a list view over the cards'
// texts, painted by a delegate in the trash look of the controller's style and the widget's palette. A card
// shows its title, excerpt (read when the card is first painted, cached for the run), time, format badge
// and folder line, and on the trash list a "Put Back" control below them. A tap on a card or on its Put
// Back goes to the owner's callbacks. Rows carry their keys ("trashItem:<path>", "trashPage:<path>") in
// ItemKeyRole; keyRect also finds a card's "trash:restore:<path>" control. UI thread only.

#include "ui/trash/trash_texts.h"

#include <QListView>
#include <functional>

class QBoxLayout;

namespace velumo {

class ElidedLabel;
class WorkspaceController;

class TrashCards : public QListView {
    Q_OBJECT
public:
    TrashCards(WorkspaceController& controller, QWidget* parent = nullptr);
    ~TrashCards() override;

    // Shows these cards; `selected` is the id of the selected one. Keeps the scroll offset.
    void setCards(QList<TrashCardText> cards, const QString& selected);
    // Shows `count` cards, each made by `card` when it is first needed (painted, tapped or looked up), none
    // with a Put Back: a trashed folder may hold many thousands of pages. Keeps the scroll offset.
    void setCards(int count, std::function<TrashCardText(int row)> card, const QString& selected);
    // Marks another card as selected; the cards stay.
    void setSelected(const QString& selected);
    int count() const;
    const TrashCardText& card(int row) const;

    // Called with a card's index when it is tapped, or when its Put Back is.
    std::function<void(int row)> onTap;
    std::function<void(int row)> onRestore;

    // The rectangle of a card ("trashItem:…", "trashPage:…") or of a Put Back ("trash:restore:…") in the
    // viewport's coordinates; empty when none has that key.
    Q_INVOKABLE QRect keyRect(const QString& key) const;
    // The height of one card, margins included.
    int cardHeight() const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    class Model;
    class Delegate;

    // The Put Back control of a row, in viewport coordinates; empty when the card has none.
    QRectF restoreRect(int row) const;
    void setHovered(int row, bool restore);

    WorkspaceController& m_controller;
    Model* m_model;
    int m_hovered = -1;
    bool m_hoveredRestore = false;
    int m_pressed = -1;
};

// Adds to `column` (stretching) the pane shown in place of the cards while there are none: a muted,
// centred 13 px line named `objectName`, 24 px below the top. Answers the line; its parent is the pane.
ElidedLabel* addEmptyCardsPane(QBoxLayout* column, const QString& objectName);

} // namespace velumo
