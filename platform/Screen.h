#pragma once

#include "platform/Component.h"

#include <QCursor>
#include <QMap>
#include <optional>
#include <vector>

class QWidget;
class TForm;

constexpr int crDefault = 0;

// The program's screen: its registered cursors, the program-wide cursor and its forms.
class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;
    KELVOR_CLASS_NAME(TScreen)

    void SetCursors(int index, const std::optional<QCursor>& cursor);
    // The program-wide cursor: any but crDefault shows over every client area of the program.
    int Cursor() const { return m_cursor; }
    void SetCursor(int index);
    // Gives a window of the program the program-wide cursor.
    void ApplyCursor(QWidget* window) const;

    int FormCount() const { return static_cast<int>(m_forms.size()); }
    TForm* Forms(int index) const { return m_forms.at(index); }
    void AddForm(TForm* form);
    void RemoveForm(TForm* form);

private:
    QMap<int, QCursor> m_cursors;
    int m_cursor = crDefault;
    std::vector<TForm*> m_forms;
};

extern TScreen* Screen;
