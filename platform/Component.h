#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <vector>

// Something with a name that may own other components; an owner destroys what it owns,
// the last created first. The owned list keeps creation order.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    KELVOR_CLASS_NAME(TComponent)

    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    TComponent* Owner() const { return m_owner; }
    int ComponentCount() const { return static_cast<int>(m_components.size()); }
    TComponent* Components(int index) const { return m_components.at(index); }
    TComponent* FindComponent(const QString& name) const;
    // Changes each time a component is added or taken away: what was found among them
    // holds while it stays the same.
    std::uint64_t ComponentsVersion() const { return m_componentsVersion; }

    // True while the component is shown in a form designer rather than running.
    bool Designing() const { return m_designing; }
    void SetDesigning(bool designing);

    // Runs just before the owner destroys the component, while it is still whole.
    virtual void BeforeDestruction() {}

protected:
    // Destroys every owned component now; a subclass calls it before it tears down
    // what those components still refer to.
    void DestroyComponents();

private:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponent* m_owner = nullptr;
    std::vector<TComponent*> m_components;
    std::uint64_t m_componentsVersion = 0;
    QString m_name;
    int m_tag = 0;
    bool m_designing = false;
};
