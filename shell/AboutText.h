#pragma once

#include <QString>

// The text of the About box: title, version record values and fixed lines, with carriage
// returns between the lines.
QString AboutText(const QString& title);
