#pragma once

#include <QString>

class QMessageBox;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYes = 0x01;
constexpr TMsgDlgButtons mbNo = 0x02;
constexpr TMsgDlgButtons mbOK = 0x04;
constexpr TMsgDlgButtons mbCancel = 0x08;

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

// Modal message box captioned after its type ("Confirm", "Information", ...). The first of
// Yes and OK is the default button; No or Cancel is what Escape chooses. Carriage returns
// break the lines. Returns the modal result of the button chosen.
int MessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);

// Modal box with the application's title as caption and a single OK button.
void ShowMessage(const QString& message);

// The name under which a box keeps its text exactly as the program gave it; for tests.
inline constexpr const char* MessageTextProperty = "kelvorMessageText";
