#pragma once

#include <QString>

class TForm;

enum TOpenOption : unsigned {
    ofReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofHideReadOnly = 1u << 2,
    ofFileMustExist = 1u << 12,
};

// The file-open dialog: set its properties, call Execute, read FileName.
class TOpenDialog {
public:
    // Shows a modal dialog over its owner's window, starting from FileName's folder with FileName
    // selected: the desktop's own file dialog where the desktop offers one, Qt's otherwise. True
    // only when the user confirmed a name; FileName then holds its full path. Unless Options holds
    // ofFileMustExist the name need not lead to a file. On cancel nothing changes.
    bool Execute(TForm* owner = nullptr);

    // Filter in the "description|pattern|description|pattern" form, as Qt name filters.
    static QStringList nameFilters(const QString& filter);
    // The name the user chose, with the default extension added when the name has none. The
    // extension matches whatever case the file on disk has: "hum" with "WAV" finds "hum.wav".
    // A name that leads to no file is returned with the extension as given.
    static QString withDefaultExt(const QString& path, const QString& defaultExt);

    QString DefaultExt;
    QString Filter;
    QString Title;
    QString FileName;
    int FilterIndex = 1;  // 1-based
    unsigned Options = ofHideReadOnly;
};
