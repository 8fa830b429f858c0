/*
 * Keeps the links between owners and the components they own: construction enters a component in
 * its owner's list, destruction takes it out, and both move the version number.
 */
#include "platform/Component.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : m_owner(AOwner) {
    if (m_owner) {
        m_owner->InsertComponent(this);
        m_designing = m_owner->m_designing;
    }
}

TComponent::~TComponent() {
    DestroyComponents();
    if (m_owner)
        m_owner->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const QString& name) const {
    for (TComponent* component : m_components) {
        // Case is ignored, and of two equal names the one created first is found.
        if (component->Name().compare(name, Qt::CaseInsensitive) == 0)
            return component;
    }
    return nullptr;
}

void TComponent::SetDesigning(bool designing) {
    m_designing = designing;
    for (TComponent* component : m_components)
        component->SetDesigning(designing);
}

void TComponent::DestroyComponents() {
    // Each delete shortens the list through RemoveComponent, which ends the loop. Reading the back
    // afresh each time holds even if a destructor removes other components.
    while (!m_components.empty()) {
        TComponent* component = m_components.back();
        component->BeforeDestruction();
        delete component;  // the destructor removes it from the list
    }
}

void TComponent::InsertComponent(TComponent* component) {
    m_components.push_back(component);
    ++m_componentsVersion;
}

void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(m_components.begin(), m_components.end(), component);
    if (it != m_components.end()) {
        m_components.erase(it);
        ++m_componentsVersion;
    }
}
