/*
 * Shows modal Qt message boxes and translates the clicked button into a result code. MessageDlg
 * and ShowMessage each set up a box with its buttons and pass it to runBox, which prepares the
 * text and runs it. Titles taken from Application are empty while that pointer is null.
 */
#include "platform/Dialogs.h"

#include "platform/Application.h"
#include "platform/Screen.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

QString captionOf(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning:
            return QStringLiteral("Warning");
        case TMsgDlgType::mtError:
            return QStringLiteral("Error");
        case TMsgDlgType::mtInformation:
            return QStringLiteral("Information");
        case TMsgDlgType::mtConfirmation:
            return QStringLiteral("Confirm");
        default:
            return Application ? Application->Title() : QString();
    }
}

QMessageBox::Icon iconOf(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning:
            return QMessageBox::Warning;
        case TMsgDlgType::mtError:
            return QMessageBox::Critical;
        case TMsgDlgType::mtInformation:
            return QMessageBox::Information;
        case TMsgDlgType::mtConfirmation:
            return QMessageBox::Question;
        default:
            return QMessageBox::NoIcon;
    }
}

// Add the buttons before calling this, as the loop below strips icons only from those already in
// the box.
int runBox(QMessageBox& box, const QString& message) {
    box.setProperty(MessageTextProperty, message);
    // The program's texts use carriage returns alone to end their lines.
    QString shown = message;
    // Pairs go first; otherwise "a\r\nb" would become "a\n\nb", with an extra blank line.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    // Without this Qt guesses the format, and a message containing tags could be shown as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    // Buttons carry their text only, whatever the style would add.
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon());
    if (Screen)
        Screen->ApplyCursor(&box);
    return box.exec();
}

}  // namespace

int MessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    QMessageBox box(iconOf(type), captionOf(type), QString());
    struct Choice {
        TMsgDlgButtons button;
        QMessageBox::StandardButton standard;
        int result;
    };
    // The order matters: Yes comes before OK, so it wins as default when both are asked for.
    const Choice choices[] = {{mbYes, QMessageBox::Yes, mrYes},
                              {mbNo, QMessageBox::No, mrNo},
                              {mbOK, QMessageBox::Ok, mrOk},
                              {mbCancel, QMessageBox::Cancel, mrCancel}};
    QPushButton* defaultButton = nullptr;
    QPushButton* escapeButton = nullptr;
    for (const Choice& choice : choices) {
        if (!(buttons & choice.button))
            continue;
        QPushButton* button = box.addButton(choice.standard);
        if (!defaultButton && (choice.button == mbYes || choice.button == mbOK))
            defaultButton = button;
        // A later No or Cancel replaces an earlier choice, while OK only fills a gap. mbOK |
        // mbCancel gives Cancel, mbNo | mbOK gives No, and mbOK alone gives OK.
        if (choice.button == mbNo || choice.button == mbCancel ||
            (choice.button == mbOK && !escapeButton))
            escapeButton = button;
    }
    if (defaultButton)
        box.setDefaultButton(defaultButton);
    if (escapeButton)
        box.setEscapeButton(escapeButton);
    runBox(box, message);
    // The clicked button is mapped back through the same table; with no clicked button the result
    // is mrCancel.
    for (const Choice& choice : choices) {
        if (box.clickedButton() && box.standardButton(box.clickedButton()) == choice.standard)
            return choice.result;
    }
    return mrCancel;
}

void ShowMessage(const QString& message) {
    QMessageBox box(QMessageBox::NoIcon, Application ? Application->Title() : QString(), QString(),
                    QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    runBox(box, message);
}
