// The question before a purchase order is stored: as a draft (status 0,
// still changeable, not receivable) or submitted (status 3, receivable, no
// longer changeable). Only the choice comes back; closing the dialog
// chooses none.
#pragma once

#include "OrderSaveChoiceDlg.h"

class COrderSaveConfimDlg : public COrderSaveChoiceDlg {
public:
    enum { IDD = 8027 };

    explicit COrderSaveConfimDlg(CWnd* pParent = nullptr);
};
