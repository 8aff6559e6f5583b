// The cashiers' function keys: those the platform's key table leaves out, and
// what both cashiers do on them.
#pragma once

#include "AfxWin.h"

#ifndef VK_F6
#define VK_F6 0x75
#endif
#ifndef VK_F7
#define VK_F7 0x76
#endif
#ifndef VK_F8
#define VK_F8 0x77
#endif
#ifndef VK_F9
#define VK_F9 0x78
#endif

namespace vel::pos {

// The function keys and Delete, the same at both cashiers: true when the key
// was one of them and has been acted on (Esc and the keys around the code
// entry differ a little between the two and stay with each window).
template <class Cashier>
bool RunCashierFunctionKey(Cashier& cashier, WPARAM key)
{
    switch (key) {
    case VK_F2: cashier.ModifyLine(2); return true;
    case VK_F3: cashier.OpenCashDrawer(); return true;
    case VK_F4: cashier.OnMemberCustomer(); return true;
    case VK_F5: cashier.OnCheckoutPrint(); return true;
    case VK_F6: cashier.ModifyLine(1); return true;
    case VK_F7: cashier.OnProductList(); return true;
    case VK_F8: cashier.OnSaleList(); return true;
    case VK_F9: cashier.OnCheckout(); return true;
    case VK_F10: cashier.OnHoldBill(); return true;
    case VK_F11: cashier.OnResumeBill(); return true;
    case VK_F12: cashier.OnClearScreen(); return true;
    case VK_DELETE: cashier.DeleteSelectedLine(); return true;
    default: return false;
    }
}

} // namespace vel::pos
