/*
 * Builds a fresh dialog on the stack for each call, runs it with exec() and turns the chosen paths
 * into UTF-8 strings. Opening and saving share the helpers for name patterns and for the message,
 * and no state is kept between calls. exec() blocks the caller but runs an event loop of its own,
 * so other events of the program are still handled before the answer comes back.
 */
#include "platform/qt/file_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace platform::qt {

namespace {

// Empty endings are skipped, as they would give the pattern "*.": "txt", "", "bas" becomes
// "*.txt", "*.bas".
QStringList patternsFor(const std::vector<std::string>& types)
{
    QStringList patterns;
    for (const auto& type : types)
        if (!type.empty())
            patterns << QStringLiteral("*.") + QString::fromStdString(type);
    return patterns;
}

void addMessage(QFileDialog& dialog, const std::string& message)
{
    if (message.empty())
        return;
    // Relies on the grid layout of Qt's own dialog; with another layout the message is left out
    // and the dialog still works.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    // The dialog is the label's parent and deletes it.
    auto* label = new QLabel(QString::fromStdString(message), &dialog);
    label->setWordWrap(true);
    // rowCount() is the first row past the existing ones, so the message lies below them across
    // the full width.
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
}

// The path exactly as the file system has it: a normalised spelling might name no file on Linux.
std::string chosenPath(const QString& path)
{
    return path.toStdString();
}

} // namespace

std::vector<std::string> FileDialogs::open(const std::string& title, const std::string& message,
                                           const std::vector<std::string>& types, bool multiple, bool files,
                                           bool folders, const std::string& buttonText) const
{
    QFileDialog dialog(QApplication::activeWindow());
    // Also needed by addMessage: a native dialog would not show a label added to this widget's
    // layout.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // When both files and folders are asked for, files win; `multiple` has no effect on a folder
    // choice.
    if (folders && !files)
        dialog.setFileMode(QFileDialog::Directory);
    else
        dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(buttonText));
    const QStringList patterns = patternsFor(types);
    // Joined by blanks, the patterns form one filter, "*.txt *.bas", which shows both types at
    // once.
    if (!patterns.isEmpty())
        dialog.setNameFilter(patterns.join(QLatin1Char(' ')));
    addMessage(dialog, message);
    std::vector<std::string> paths;
    if (dialog.exec() == QDialog::Accepted)
        for (const QString& path : dialog.selectedFiles())
            paths.push_back(chosenPath(path));
    return paths;
}

std::string FileDialogs::save(const std::string& proposedName, const std::string& title,
                              const std::string& message, const std::vector<std::string>& types,
                              const std::string& buttonText, const std::string& nameLabel) const
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(buttonText));
    dialog.setLabelText(QFileDialog::FileName, QString::fromStdString(nameLabel));
    // The listed types come first, but any other type may be chosen as well.
    QStringList filters;
    const QStringList patterns = patternsFor(types);
    if (!patterns.isEmpty()) {
        filters << patterns.join(QLatin1Char(' '));
        dialog.setDefaultSuffix(QString::fromStdString(types.front()));
    }
    // Comes last so that the listed types are the filter selected at first; without types it is
    // the only one.
    filters << QStringLiteral("*");
    dialog.setNameFilters(filters);
    dialog.selectFile(QString::fromStdString(proposedName));
    addMessage(dialog, message);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return chosenPath(dialog.selectedFiles().front());
}

} // namespace platform::qt
