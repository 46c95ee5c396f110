#pragma once
// TrashPreview: the rest of the window in the trash layout — the selected trashed page, read-only, under a
// bar that says so. Markdown is shown rendered, plain text in the theme's body font, every other format in
// the source text style; each inside the trash look's sheet on its document background. With nothing to
// show (no entry selected, or a folder entry with no page chosen in it) only the background is drawn.
// Markdown goes to the reading view; its links resolve against the page's old place in the library, a
// link to a live page leaves the trash and opens that page, and a link to a missing page does nothing.
//
// The file is read again on every sync (a trashed file does not change, but nothing is kept), at most its
// first 2 MiB and only when it is a regular file; a longer file shows that prefix with a notice. Another
// file starts at the top. The pane keeps itself up to date with the controller.
//
// Keys: "trashPreview" (the pane), "trashReadOnlyBar", "readingView" (Markdown) or "trashPreviewText"
// (other text), "trashPreviewCut" (the notice). UI thread only.

#include "ui/widgets/coalesced_sync.h"

#include <QWidget>

namespace velumo {

class ElidedLabel;
class WorkspaceController;

class TrashPreview : public QWidget {
    Q_OBJECT
public:
    explicit TrashPreview(WorkspaceController& controller, QWidget* parent = nullptr);

    void sync();
    // The shown file's absolute path; empty when nothing is shown.
    const QString& shownFile() const { return m_file; }
    // The widget showing the text, or null.
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class ReadOnlyBar;

    void syncLater();
    void place();

    WorkspaceController& m_controller;
    ReadOnlyBar* m_bar;
    ElidedLabel* m_cut;
    QWidget* m_content = nullptr;
    QString m_file;
    QString m_contentKey;
    QString m_contentFile;
    CoalescedSync m_syncLater{this, [this] { sync(); }};
};

} // namespace velumo
