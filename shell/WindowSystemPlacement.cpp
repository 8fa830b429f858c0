/*
 * Lists the placement options that cannot act and returns the plan with only remember cleared;
 * arrange and layer stay set, and the caller's plan is untouched.
 */
#include "shell/WindowSystemPlacement.h"

StartPlan ForWindowSystemPlacement(StartPlan plan, QStringList* ineffective) {
    if (plan.arrange)
        ineffective->append(QStringLiteral("--arrange"));
    if (plan.layer != PanelLayer::Normal) {
        ineffective->append(plan.layer == PanelLayer::Above ? QStringLiteral("--above")
                                                            : QStringLiteral("--below"));
    }
    if (plan.remember)
        ineffective->append(QStringLiteral("--remember"));
    plan.remember = false;
    return plan;
}
