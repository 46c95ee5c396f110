#pragma once
// TrashList: the list pane of the trash layout — the header "Trash" with the number of entries, the
// entries of the library's trash as cards (newest deletion first; a tap selects one, its "Put Back" asks
// and puts it back), "Trash is empty" when there are none, and a footer with "Empty Trash" (asks first)
// and the switcher of the three trash styles (absent in the grid look). Read-only screens (no library, or
// a library of a newer format) show neither Put Back nor Empty Trash. The pane keeps itself up to date
// with the controller (one sync per event-loop turn after a change) and draws the trash look's background.
//
// Keys: "trashList" (the pane), "trashCards" (the cards; each row "trashItem:<path>", its Put Back
// "trash:restore:<path>"), "trashItemCount", "trashEmptyText", "emptyTrashButton", "trashStyle:<name>".
// UI thread only.

#include "ui/widgets/coalesced_sync.h"

#include <QWidget>

namespace velumo {

class ElidedLabel;
class HoverRow;
class TrashCards;
class WorkspaceController;

class TrashList : public QWidget {
    Q_OBJECT
public:
    explicit TrashList(WorkspaceController& controller, QWidget* parent = nullptr);

    // Re-reads the controller and the theme.
    void sync();
    TrashCards* cards() const { return m_cards; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void syncLater();
    void syncSwitcher();
    void emptyTrash();
    void putBack(int row);

    WorkspaceController& m_controller;
    ElidedLabel* m_title;
    ElidedLabel* m_count;
    TrashCards* m_cards;
    ElidedLabel* m_emptyText;
    HoverRow* m_emptyTrash;
    QWidget* m_footer;
    QWidget* m_switcher = nullptr;
    QString m_switcherKey;
    CoalescedSync m_syncLater{this, [this] { sync(); }};
};

} // namespace velumo
