/*
 * Converts text between CString and BSTR through the active code page.
 */
#include "platform/AfxString.h"

#include "platform/Bstr.h"

CString CString::FromBstr(BSTR s) { return CString(BstrToAnsi(s)); }

BSTR CString::AllocSysString() const { return AnsiToBstr(text_); }
