// The question before a sale order is stored: as a draft (status 0, still
// changeable, not shippable) or submitted (status 3, shippable, no longer
// changeable). Only the choice comes back; closing the dialog chooses none.
#pragma once

#include "OrderSaveChoiceDlg.h"

class CSaleOrderSaveConfimDlg : public COrderSaveChoiceDlg {
public:
    enum { IDD = 2092 };

    explicit CSaleOrderSaveConfimDlg(CWnd* pParent = nullptr);
};
