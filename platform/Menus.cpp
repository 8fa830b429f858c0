/*
 * Keeps a tree of menu items and builds Qt actions and menus from it on first request. The item
 * holds the true state: setters change it and syncAction copies it to the action, if one exists.
 * Action and SubMenu call each other down the tree, so asking for a root's menu builds the levels
 * below it.
 */
#include "platform/Menus.h"

#include "platform/Application.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

std::function<void(QMenu*)> TPopupMenu::PopupHook;

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    if (m_parentItem) {
        auto& siblings = m_parentItem->m_items;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // Children are only cut loose, not deleted; without this their own destructors would reach
    // into a freed parent.
    for (TMenuItem* item : m_items)
        item->m_parentItem = nullptr;
    delete m_subMenu.data();
    delete m_action.data();
}

void TMenuItem::SetCaption(const QString& caption) {
    m_caption = caption;
    syncAction();
}

void TMenuItem::SetHint(const QString& hint) {
    m_hint = hint;
    syncAction();
}

void TMenuItem::SetChecked(bool checked) {
    // A newly checked radio item clears its group: with A and B in group 1 and A checked,
    // B->SetChecked(true) unmarks A, then marks B.
    if (checked && m_radioItem && m_parentItem) {
        for (TMenuItem* sibling : m_parentItem->m_items) {
            if (sibling != this && sibling->m_radioItem && sibling->m_groupIndex == m_groupIndex &&
                sibling->m_checked) {
                sibling->m_checked = false;
                sibling->syncAction();
            }
        }
    }
    m_checked = checked;
    syncAction();
}

void TMenuItem::SetRadioItem(bool radio) {
    m_radioItem = radio;
    syncAction();
}

void TMenuItem::Add(TMenuItem* item) {
    item->m_parentItem = this;
    m_items.push_back(item);
    // With neither menu nor action built yet, the item is just recorded and picked up when they
    // are.
    if (m_subMenu)
        m_subMenu->addAction(item->Action());
    else if (m_action)
        m_action->setMenu(SubMenu());
}

void TMenuItem::Click() {
    if (OnClick)
        OnClick(this);
}

QAction* TMenuItem::Action() {
    if (!m_action) {
        m_action = new QAction();
        QObject::connect(m_action.data(), &QAction::triggered, [this] {
            // Qt flips a checkable action by itself; the program decides the check mark.
            if (m_parentItem) {
                for (TMenuItem* sibling : m_parentItem->m_items)
                    sibling->syncAction();
            }
            syncAction();
            Guard([this] { Click(); });
        });
        syncAction();
        if (!m_items.empty())
            m_action->setMenu(SubMenu());
    }
    return m_action.data();
}

QMenu* TMenuItem::SubMenu() {
    if (!m_subMenu) {
        // Stored before the loop, because a radio item's syncAction may ask this same parent for
        // its SubMenu again and must get this one.
        m_subMenu = new QMenu();
        m_subMenu->setTitle(m_caption);
        for (TMenuItem* item : m_items)
            m_subMenu->addAction(item->Action());
    }
    return m_subMenu.data();
}

void TMenuItem::syncAction() {
    if (!m_action)
        return;
    m_action->setSeparator(IsLine());
    // A separator keeps its "-" caption for the program, but some styles draw a separator's text
    // beside the line.
    m_action->setText(IsLine() ? QString() : m_caption);
    m_action->setStatusTip(m_hint);
    if (m_radioItem && m_parentItem) {
        // Radio items of one group share an exclusive action group, so they show a dot.
        QActionGroup*& group = m_parentItem->m_radioGroups[m_groupIndex];
        if (!group) {
            group = new QActionGroup(m_parentItem->SubMenu());
            // This policy allows a group with no checked action, as after SetChecked(false) on the
            // marked item.
            group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        }
        m_action->setActionGroup(group);
    }
    // Only a marked item is checkable, so a click cannot tick an unmarked one.
    m_action->setCheckable(m_checked);
    m_action->setChecked(m_checked);
    if (m_subMenu)
        m_subMenu->setTitle(m_caption);
}

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), m_items(new TMenuItem(this)) {}

QMenuBar* TMainMenu::CreateMenuBar(QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    for (int i = 0; i < m_items->Count(); ++i) {
        TMenuItem* item = m_items->Items(i);
        // The bar does not take ownership; the menus stay with their items.
        bar->addMenu(item->SubMenu());
    }
    return bar;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), m_items(new TMenuItem(this)) {}

void TPopupMenu::Popup(int X, int Y) {
    QMenu* menu = m_items->SubMenu();
    // The hook replaces exec, which would block until the menu closes.
    if (PopupHook) {
        PopupHook(menu);
        return;
    }
    menu->exec(QPoint(X, Y));
}
