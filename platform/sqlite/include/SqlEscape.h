// The one way outside text (typed by a person, read from a file, sent by a
// peer) goes into SQL text built with CString::Format. The format keeps the
// quotes; the helper fills them:
//
//     sql.Format(L"SELECT * FROM T_Customer WHERE CustName='%s'", SqlEscape(name));
//
// Every single quote is doubled, so the text stays one string literal
// whatever it holds. Nothing else is special inside an SQLite literal.
// Where a statement can be prepared, a bound parameter is better still.
#pragma once

#include "afx.h"

CString SqlEscape(LPCTSTR text);
// A CString may carry NUL characters; the engine would end the SQL text at
// the first one, so they are left out.
CString SqlEscape(const CString& text);
