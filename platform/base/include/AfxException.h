// The class library's exception base. Its exceptions are thrown as pointers
// to heap objects (throw new ...), and the catcher calls Delete().
#pragma once

#include "WinTypes.h"

typedef UINT* PUINT;

class CException {
public:
    virtual ~CException() = default;
    void Delete() { delete this; }
    // Copies the message into the buffer (cut to nMaxError - 1 characters);
    // FALSE when there is none.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;

protected:
    CException() = default;
};
