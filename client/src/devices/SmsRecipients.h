// Recipients of a text message as the shop types them ("138...；139.../12"):
// the mobile numbers kept, each in the "86" form the modem sends to.
#pragma once

#include "afx.h"

#include <vector>

namespace vel::client {

std::vector<CString> NormaliseRecipients(CString strNumbers);
// Messages of 65 characters a text costs on the SIM card.
int SmsPartCount(const CString& strText);

} // namespace vel::client
