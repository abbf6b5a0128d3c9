#include "MenuCollectionViewCell.h"

QUORVEL_REGISTER_CLASS(MenuCollectionViewCell)

void MenuCollectionViewCell::outletsAndActions(UIOutletActionTable& table) {
    UICollectionViewCell::outletsAndActions(table);
    table.outlet("iv", iv_);
    table.outlet("lb", lb_);
    table.outlet("bacView", bacView_);
}
