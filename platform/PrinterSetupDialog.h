#pragma once

class TForm;

// The printer set-up dialog: chooses the printer and the settings that later prints use.
class TPrinterSetupDialog {
public:
    // Shows the system's print dialog over its owner's window, with the program-wide printer's
    // choice. True when the user confirmed; the choice then holds for every later print. On
    // cancel nothing changes. Throws EPrinter when the print system does not answer.
    bool Execute(TForm* owner = nullptr);
};
