#pragma once
// The smart-view dialog: the one form in which a saved view is created or edited — its name, keywords,
// required and optional tags, formats, folders, a modification-time window and the sort order. It edits a
// ViewDraft (view_draft.h) and answers the saved view, or none when cancelled; the caller saves it.
//
// Keys: viewName, viewText, viewTagsAll, viewTagsAny, "viewFormat:" + id, "viewFolderChip:" + folder,
// "viewFolderRemove:" + folder, viewFolder (its menu's entries "viewFolderOpt:" + folder), viewDays,
// viewSort, viewOrder, viewSave, Cancel "dialog:cancel"; in the tag rows "tag:" + tag, "removeTag:" + tag
// and addTag (its menu's entries are the tags). UI thread only.

#include "ui/views/view_draft.h"

#include <QCoro/QCoroTask>
#include <QDialog>

class QLineEdit;
class QVBoxLayout;

namespace velumo {

class SelectField;

class ViewDialog : public QDialog {
    Q_OBJECT

public:
    // `parent` is the context outside every palette zone. `folders` are the library's folders in name
    // order, `tags` its known tags in name order.
    ViewDialog(QWidget* parent, QStringList folders, SmartView view, QStringList tags, bool isNew);

    const ViewDraft& draft() const { return m_draft; }
    // The view as Save gives it.
    SmartView saved() const;

protected:
    // Return in a text field does not save.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    QWidget* tagRow(const char* key, QStringList ViewDraft::*tags);
    QCoro::Task<> addTag(QWidget* button, QStringList ViewDraft::*tags);
    QCoro::Task<> addFolder(QWidget* button);

    QStringList m_folders;
    SmartView m_view;
    QStringList m_tags;
    ViewDraft m_draft;
    QLineEdit* m_name;
    QLineEdit* m_text;
    QWidget* m_tagsAll;
    QWidget* m_tagsAny;
    QWidget* m_formats;
    QWidget* m_folderRow;
    SelectField* m_days;
    SelectField* m_sort;
    SelectField* m_order;
};

// Shows the dialog modally over the window of `context` (outside every palette zone, so it takes the
// window's theme) and answers the edited view, or none when it was cancelled or dismissed.
QCoro::Task<std::optional<SmartView>> showViewDialog(QWidget* context, QStringList folders, SmartView view,
                                                     QStringList tags, bool isNew);

} // namespace velumo
