#pragma once
// A Markdown page shown rendered and read-only (the trash preview's view of a trashed page).
//
// The front matter is split off; a body of 65,536 UTF-16 code units or more is parsed on a worker thread,
// and when texts change faster than they parse the newest one wins. The page's top-level nodes are cut
// into chunks that are built (laid out into text documents) only once they scroll into view. Text can be
// selected across chunks and copied; code blocks keep their lines and scroll sideways. UI thread.
//
// The view draws everything itself on one viewport: text selection then runs across chunks and blocks
// as in one document, while each code block still scrolls on its own, and a chunk that was never seen
// costs only its parse.

#include "ui/reading/reading_context.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

namespace velumo {

class ReadingViewPrivate;

class ReadingView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // `chunkSize`: top-level nodes per chunk.
    explicit ReadingView(ReadingContext context, QWidget* parent = nullptr, int chunkSize = 16);
    ~ReadingView() override;

    const ReadingContext& context() const;
    const QString& markdown() const;
    // Shows another text (front matter included). The previous rendering stays until it is parsed.
    void setMarkdown(const QString& markdown);

    // Whether a parse has finished since the view was made.
    bool isLoaded() const;
    // The tags of the tag row.
    QStringList tags() const;
    // The number of top-level nodes of each chunk, and whether each has been built.
    std::vector<int> chunkSizes() const;
    std::vector<bool> builtChunks() const;

    QString selectedText() const;
    void selectAll();
    void clearSelection();
    void copy() const;

Q_SIGNALS:
    // A parse finished; `current` is false when a newer text had been given meanwhile (its result was
    // dropped).
    void loadFinished(bool current);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class ReadingViewPrivate;
    std::unique_ptr<ReadingViewPrivate> d;
};

} // namespace velumo
