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
    // Shows a modal dialog over its owner's window, starting from FileName's folder with
    // FileName selected. True only when the user confirmed a file; FileName then holds its full
    // path. On cancel nothing changes.
    bool Execute(TForm* owner = nullptr);

    // Filter in the "description|pattern|description|pattern" form, as Qt name filters.
    static QStringList nameFilters(const QString& filter);

    QString DefaultExt;
    QString Filter;
    QString Title;
    QString FileName;
    int FilterIndex = 1;  // 1-based
    unsigned Options = ofHideReadOnly;
};
