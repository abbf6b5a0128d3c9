#include "HeaderCollectionReusableView.h"

QUORVEL_REGISTER_CLASS(HeaderCollectionReusableView)

void HeaderCollectionReusableView::outletsAndActions(UIOutletActionTable& table) {
    UICollectionReusableView::outletsAndActions(table);
    table.outlet("rightBtn", rightBtn_);
    table.outlet("leftBtn", leftBtn_);
}
