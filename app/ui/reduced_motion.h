#pragma once
// Whether the platform asks for animations to be switched off; every animation of the app asks here.

#include <QObject>
#include <optional>

class ReducedMotion : public QObject {
    Q_OBJECT
public:
    static ReducedMotion &instance();
    static bool animationsDisabled() { return instance().disabled(); }

    bool disabled() const;
    // Reads the platform setting again and tells listeners when it changed.
    void refresh();
    // Tests decide the answer; nullopt returns to the platform's.
    void setOverrideForTesting(std::optional<bool> disabled);

signals:
    void changed(bool disabled);

private:
    ReducedMotion();
    bool eventFilter(QObject *watched, QEvent *event) override;
    static bool platformDisablesAnimations();
    bool m_platform = false;
    std::optional<bool> m_override;
};
