#pragma once

// The program's start-up after the application object exists: its title, then the launcher
// and the six panels, in that order, each owned by the application.
void CreateConsoleForms();

// Clears the global form objects once the application that owned the forms is gone.
void ForgetConsoleForms();
