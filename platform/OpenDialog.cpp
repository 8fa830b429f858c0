/*
 * Builds a modal QFileDialog from the object's properties and writes the confirmed name back to
 * FileName. Execute passes Filter through nameFilters before the dialog runs and the chosen path
 * through withDefaultExt after it, so FileName is touched only once a name was accepted.
 */
#include "platform/OpenDialog.h"

#include "platform/Form.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QStringList TOpenDialog::nameFilters(const QString& filter) {
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    // Parts are taken in pairs, and a last description without a pattern is dropped.
    // "Sounds|*.wav;*.mp3" gives "Sounds (*.wav *.mp3)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << pattern.trimmed();
        filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

QString TOpenDialog::withDefaultExt(const QString& path, const QString& defaultExt) {
    const QFileInfo chosen(path);
    // A dot anywhere in the name counts as an extension: "take.2" comes back unchanged.
    if (defaultExt.isEmpty() || chosen.fileName().contains(u'.'))
        return path;
    const QString suffixed = path + u'.' + defaultExt;
    // An exact match wins before the folder is searched for other spellings.
    if (QFileInfo(suffixed).exists() && !QFileInfo(suffixed).isDir())
        return suffixed;
    // The original platform's file names ignore case; here the file on disk decides.
    const QString wanted = chosen.fileName() + u'.' + defaultExt;
    const QDir folder = chosen.dir();
    const QStringList names =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        // Only the extension may differ in case: for "hum" the file "Hum.wav" is passed over. The
        // list is sorted by name, so the first of several matches is a settled choice.
        if (name.compare(wanted, Qt::CaseInsensitive) == 0 &&
            name.startsWith(chosen.fileName(), Qt::CaseSensitive))
            return folder.filePath(name);
    }
    return suffixed;
}

bool TOpenDialog::Execute(TForm* owner) {
    QFileDialog dialog(owner ? owner->Window() : nullptr, Title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((Options & ofFileMustExist) ? QFileDialog::ExistingFile
                                                   : QFileDialog::AnyFile);
    const QStringList filters = nameFilters(Filter);
    dialog.setNameFilters(filters);
    // An index outside the list leaves the dialog's own choice of filter.
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[FilterIndex - 1]);
    // "*.WAV" also lists "hum.wav", as users of the original expect.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    if (!FileName.isEmpty()) {
        const QFileInfo current(FileName);
        dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    FileName = withDefaultExt(chosen, DefaultExt);
    return true;
}
