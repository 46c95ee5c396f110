#pragma once
// The quick note's draft on disk, so that a note typed in the panel and not saved outlives the program: one
// file in the application data folder ("quick-note-draft.txt", UTF-8) holding the note field's text, written
// again (atomically, not flushed) at every change and removed once the field is empty. Nothing of it reaches
// a library until the user saves the note. UI thread only.

#include <QString>

namespace velumo {

class NoteDraft {
public:
    // The draft of the application data folder `appDataDir`; empty: no draft is kept.
    explicit NoteDraft(const QString& appDataDir);

    // The draft kept, "" when there is none or it cannot be read.
    QString read();
    // Keeps `text` as the draft (an empty text removes it). A failure is written to the console once.
    void write(const QString& text);

private:
    QString m_path;
    QString m_written;
    bool m_failureTold = false;
};

} // namespace velumo
