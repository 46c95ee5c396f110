#pragma once
// Find in page in the source editor. SyncCodeFind is the find controller the source editor hands to the
// code editor control: closed until the find box gains focus or the control's find shortcut runs, then
// holding a value of the query, every match in the page and the current match. SourceFind is the
// FindTarget over it that the find box, the toolbars and the status bar use.
//
// Searching is synchronous: a new query searches from the top of the page (the first match becomes
// current wherever the caret is); an edit of the page while find is open searches again keeping the
// current match's position, clamped to the new count; stepping wraps around. Listeners hear a change only
// when the value really differs.
//
// Both live as long as the editor pane keeps the page's controller; dispose() stops listening to it.
// UI thread only.

#include "kit/codeedit/code_find.h"
#include "kit/codeedit/line_editing_controller.h"
#include "ui/editor/find_target.h"

#include <optional>

namespace velumo {

class SyncCodeFind : public kit::codeedit::CodeFind {
public:
    struct Value {
        QString pattern;                              // the query as typed
        QList<kit::codeedit::LineRange> matches;
        int index = -1;
        kit::codeedit::Lines lines;                   // the lines searched

        bool operator==(const Value& other) const = default;
    };

    explicit SyncCodeFind(kit::codeedit::LineEditingController& controller);
    ~SyncCodeFind() override;
    SyncCodeFind(const SyncCodeFind&) = delete;
    SyncCodeFind& operator=(const SyncCodeFind&) = delete;

    FindInput& query() { return m_query; }
    FocusHandle& queryFocus() { return m_focus; }
    // None while closed.
    const std::optional<Value>& value() const { return m_value; }

    // Runs a search when find is closed; otherwise nothing.
    void begin();

    // CodeFind.
    bool isOpen() const override { return m_value.has_value(); }
    const QList<kit::codeedit::LineRange>& matches() const override;
    int currentIndex() const override { return m_value ? m_value->index : -1; }
    // A one-line selection becomes the query; the query is selected, focused and searched.
    void findMode() override;
    void close() override;
    void nextMatch() override { step(1); }
    void previousMatch() override { step(-1); }
    ListenerId addListener(Listener listener) override;
    void removeListener(ListenerId id) override;

    // Stops listening to the controller and the query.
    void dispose();

private:
    void search(bool keepIndex = false);
    void step(int delta);
    void setValue(std::optional<Value> value);
    void onQueryChanged();
    void onLinesChanged();

    kit::codeedit::LineEditingController* m_controller;
    kit::codeedit::LineEditingController::ListenerId m_controllerListener = 0;
    kit::codeedit::LineEditingController::ListenerId m_disposeListener = 0;
    FindInput m_query;
    FocusHandle m_focus{QStringLiteral("find")};
    std::optional<Value> m_value;
    kit::codeedit::ListenerList m_listeners;
};

class SourceFind : public FindTarget {
    Q_OBJECT

public:
    explicit SourceFind(kit::codeedit::LineEditingController& controller, QObject* parent = nullptr);
    ~SourceFind() override;

    SyncCodeFind& codeFind() { return m_find; }

    FindInput& input() override { return m_find.query(); }
    FocusHandle& focus() override { return m_find.queryFocus(); }
    int count() const override;
    int index() const override;
    void start() override { m_find.begin(); }
    void next() override { m_find.nextMatch(); }
    void previous() override { m_find.previousMatch(); }
    // Clears the query, then closes the find (the editor takes the focus back).
    void exit() override;
    void dispose() override;

protected:
    bool closesOnEscape() const override { return m_find.isOpen(); }

private:
    SyncCodeFind m_find;
    kit::codeedit::CodeFind::ListenerId m_listener = 0;
    bool m_disposed = false;
};

} // namespace velumo
