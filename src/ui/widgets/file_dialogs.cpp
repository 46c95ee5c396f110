#include "ui/widgets/file_dialogs.h"

#include "ui/theme/palette_zone.h"
#include "ui/widgets/dialog_service.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/mnemonics.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace velumo {

namespace {

// A QFileDialog as a question of the dialog service. An answer given by a tool is taken as the chosen
// path without the dialog's own checks.
class FileQuestionDialog : public QFileDialog, public Question {
public:
    FileQuestionDialog(QWidget* parent, QuestionKind kind, QString title) : QFileDialog(parent), m_kind(kind)
    {
        setObjectName(QStringLiteral("fileDialog"));
        giveDialogFrame(this);
        setAttribute(Qt::WA_WindowPropagation);
        // Without a title of ours the dialog keeps Qt's own ("Open", "Save As") rather than an empty one.
        if (!title.isEmpty())
            setWindowTitle(title);
        m_title = std::move(title);
        connect(this, &QDialog::finished, this, [this](int result) {
            if (m_answer)
                finish(*m_answer);
            else if (result == QDialog::Accepted && !selectedFiles().isEmpty())
                finish(QDir::cleanPath(selectedFiles().constFirst()));
            else
                finish(std::nullopt);
        });
    }

    QuestionInfo info() const override { return {m_kind, m_title, m_suggested, {}}; }
    void present() override
    {
        open();
        // Qt's own dialog (where the desktop offers none) shows a folder chooser's only type, "Directories",
        // in a disabled box: a row that tells nothing.
        if (fileMode() == Directory)
            for (const char* part : {"fileTypeLabel", "fileTypeCombo"})
                if (auto* widget = findChild<QWidget*>(QLatin1String(part)))
                    widget->hide();
    }
    void respond(const DialogAnswer& answer) override
    {
        m_answer = answer;
        done(answer ? QDialog::Accepted : QDialog::Rejected);
    }

    void setSuggested(const QString& name) { m_suggested = name; }

private:
    QuestionKind m_kind;
    QString m_title;
    QString m_suggested;
    std::optional<DialogAnswer> m_answer;
};

QStringList filters(const QList<FileTypeGroup>& groups)
{
    QStringList list;
    for (const FileTypeGroup& group : groups)
        list.append(fileTypeFilter(group));
    return list;
}

QCoro::Task<std::optional<QString>> run(QWidget* context, FileQuestionDialog* dialog)
{
    DialogService& dialogs = DialogService::of(context);
    co_return co_await dialogs.ask(dialog, dialog);
}

} // namespace

QString fileTypeFilter(const FileTypeGroup& group)
{
    QStringList patterns;
    for (const QString& extension : group.extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return group.label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<std::optional<QString>> chooseFolder(QWidget* context, QString confirmLabel)
{
    auto* dialog = new FileQuestionDialog(PaletteZone::outer(context), QuestionKind::openFolder, confirmLabel);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // The label may hold a name ("Create “R&D” Here"): its "&" is shown, not taken for a mnemonic.
    dialog->setLabelText(QFileDialog::Accept, literalMnemonicText(confirmLabel));
    dialog->setDirectory(QDir::homePath());
    return run(context, dialog);
}

QCoro::Task<std::optional<QString>> chooseFile(QWidget* context, QList<FileTypeGroup> groups)
{
    auto* dialog = new FileQuestionDialog(PaletteZone::outer(context), QuestionKind::openFile, QString());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(filters(groups));
    return run(context, dialog);
}

QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget* context, QString suggestedName, QList<FileTypeGroup> groups)
{
    auto* dialog = new FileQuestionDialog(PaletteZone::outer(context), QuestionKind::saveFile, QString());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(filters(groups));
    dialog->setSuggested(suggestedName);
    if (QFileInfo(suggestedName).isRelative()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        dialog->setDirectory(documents.isEmpty() ? QDir::homePath() : documents);
    }
    dialog->selectFile(suggestedName);
    return run(context, dialog);
}

} // namespace velumo
