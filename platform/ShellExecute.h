#pragma once

#include <QString>

class TForm;

inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_NOASSOC = 31;

// Hands a web address to the desktop's default handler (xdg-open on Linux). Only the verb "open"
// with an http, https or mailto address is carried out; anything else, a local file or command
// included, is refused and never reaches the shell. Returns a value above 32 on success,
// SE_ERR_NOASSOC when refused and SE_ERR_FNF when the desktop could not open the address.
int ShellExecute(TForm* owner, const QString& verb, const QString& file, const QString& params,
                 const QString& dir, int showCmd);
