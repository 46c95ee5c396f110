#pragma once
// The editor pane's two lines around the page: EditorNotice, the line over the editor for a degraded
// document (not UTF-8, gone from the library, changed by another program), and EditorStatusBar at the
// bottom: the format's name, the character count and, for a source document, the caret's line and
// column (key "cursorPos") at the left; the find hint in the middle (key "statusHints"); the save state
// at the right (key "saveState", failures in the accent colour). Each text shows whole or not at all:
// where the bar is narrow the hint gives way first, then the format's name, the caret's position and the
// character count.
//
// Both follow the document's `changed` themselves; the status bar also follows the find target and the
// source editor's controller (the caret position is read on every change and the text updated only when
// the position differs, after the current event). The pane hands them a new document with setDocument.
// Document, find target and controller are borrowed; the bar lets go of a controller that is disposed.
// UI thread only.

#include "domain/page_format.h"

#include <QPointer>
#include <QWidget>

namespace velumo {

class EditingDoc;
class EditorController;
class ElidedLabel;
class FindTarget;

class EditorNotice : public QWidget {
    Q_OBJECT

public:
    explicit EditorNotice(EditingDoc* document, QWidget* parent = nullptr);
    void setDocument(EditingDoc* document);
    // The text shown ("" while the document has no problem; the widget is hidden then).
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QPointer<EditingDoc> m_document;
    QMetaObject::Connection m_connection;
    ElidedLabel* m_label;
};

class EditorStatusBar : public QWidget {
    Q_OBJECT

public:
    struct Config {
        EditingDoc* document = nullptr;
        EditorController* controller = nullptr;   // the source document's controller, or null
        FindTarget* find = nullptr;
        PageFormat format = PageFormat::text();
        bool locked = false;                      // the application's read-only lock
    };

    explicit EditorStatusBar(QWidget* parent = nullptr);
    ~EditorStatusBar() override;

    void setConfig(const Config& config);

    ElidedLabel* formatLabel() const { return m_format; }
    ElidedLabel* countLabel() const { return m_count; }
    ElidedLabel* cursorLabel() const { return m_cursor; }
    ElidedLabel* hintLabel() const { return m_hint; }
    ElidedLabel* saveLabel() const { return m_save; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshHint();
    void readCursor();
    // Shares the row out: the left and right texts whole where they fit, the find hint (at most half the
    // row) in what is left.
    void fit();
    void detachController();

    Config m_config;
    QPointer<EditingDoc> m_document;
    QPointer<FindTarget> m_find;
    QMetaObject::Connection m_docConnection;
    QMetaObject::Connection m_findConnection;
    quint64 m_listener = 0;
    quint64 m_disposeListener = 0;
    int m_line = 0;
    int m_column = 0;
    bool m_cursorScheduled = false;
    ElidedLabel* m_format;
    ElidedLabel* m_count;
    ElidedLabel* m_cursor;
    ElidedLabel* m_hint;
    ElidedLabel* m_save;
    QWidget* m_left;
};

} // namespace velumo
