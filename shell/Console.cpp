/*
 * Fills and later empties the global pointers through which other code reaches the launcher and
 * the panels; clearing them deletes nothing, it only keeps them from pointing at forms that are
 * gone.
 */
#include "shell/Console.h"

#include "panels/Panels.h"
#include "platform/Application.h"
#include "shell/Main.h"

void CreateConsoleForms() {
    Application->SetTitle(QStringLiteral("KELVOR Console Simulator"));
    Application->CreateForm(MainForm);
    Application->CreateForm(FormPanel1);
    Application->CreateForm(FormPanel2);
    Application->CreateForm(FormPanel3);
    Application->CreateForm(FormPanel4);
    Application->CreateForm(FormPanel5);
    Application->CreateForm(FormPanel6);
}

void ForgetConsoleForms() {
    MainForm = nullptr;
    FormPanel1 = nullptr;
    FormPanel2 = nullptr;
    FormPanel3 = nullptr;
    FormPanel4 = nullptr;
    FormPanel5 = nullptr;
    FormPanel6 = nullptr;
}
