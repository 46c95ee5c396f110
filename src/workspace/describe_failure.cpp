#include "workspace/describe_failure.h"

#include "domain/library_model.h"
#include "kit/fs/fs_error.h"
#include "l10n/l.h"
#include "library/library_editor.h"
#include "library/library_store.h"
#include "platform/system_trash.h"
#include "workspace/workspace_controller.h"

#include <typeinfo>

namespace velumo {

namespace {

// One line for each unsaved text kept, after `first` (when not empty).
QString withKeptTexts(QString first, const QList<KeptText>& kept, const L& l)
{
    QStringList lines;
    if (!first.isEmpty())
        lines << first;
    for (const KeptText& text : kept)
        lines << (text.conflict                   ? l.conflictKeptIn(text.recoveryPath)
                  : text.recoveryPath.isEmpty() ? l.unsavedLost()
                                                : l.unsavedKeptIn(text.recoveryPath));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString describeFailure(const std::exception& failure, const L& l)
{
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
    if (auto* fileSystem = dynamic_cast<const kit::FileSystemException*>(&failure))
        return l.fileFailure(fileSystem->message(), fileSystem->path());
    return describeIn(failure, l);
}

QString describeFailure(const std::exception_ptr& failure, const L& l)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return describeFailure(error, l);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace velumo
