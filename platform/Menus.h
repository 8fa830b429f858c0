#pragma once

#include "platform/Component.h"

#include <QPointer>
#include <map>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QWidget;

// One entry of a menu: a caption ("-" for a separator, "&" before the access letter), an
// optional check mark (a dot for radio items, which clear the others of their group), a hint
// and sub-items. The check mark changes only when the program sets it.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    KELVOR_CLASS_NAME(TMenuItem)

    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    const QString& Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    bool RadioItem() const { return m_radioItem; }
    void SetRadioItem(bool radio);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index) { m_groupIndex = index; }
    bool IsLine() const { return m_caption == QLatin1String("-"); }

    void Add(TMenuItem* item);
    int Count() const { return static_cast<int>(m_items.size()); }
    TMenuItem* Items(int index) const { return m_items.at(index); }

    // What choosing the item does: OnClick with the item as sender.
    void Click();

    QAction* Action();
    // The drop-down of an item that has sub-items.
    QMenu* SubMenu();

    TNotifyEvent OnClick;

private:
    void syncAction();

    QString m_caption;
    QString m_hint;
    bool m_checked = false;
    bool m_radioItem = false;
    int m_groupIndex = 0;
    TMenuItem* m_parentItem = nullptr;
    std::vector<TMenuItem*> m_items;
    QPointer<QAction> m_action;
    QPointer<QMenu> m_subMenu;
    std::map<int, QActionGroup*> m_radioGroups;
};

// The menu bar of a form: the top-level items of Items.
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);
    KELVOR_CLASS_NAME(TMainMenu)
    TMenuItem* Items() { return m_items; }
    QMenuBar* CreateMenuBar(QWidget* parent);

private:
    TMenuItem* m_items;
};

// A menu that opens at the pointer over the control that names it.
class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    KELVOR_CLASS_NAME(TPopupMenu)
    TMenuItem* Items() { return m_items; }
    void Popup(int X, int Y);
    QMenu* Menu() { return m_items->SubMenu(); }

    // Called with the menu just before it opens; tests use it to choose an item.
    static std::function<void(QMenu*)> PopupHook;

private:
    TMenuItem* m_items;
};
