// The class library's collections the system's code uses.
#pragma once

#include "AfxString.h"

#include <algorithm>
#include <vector>

// A growable array with the class library's operations; out-of-range reads
// give a default value instead of undefined behaviour.
template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CArray {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_items.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // A negative size counts as 0, new elements get their default value, and the growth step is
    // accepted but has no effect.
    void SetSize(INT_PTR nNewSize, INT_PTR /*nGrowBy*/ = -1) { m_items.resize(nNewSize > 0 ? nNewSize : 0); }
    void RemoveAll() { m_items.clear(); }
    INT_PTR Add(ARG_TYPE v) { m_items.push_back(v); return GetSize() - 1; }
    INT_PTR Append(const CArray& src) { INT_PTR at = GetSize(); m_items.insert(m_items.end(), src.m_items.begin(), src.m_items.end()); return at; }
    void Copy(const CArray& src) { if (this != &src) m_items = src.m_items; }
    const TYPE& GetAt(INT_PTR i) const { return InRange(i) ? m_items[i] : Dummy(); }
    // A write through an out-of-range index lands in the spare element and is lost; the array
    // neither grows nor reports it.
    TYPE& GetAt(INT_PTR i) { return InRange(i) ? m_items[i] : Dummy(); }
    TYPE& ElementAt(INT_PTR i) { return GetAt(i); }
    void SetAt(INT_PTR i, ARG_TYPE v) { if (InRange(i)) m_items[i] = v; }
    // Grows the array to reach the index, filling the gap with default values, where SetAt ignores
    // an index past the end.
    void SetAtGrow(INT_PTR i, ARG_TYPE v) { if (i < 0) return; if (i >= GetSize()) m_items.resize(i + 1); m_items[i] = v; }
    void InsertAt(INT_PTR i, ARG_TYPE v, INT_PTR nCount = 1)
    {
        if (i < 0) i = 0;
        if (i > GetSize()) m_items.resize(i);
        // An index past the end has been padded up to by now: with 2 elements, InsertAt(5, v)
        // resizes to 5 and puts v at index 5, for a size of 6.
        m_items.insert(m_items.begin() + i, nCount > 0 ? nCount : 0, v);
    }
    void RemoveAt(INT_PTR i, INT_PTR nCount = 1)
    {
        if (!InRange(i) || nCount <= 0) return;
        // Cuts the count at the end of the array: with 5 elements, RemoveAt(3, 10) removes indexes
        // 3 and 4.
        INT_PTR last = std::min<INT_PTR>(GetSize(), i + nCount);
        m_items.erase(m_items.begin() + i, m_items.begin() + last);
    }
    const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return GetAt(i); }
    TYPE* GetData() { return m_items.data(); }
    const TYPE* GetData() const { return m_items.data(); }

    typename std::vector<TYPE>::iterator begin() { return m_items.begin(); }
    typename std::vector<TYPE>::iterator end() { return m_items.end(); }
    typename std::vector<TYPE>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<TYPE>::const_iterator end() const { return m_items.end(); }

private:
    bool InRange(INT_PTR i) const { return i >= 0 && i < GetSize(); }
    // One spare element per thread, reset on each call so that a value written to it does not show
    // up in a later out-of-range read.
    static TYPE& Dummy() { static thread_local TYPE d{}; d = TYPE{}; return d; }
    std::vector<TYPE> m_items;
};

// Elements are handed over as pointers to text, so both Add overloads end in a new string built
// from a zero-terminated text.
class CStringArray : public CArray<CString, LPCTSTR> {
public:
    INT_PTR Add(const CString& s) { return CArray<CString, LPCTSTR>::Add(s.GetString()); }
    INT_PTR Add(LPCTSTR s) { return CArray<CString, LPCTSTR>::Add(s); }
};

typedef CArray<UINT, UINT> CUIntArray;
typedef CArray<DWORD, DWORD> CDWordArray;
typedef CArray<WORD, WORD> CWordArray;
typedef CArray<BYTE, BYTE> CByteArray;
typedef CArray<void*, void*> CPtrArray;
