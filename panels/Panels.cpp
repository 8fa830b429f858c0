/*
 * Gathers the global panels in ring order, reading them afresh on each call.
 */
#include "panels/Panels.h"

PanelRing AllPanels() {
    return {FormPanel1, FormPanel2, FormPanel3, FormPanel4, FormPanel5, FormPanel6};
}

TPanelFrame* PanelByNumber(int number) {
    if (number < 1 || number > PanelCount)
        return nullptr;
    return AllPanels()[number - 1];
}
