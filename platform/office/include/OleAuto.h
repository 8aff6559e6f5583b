// Automation basics as the generated spreadsheet wrappers use them: variants,
// dispatch objects with reference counts, the dispatch driver and its
// exception. The "programs" behind them live in this library and work on real
// .xlsx and .xls files.
#pragma once

#include "afx.h"

#include <atomic>

typedef unsigned short VARTYPE;
typedef long SCODE;
typedef short VARIANT_BOOL;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
};

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)
#define DISP_E_PARAMNOTFOUND ((SCODE)0x80020004L)
#define DISP_E_TYPEMISMATCH ((SCODE)0x80020005L)
#define DISP_E_BADINDEX ((SCODE)0x8002000BL)
#define DISP_E_EXCEPTION ((SCODE)0x80020009L)

// An automation object. Reference counted as COM objects are: the creator
// holds one reference, every wrapper that attaches takes one more.
class IDispatch {
public:
    unsigned long AddRef() { return ++m_refs; }
    unsigned long Release();

protected:
    IDispatch() = default;
    virtual ~IDispatch() = default;

private:
    std::atomic<unsigned long> m_refs{1};
};
typedef IDispatch* LPDISPATCH;

// A variant with the members the wrappers read. The text member owns its
// text; a dispatch member holds a reference.
class COleVariant {
public:
    COleVariant() = default;
    COleVariant(const COleVariant& other);
    COleVariant& operator=(const COleVariant& other);
    ~COleVariant();
    COleVariant(LPCTSTR text) : vt(VT_BSTR), bstrVal(text ? text : L"") {}
    COleVariant(const CString& text) : vt(VT_BSTR), bstrVal(text) {}
    COleVariant(long v, VARTYPE type = VT_I4);
    COleVariant(int v) : vt(VT_I4), lVal(v) {}
    COleVariant(short v) : vt(VT_I2), iVal(v) {}
    COleVariant(double v) : vt(VT_R8), dblVal(v) {}
    // A variant of type error (an omitted optional argument).
    static COleVariant Error(SCODE code);
    // Takes over one reference of the object.
    static COleVariant Dispatch(LPDISPATCH disp);

    void Clear();
    bool IsOmitted() const { return vt == VT_ERROR && scode == DISP_E_PARAMNOTFOUND; }

    VARTYPE vt = VT_EMPTY;
    union {
        long lVal;
        short iVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        double date;
    };
    CString bstrVal;
    LPDISPATCH pdispVal = nullptr;
};
typedef COleVariant VARIANT;
typedef COleVariant _variant_t;

// The error an automation call raises (thrown as a pointer, as the class
// library does).
class COleDispatchException : public CException {
public:
    COleDispatchException(LPCTSTR description, SCODE sc = DISP_E_EXCEPTION)
        : m_strDescription(description), m_scError(sc) {}
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

    CString m_strDescription;
    SCODE m_scError;
};

class COleException;

// The class library's dispatch driver: a wrapper over one dispatch object.
class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    explicit COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
    COleDispatchDriver(const COleDispatchDriver& other);
    COleDispatchDriver& operator=(const COleDispatchDriver& other);
    ~COleDispatchDriver();

    // Starts the program named by the programmatic identifier; FALSE when it
    // is not installed.
    BOOL CreateDispatch(LPCTSTR lpszProgID, COleException* pError = nullptr);
    void AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
    LPDISPATCH DetachDispatch();
    void ReleaseDispatch();

    LPDISPATCH m_lpDispatch = nullptr;
    BOOL m_bAutoRelease = TRUE;
};

namespace vel::office {

// Test switch: makes a spreadsheet program "installed" or not. The family is
// "Excel" (Excel.Application) or "ET" (ET.Application, KET.Application).
void SetProgramInstalled(LPCTSTR family, bool installed);
bool IsProgramInstalled(LPCTSTR family);
// Every program installed again.
void ResetPrograms();
// How many application objects were created and are still alive; tests use
// it to see that an export released and quit what it started.
int LiveApplications();
int QuitCalls();

} // namespace vel::office
