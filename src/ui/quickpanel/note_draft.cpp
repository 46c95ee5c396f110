/*
 * Loads and saves one text file. m_written holds the text last read or stored, so that writing the
 * same text again does not touch the disk.
 */
#include "ui/quickpanel/note_draft.h"

#include "kit/error.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/file_ops.h"
#include "kit/fs/file_read.h"
#include "kit/text/text.h"

#include <QtDebug>

namespace velumo {

NoteDraft::NoteDraft(const QString& appDataDir)
    : m_path(appDataDir.isEmpty() ? QString() : appDataDir + QStringLiteral("/quick-note-draft.txt"))
{
}

QString NoteDraft::read()
{
    // A missing file is the normal first state, so it answers "" without the warning that a failed
    // read gives.
    if (m_path.isEmpty() || !kit::existsNoFollow(m_path))
        return {};
    try {
        m_written = kit::decodeUtf8Lenient(kit::readRegularFile(m_path));
        return m_written;
    } catch (const std::exception& failure) {
        qWarning().noquote() << "the quick note's draft could not be read:" << kit::describeException(failure);
        return {};
    }
}

void NoteDraft::write(const QString& text)
{
    if (m_path.isEmpty() || text == m_written)
        return;
    try {
        // Not flushed: every keystroke writes it, and the system writes it out within seconds.
        if (text.isEmpty())
            kit::removeTree(m_path);
        else
            kit::writeFileAtomic(m_path, text.toUtf8(), false);
        // Set only once the disk has accepted the change: after a failure the same text still
        // differs from m_written, so the next call tries it again.
        m_written = text;
    } catch (const std::exception& failure) {
        if (!std::exchange(m_failureTold, true))
            qWarning().noquote() << "the quick note's draft could not be kept:" << kit::describeException(failure);
    }
}

} // namespace velumo
