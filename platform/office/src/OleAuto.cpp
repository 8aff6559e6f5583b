/*
 * Gives wrapper code reference-counted access to in-process office objects, in the manner of OLE
 * automation. COleDispatchDriver turns a program identifier into a new application object and
 * releases it when done, while COleVariant carries numbers, text or object references. Copying a
 * holder adds a reference; attaching or wrapping a pointer takes over the caller's. Which programs
 * count as installed is kept in one process-wide table behind a mutex, and atomic counters track
 * live applications and quit calls.
 */
#include "OleAuto.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <mutex>

#include "OfficeObjects.h"

unsigned long IDispatch::Release()
{
    // The count is kept in a local because m_refs is gone once the object deletes itself.
    unsigned long left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

// Types other than VT_ERROR and VT_BOOL become VT_I4. With VT_BOOL, a value of 5 is stored as
// VARIANT_TRUE.
COleVariant::COleVariant(long v, VARTYPE type) : vt(type)
{
    if (type == VT_ERROR)
        scode = v;
    else if (type == VT_BOOL)
        boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    else {
        vt = VT_I4;
        lVal = v;
    }
}

COleVariant::COleVariant(const COleVariant& other) : vt(other.vt), dblVal(other.dblVal), bstrVal(other.bstrVal)
{
    // The union is copied through its widest member.
    pdispVal = other.pdispVal;
    if (pdispVal)
        pdispVal->AddRef();
}

COleVariant& COleVariant::operator=(const COleVariant& other)
{
    if (this != &other) {
        if (other.pdispVal)
            other.pdispVal->AddRef();
        Clear();
        vt = other.vt;
        dblVal = other.dblVal;
        bstrVal = other.bstrVal;
        pdispVal = other.pdispVal;
    }
    return *this;
}

COleVariant::~COleVariant() { Clear(); }

COleVariant COleVariant::Error(SCODE code) { return COleVariant(static_cast<long>(code), VT_ERROR); }

// Takes over the caller's reference without adding one; the last variant holding it releases it.
COleVariant COleVariant::Dispatch(LPDISPATCH disp)
{
    COleVariant v;
    v.vt = VT_DISPATCH;
    v.pdispVal = disp;
    return v;
}

void COleVariant::Clear()
{
    if (pdispVal)
        pdispVal->Release();
    pdispVal = nullptr;
    bstrVal.Empty();
    vt = VT_EMPTY;
    dblVal = 0;
}

BOOL COleDispatchException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0)
        return FALSE;
    // Cuts the text to the buffer: with nMaxError 4, "Hello" becomes "Hel" and the terminator,
    // which wcsncpy does not write when it cuts.
    std::wcsncpy(lpszError, m_strDescription.GetString(), nMaxError - 1);
    lpszError[nMaxError - 1] = 0;
    return TRUE;
}

COleDispatchDriver::COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease)
    : m_lpDispatch(lpDispatch), m_bAutoRelease(bAutoRelease)
{
}

COleDispatchDriver::COleDispatchDriver(const COleDispatchDriver& other) : m_lpDispatch(other.m_lpDispatch)
{
    if (m_lpDispatch)
        m_lpDispatch->AddRef();
}

COleDispatchDriver& COleDispatchDriver::operator=(const COleDispatchDriver& other)
{
    if (this != &other) {
        // The reference is added first because the other driver may only borrow the object this
        // one owns; releasing first could then destroy it.
        if (other.m_lpDispatch)
            other.m_lpDispatch->AddRef();
        ReleaseDispatch();
        m_lpDispatch = other.m_lpDispatch;
        m_bAutoRelease = TRUE;
    }
    return *this;
}

COleDispatchDriver::~COleDispatchDriver() { ReleaseDispatch(); }

void COleDispatchDriver::AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease)
{
    ReleaseDispatch();
    m_lpDispatch = lpDispatch;
    m_bAutoRelease = bAutoRelease;
}

LPDISPATCH COleDispatchDriver::DetachDispatch()
{
    LPDISPATCH d = m_lpDispatch;
    m_lpDispatch = nullptr;
    return d;
}

void COleDispatchDriver::ReleaseDispatch()
{
    if (m_lpDispatch && m_bAutoRelease)
        m_lpDispatch->Release();
    m_lpDispatch = nullptr;
}

namespace vel::office {
namespace {

std::mutex g_lock;
// Holds just the families set explicitly. Callers must hold g_lock for as long as they use the map
// or an iterator into it.
std::map<std::wstring, bool>& Installed()
{
    static std::map<std::wstring, bool> installed;
    return installed;
}
std::atomic<int> g_live{0};
std::atomic<int> g_quits{0};

std::wstring Lower(LPCTSTR text)
{
    std::wstring s = text ? text : L"";
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return s;
}

// The family a programmatic identifier starts, or empty for an unknown one.
std::wstring FamilyOf(LPCTSTR progId)
{
    std::wstring id = Lower(progId);
    if (id == L"excel.application")
        return L"excel";
    if (id == L"et.application" || id == L"ket.application")
        return L"et";
    return L"";
}

} // namespace

void SetProgramInstalled(LPCTSTR family, bool installed)
{
    std::lock_guard<std::mutex> lock(g_lock);
    Installed()[Lower(family)] = installed;
}

bool IsProgramInstalled(LPCTSTR family)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Installed().find(Lower(family));
    // A family never set counts as installed.
    return it == Installed().end() || it->second;
}

void ResetPrograms()
{
    std::lock_guard<std::mutex> lock(g_lock);
    Installed().clear();
    // g_live is left alone, since applications still alive will count themselves down later.
    g_quits = 0;
}

int LiveApplications() { return g_live; }
int QuitCalls() { return g_quits; }

ApplicationObject::ApplicationObject(bool wps) : wps(wps) { ++g_live; }
ApplicationObject::~ApplicationObject()
{
    if (books)
        books->Release();
    --g_live;
}
void ApplicationObject::CountQuit() { ++g_quits; }

} // namespace vel::office

BOOL COleDispatchDriver::CreateDispatch(LPCTSTR lpszProgID, COleException* /*pError*/)
{
    // The old object goes first, so the driver is empty when the call returns FALSE.
    ReleaseDispatch();
    std::wstring family = vel::office::FamilyOf(lpszProgID);
    if (family.empty() || !vel::office::IsProgramInstalled(family.c_str()))
        return FALSE;
    m_lpDispatch = new vel::office::ApplicationObject(family == L"et");
    m_bAutoRelease = TRUE;
    return TRUE;
}
