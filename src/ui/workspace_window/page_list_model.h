#pragma once
// The page list's model: one row per listed page, with the library root the cards read their excerpts from
// (their times come from the library's snapshot as it is when they are painted: a copy held here would make
// the library copy its whole snapshot at its next change). Rows carry "page:<path>" as their item key and the page's title as display text.
// UI thread only.

#include "domain/library_model.h"

#include <QAbstractListModel>
#include <QStringList>

namespace velumo {

class PageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces the rows. The model is reset only when the listed page ids or the folder flag changed; rows
    // whose record alone changed are told of with dataChanged. Answers whether it was reset.
    bool setPages(QList<PageMeta> pages, bool showFolder, QString root);

    const QList<PageMeta>& pages() const { return m_pages; }
    const QStringList& ids() const { return m_ids; }
    bool showFolder() const { return m_showFolder; }
    const QString& root() const { return m_root; }
    // The row of a page id, or -1.
    int rowOf(const QString& id) const { return int(m_ids.indexOf(id)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Whether `pages` lists the same ids as the rows, in the same order.
    bool sameRows(const QList<PageMeta>& pages) const;

    QList<PageMeta> m_pages;
    QStringList m_ids;
    bool m_showFolder = false;
    QString m_root;
};

} // namespace velumo
