#include "panels/Panels.h"

TPanelFrame* PanelByNumber(int number) {
    switch (number) {
        case 1:
            return FormPanel1;
        case 2:
            return FormPanel2;
        case 3:
            return FormPanel3;
        case 4:
            return FormPanel4;
        case 5:
            return FormPanel5;
        case 6:
            return FormPanel6;
        default:
            return nullptr;
    }
}
