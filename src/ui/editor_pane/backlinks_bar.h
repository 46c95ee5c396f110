#pragma once
// BacklinksBar: the pages that link to a page, under the page's editor. "Backlinks" and one entry per
// linking page (its file name without extension, or its full library path when two or more of them share
// that name; the full path as tooltip); a click reveals that page. "None" when nothing links to it;
// nothing at all until the first answer has arrived.
//
// The list is loaded on creation and whenever the bar is given another page or the library's revision has
// moved; an answer that arrives after the bar went away or moved on to another page (or a newer request)
// is dropped; a failed load leaves the list shown. Keys: "backlinks", "backlink:" + path. UI thread only.

#include "domain/library_model.h"

#include <QList>
#include <QWidget>
#include <optional>

namespace velumo {

class FlowLayout;
class WorkspaceController;

// The text of each backlink entry, in list order: the file name without extension, or the full path when
// that name is shared by another backlink.
QStringList backlinkLabels(const QList<PageMeta>& pages);

class BacklinksBar : public QWidget {
    Q_OBJECT

public:
    BacklinksBar(WorkspaceController& controller, QString pageId, QWidget* parent = nullptr);

    // Shows another page (or the same one after a library change): loads again when the page or the
    // library's revision differ from the last load.
    void setPageId(const QString& pageId);
    const QString& pageId() const { return m_pageId; }
    // The list shown, none before the first answer.
    const std::optional<QList<PageMeta>>& backlinks() const { return m_backlinks; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // A new list is shown.
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void load();
    void showList(QList<PageMeta> pages);
    void rebuild();

    WorkspaceController& m_controller;
    QString m_pageId;
    std::optional<QString> m_loadedPage;
    int m_loadedRevision = -1;
    quint64 m_generation = 0;
    std::optional<QList<PageMeta>> m_backlinks;
    FlowLayout* m_flow;
};

} // namespace velumo
