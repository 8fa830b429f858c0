/*
 * Puts the program-wide cursor on the window of each listed form, both when the cursor changes and
 * when a form is added. Forms are held as plain pointers, so one must be removed before it is
 * destroyed.
 */
#include "platform/Screen.h"

#include "platform/Form.h"

#include <QWidget>
#include <algorithm>

TScreen* Screen = nullptr;

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
    Screen = this;
}

TScreen::~TScreen() {
    // A newer TScreen may have taken the global over.
    if (Screen == this)
        Screen = nullptr;
}

void TScreen::SetCursors(int index, const std::optional<QCursor>& cursor) {
    if (cursor)
        m_cursors.insert(index, *cursor);
    else
        m_cursors.remove(index);
}

void TScreen::SetCursor(int index) {
    m_cursor = index;
    for (TForm* form : m_forms)
        ApplyCursor(form->Window());
}

void TScreen::ApplyCursor(QWidget* window) const {
    if (!window)
        return;
    // An index with no registered cursor falls back like crDefault.
    auto it = m_cursors.constFind(m_cursor);
    if (m_cursor != crDefault && it != m_cursors.constEnd())
        window->setCursor(*it);
    else
        window->unsetCursor();
}

void TScreen::AddForm(TForm* form) {
    m_forms.push_back(form);
    ApplyCursor(form->Window());
}

void TScreen::RemoveForm(TForm* form) {
    m_forms.erase(std::remove(m_forms.begin(), m_forms.end(), form), m_forms.end());
}
