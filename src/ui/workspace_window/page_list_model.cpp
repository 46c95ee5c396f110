#include "ui/workspace_window/page_list_model.h"

#include "ui/widgets/item_key.h"
#include "ui/workspace_window/page_text.h"

namespace velumo {

bool PageListModel::setPages(QList<PageMeta> pages, bool showFolder, QString root)
{
    m_root = std::move(root);
    if (pages == m_pages && showFolder == m_showFolder)
        return false;
    beginResetModel();
    m_pages = std::move(pages);
    m_showFolder = showFolder;
    m_ids.clear();
    m_ids.reserve(m_pages.size());
    for (const PageMeta& page : std::as_const(m_pages))
        m_ids.append(page.id());
    endResetModel();
    return true;
}

int PageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant PageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_pages.size())
        return {};
    const PageMeta& page = m_pages.at(index.row());
    if (role == Qt::DisplayRole)
        return pageTitle(page.path());
    if (role == ItemKeyRole)
        return QString(QStringLiteral("page:") + page.path());
    return {};
}

Qt::ItemFlags PageListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace velumo
