#pragma once
// The quick panel's two lists as models and delegates: the hit rows (38 pixels high with a 2-pixel gap:
// icon, title, folder or "Content match" at the right) and the match cards (an excerpt with its hits
// highlighted, at most 6 lines, in the source look with a line-number gutter or in the rendered look).
// Rows carry their keys ("panelHit:N", "panelMatch:N") in ItemKeyRole. UI thread only.

#include <QAbstractListModel>
// moc cannot parse the standard <coroutine> header when it comes before the Qt headers.
#include "quickpanel/page_matches.h"
#include "quickpanel/panel_records.h"

#include <QIcon>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

namespace velumo {

// One run of an excerpt: plain or highlighted.
struct HighlightRun {
    int start = 0;
    int end = 0;
    bool highlighted = false;

    bool operator==(const HighlightRun&) const = default;
};

// The runs of an excerpt: ranges are taken in order; one that starts before the end of the previous
// highlight, ends beyond the text or is empty is skipped; the text around them is plain.
QList<HighlightRun> highlightRuns(const QString& text, const QList<QPair<int, int>>& ranges);

// The search icon of the query field.
QIcon searchIcon();

class HitModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { HitRole = Qt::UserRole + 1, SelectedRole, HoveredRole, SecondRole };

    using QAbstractListModel::QAbstractListModel;

    void setTexts(QString contentMatch, std::function<QString(const QString&)> newPage);
    void setHits(const QList<PanelHit>& hits, int selected, std::optional<int> hovered);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<PanelHit> m_hits;
    int m_selected = 0;
    std::optional<int> m_hovered;
    QString m_contentMatch;
    std::function<QString(const QString&)> m_newPage;
};

class HitDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 38;
    static constexpr int kGap = 2;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class MatchModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SelectedRole = Qt::UserRole + 1, FirstRole };

    using QAbstractListModel::QAbstractListModel;

    void setMatches(const QList<PanelMatch>& matches, int selected, bool rendered, const QString& paper);
    bool rendered() const { return m_rendered; }
    const QString& paper() const { return m_paper; }

    // The card of a match and the match of a card.
    QModelIndex cardIndex(int match) const { return index(match); }
    std::optional<int> matchAt(const QModelIndex& index) const;
    const PanelMatch& match(int row) const { return m_matches.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<PanelMatch> m_matches;
    int m_selected = 0;
    bool m_rendered = false;
    QString m_paper;
};

class MatchDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kGutter = 52;
    static constexpr int kMaxLines = 6;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace velumo
