// The reading view as assistive tools see it: a document whose children are its images, each a graphic
// named by its alt text.
#include "ui/reading/reading_view_p.h"

#include <QAccessibleWidget>

namespace velumo {

// Registering an interface hands it to Qt's accessibility cache, not to this object, so each id
// given out by imageInterface() is withdrawn here. Otherwise the cache would go on holding image
// interfaces after their view is gone.
ReadingViewPrivate::~ReadingViewPrivate()
{
    for (const QAccessible::Id id : imageIds)
        QAccessible::deleteAccessibleInterface(id);
}

// The place of an image in this list is the index its accessible interface keeps. Chunks that are
// not built add nothing, so count and indexes depend on which chunks are built at the moment of
// the call.
std::vector<ReadingViewPrivate::PlacedImage> ReadingViewPrivate::placedImages() const
{
    std::vector<PlacedImage> images;
    for (const ReadingChunk& chunk : chunks) {
        if (!chunk.built)
            continue;
        for (const ReadingImage& image : chunk.build.images) {
            // The cast turns a negative block number into a huge one, so this single test covers
            // both ends of the range.
            if (size_t(image.block) >= chunk.build.blocks.size())
                continue;
            const ReadingBlock& block = chunk.build.blocks[size_t(image.block)];
            const QRectF rect = blockRect(chunk, image.block);
            images.push_back({image.label, readingImageRect(*block.document, image.position)
                                               .translated(documentOrigin(block, rect))});
        }
    }
    return images;
}

namespace {

// An image of the view as assistive tools see it: a graphic named by its alt text.
class ReadingImageAccessible : public QAccessibleInterface {
public:
    // Keeps an index rather than a rectangle or a label: each query looks the image up again
    // through placed(), so scrolling or a new layout needs no update here.
    ReadingImageAccessible(ReadingView* view, int index) : m_view(view), m_index(index) {}

    bool isValid() const override { return m_view && size_t(m_index) < placed().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const auto images = placed();
        return t == QAccessible::Name && size_t(m_index) < images.size() ? images[size_t(m_index)].label : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const auto images = placed();
        if (size_t(m_index) >= images.size())
            return {};
        // Rounds outwards so that the whole image is covered: a span from 10.4 to 20.2 becomes 10
        // to 21.
        const QRect local = images[size_t(m_index)].rect.toAlignedRect();
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        const QRect shown = rect();
        state.invisible = !m_view || !m_view->isVisible();
        // An index without an image yields an empty rectangle, which intersects nothing and so
        // counts as off screen. A missing view has already set invisible, so the test ends before
        // m_view is used.
        state.offscreen = state.invisible
            || !QRect(m_view->viewport()->mapToGlobal(QPoint()), m_view->viewport()->size()).intersects(shown);
        return state;
    }

private:
    std::vector<ReadingViewPrivate::PlacedImage> placed() const
    {
        return m_view ? ReadingViewPrivate::of(*m_view).placedImages() : std::vector<ReadingViewPrivate::PlacedImage>{};
    }

    // Becomes null when the view is destroyed, which the methods above test before they use it.
    QPointer<ReadingView> m_view;
    int m_index;
};

// The view with its images after its own children (the viewport and the scroll bars).
class ReadingViewAccessible : public QAccessibleWidget {
public:
    explicit ReadingViewAccessible(ReadingView* view) : QAccessibleWidget(view, QAccessible::Document) {}

    int childCount() const override { return QAccessibleWidget::childCount() + imageCount(); }

    QAccessibleInterface* child(int index) const override
    {
        // The view's own children keep the first indexes. With three of them, index 4 is image 1.
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const int image = index - own;
        if (image < 0 || image >= imageCount())
            return nullptr;
        return imageInterface(image);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int own = QAccessibleWidget::childCount();
        const ReadingViewPrivate& d = ReadingViewPrivate::of(*view());
        for (size_t i = 0; i < d.imageIds.size(); ++i)
            if (QAccessible::accessibleInterface(d.imageIds[i]) == child)
                return int(i) < imageCount() ? own + int(i) : -1;
        return QAccessibleWidget::indexOfChild(child);
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Images are tried before the view's own children, because the viewport covers the same
        // points and would answer for them.
        for (int i = 0; i < imageCount(); ++i) {
            QAccessibleInterface* image = imageInterface(i);
            if (image->rect().contains(x, y))
                return image;
        }
        return QAccessibleWidget::childAt(x, y);
    }

private:
    ReadingView* view() const { return static_cast<ReadingView*>(widget()); }
    int imageCount() const { return int(ReadingViewPrivate::of(*view()).placedImages().size()); }

    QAccessibleInterface* imageInterface(int index) const
    {
        std::vector<QAccessible::Id>& ids = ReadingViewPrivate::of(*view()).imageIds;
        // Fills the list up to the wanted index, so that position and image index stay equal:
        // asking for image 2 first registers 0, 1 and 2. Later calls return the same interfaces.
        while (int(ids.size()) <= index)
            ids.push_back(QAccessible::registerAccessibleInterface(new ReadingImageAccessible(view(), int(ids.size()))));
        return QAccessible::accessibleInterface(ids[size_t(index)]);
    }
};

} // namespace

QAccessibleInterface* readingAccessibleFactory(const QString& key, QObject* object)
{
    // Qt asks with a class name as the key. A null answer lets it go on to its other factories or
    // to a base class.
    if (key == QLatin1String("velumo::ReadingView"))
        if (auto* view = qobject_cast<ReadingView*>(object))
            return new ReadingViewAccessible(view);
    return nullptr;
}

} // namespace velumo
