// The member card list and card operation records part of CustCardBench.
#pragma once

#include "AfxWin.h"

class CPluginMain;

// Builds 100,000 cards with 1,000,000 operations into the open shop, times
// the card list's keyword search and a month of operation records through
// their pages and prints the figures; false when a goal is missed.
bool RunCardRecordsBench(HWND hContent, CPluginMain& host);
