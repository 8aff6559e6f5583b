// What the purchase bill editor asks of the bill-line editor in its edit
// panel. The line editor comes with "Purchase bill line dialogs: the
// bill-line editor, quick product creation, barcode scan and spreadsheet
// import" and is made through the plug-in's seam; it sends its lines back
// as bill-line records (3024 through the panel's relay).
#pragma once

#include "AfxWin.h"

#include <vector>

class CPurLineEditor {
public:
    virtual ~CPurLineEditor() = default;
    // The editor's window, a child of the panel.
    virtual CWnd* Window() = 0;
    // A row to edit: its index, product name and the 21 texts of the row
    // (an empty name and no texts for a new line at that index).
    virtual void SetLineData(int nRow, const CString& name, const std::vector<CString>& fields) = 0;
    virtual void SetLineCount(int nCount) = 0;
    // Starts a new line after the last one.
    virtual void RefreshLine() = 0;
    // The supplier whose price policy proposes prices.
    virtual void SetCompanyName(const CString& name) = 0;
    virtual void RefreshProdList() = 0;
    // Puts the focus into the product field shortly (its timer 1).
    virtual void FocusSoon(UINT nElapse) = 0;
    // A purchase order's lines take no serial numbers.
    virtual void SetNoSerial(bool) {}
};
