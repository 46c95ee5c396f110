/*
 * Holds the rows the page cards are drawn from and tells attached views no more than needed about
 * a new listing. setPages compares the incoming ids with m_ids: the same ids in the same order
 * lead to one dataChanged over the edited records, anything else to a full reset. m_ids mirrors
 * m_pages row for row, so the two must change together.
 */
#include "ui/workspace_window/page_list_model.h"

#include "ui/cards/page_text.h"
#include "ui/widgets/item_key.h"

namespace velumo {

bool PageListModel::setPages(QList<PageMeta> pages, bool showFolder, QString root)
{
    m_root = std::move(root);
    if (showFolder == m_showFolder && sameRows(pages)) {
        // The same pages in the same rows: only the records that changed (an edited page) are told of.
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype row = 0; row < pages.size(); ++row) {
            if (pages.at(row) == m_pages.at(row))
                continue;
            if (first < 0)
                first = row;
            last = row;
        }
        m_pages = std::move(pages);
        // One range spans the first to the last changed row: edits in rows 2 and 5 report 2 to 5,
        // with the unedited 3 and 4 included. When no record differs, nothing is emitted.
        if (first >= 0)
            Q_EMIT dataChanged(index(int(first)), index(int(last)));
        return false;
    }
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

bool PageListModel::sameRows(const QList<PageMeta>& pages) const
{
    if (pages.size() != m_ids.size())
        return false;
    for (qsizetype row = 0; row < pages.size(); ++row) {
        if (pages.at(row).id() != m_ids.at(row))
            return false;
    }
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
    // Leaving out Qt::ItemIsSelectable keeps the view from building a selection of its own.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace velumo
