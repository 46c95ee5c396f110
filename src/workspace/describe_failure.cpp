/*
 * Turns a caught or stored exception into the text shown to the user. The stored form rethrows its
 * pointer and hands the caught object to the reference form, which compares the object's own type
 * with one known class after another, then tries the file-system failures, and leaves the rest to
 * describeIn. Two helpers build the parts that need a choice: the lines for kept texts and the
 * words for an error number.
 */
#include "workspace/describe_failure.h"

#include "domain/library_model.h"
#include "kit/fs/fs_error.h"
#include "l10n/l.h"
#include "library/library_editor.h"
#include "library/library_store.h"
#include "platform/system_trash.h"
#include "workspace/workspace_controller.h"

#include <cerrno>
#include <typeinfo>

namespace velumo {

namespace {

// One line for each unsaved text kept, after `first` (when not empty).
QString withKeptTexts(QString first, const QList<KeptText>& kept, const L& l)
{
    QStringList lines;
    if (!first.isEmpty())
        lines << first;
    // The conflict flag is tested before the empty path, so it decides the line whatever the path
    // is. Two kept texts after a non-empty `first` give three lines, and no newline follows the
    // last.
    for (const KeptText& text : kept)
        lines << (text.conflict                   ? l.conflictKeptIn(text.recoveryPath)
                  : text.recoveryPath.isEmpty() ? l.unsavedLost()
                                                : l.unsavedKeptIn(text.recoveryPath));
    return lines.join(QLatin1Char('\n'));
}

// The operating system's reason for error number `error` in the language of `l`; empty when the tables have
// no words for it.
QString osReason(int error, const L& l)
{
    switch (error) {
    case EACCES:
    case EPERM: return l.osNoPermission();
    case EROFS: return l.osReadOnlyFileSystem();
    case ENOSPC: return l.osNoSpace();
    case EDQUOT: return l.osQuotaExceeded();
    case ENAMETOOLONG: return l.osNameTooLong();
    case ENOENT: return l.osNotFound();
    case ENOTDIR: return l.osNotAFolder();
    case EISDIR: return l.osIsAFolder();
    case EEXIST: return l.osExists();
    case ELOOP: return l.osLink();
    case ENOTEMPTY: return l.osFolderNotEmpty();
    case EFBIG: return l.osFileTooLarge();
    case EIO: return l.osInputOutput();
    case EMFILE:
    case ENFILE: return l.osTooManyOpen();
    default: return {};
    }
}

} // namespace

QString describeFailure(const std::exception& failure, const L& l)
{
    // typeid on a reference to a polymorphic class gives the type of the object itself, so each
    // static_cast below follows a test that proves it valid. An object of a derived class fails
    // its base's test and goes on to the later ones.
    const std::type_info& type = typeid(failure);
    if (type == typeid(FolderExistsException))
        return l.folderExists(static_cast<const FolderExistsException&>(failure).path());
    if (type == typeid(HotkeyRegisterFailure))
        return l.hotkeyRegisterFailed(static_cast<const HotkeyRegisterFailure&>(failure).label());
    if (type == typeid(LibraryGoneFailure)) {
        const auto& gone = static_cast<const LibraryGoneFailure&>(failure);
        return withKeptTexts(l.libraryGone(gone.name(), gone.root()), gone.kept(), l);
    }
    if (type == typeid(UnsavedTextKept))
        return withKeptTexts(QString(), static_cast<const UnsavedTextKept&>(failure).kept(), l);
    if (type == typeid(TrashException))
        return l.systemTrashFailed(static_cast<const TrashException&>(failure).message());
    if (type == typeid(LibraryException) || type == typeid(EditException))
        return static_cast<const Failure&>(failure).text().in(l);
    if (type == typeid(FormatError))
        return l.libraryFormatError(static_cast<const FormatError&>(failure).text().in(l));
    // Unlike typeid, dynamic_cast accepts derived classes too and gives null when the object is of
    // another kind.
    if (auto* fileSystem = dynamic_cast<const kit::FileSystemException*>(&failure)) {
        const QString reason = osReason(fileSystem->osError(), l);
        return l.fileFailure(reason.isEmpty() ? fileSystem->message() : reason, fileSystem->path());
    }
    return describeIn(failure, l);
}

QString describeFailure(const std::exception_ptr& failure, const L& l)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it must be caught here first.
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        // Catching by reference keeps the object's own type, which the typeid tests need.
        return describeFailure(error, l);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace velumo
