#pragma once
// TrashFolderColumn: the 240-px column shown between the trash list and the preview while the selected
// trash entry is a folder — the folder's name, the pages inside it as cards (a tap selects one for the
// preview) or "No pages in this folder", and an empty footer that lines up with its neighbours. The
// workspace page makes one for each selected folder entry; it keeps itself up to date with the controller.
//
// Keys: "trashFolderColumn" (the pane), "trashFolderCards" (the cards; each row "trashPage:<page path>"),
// "trashFolderName", "trashFolderEmptyText". UI thread only.

#include "library/library_trash.h"
#include "ui/widgets/coalesced_sync.h"

#include <QWidget>

namespace velumo {

class ElidedLabel;
class TrashCards;
class WorkspaceController;

class TrashFolderColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 240;

    explicit TrashFolderColumn(WorkspaceController& controller, QWidget* parent = nullptr);

    void sync();
    TrashCards* cards() const { return m_cards; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void syncLater();

    WorkspaceController& m_controller;
    ElidedLabel* m_name;
    TrashCards* m_cards;
    ElidedLabel* m_emptyText;
    // The folder entry and its pages the cards show (none: no cards).
    QString m_shownId;
    QList<TrashedPage> m_shownPages;
    CoalescedSync m_syncLater{this, [this] { sync(); }};
};

} // namespace velumo
