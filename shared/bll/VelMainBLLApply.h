// Applying one received data-change packet: what the frame hands each kind
// of packet, and the table of kinds. A kind reads the packet into plain
// values first (its parser, which may refuse), and the step it returns then
// writes them inside the packet's one transaction.
#pragma once

#include "PacketFields.h"

#include "afx.h"

#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

namespace vel::apply {

using vel::packet::Fields;
using vel::packet::Refusal;

struct Envelope {
    CString dataType, aud, clientNo, dataKey;
    Json::Value root; // the whole packet
    Json::Value data; // its Data member
    bool own = false;  // written by this installation
    bool host = true;  // this machine is the shop's host
    // Only the host passes a change on, once, under the received key; a
    // change of its own is never passed on again.
    bool Relays() const { return host && !own; }
};

// Writes the parsed values; 0 fails the packet (its transaction is rolled
// back). Database errors may be raised.
using Step = std::function<int()>;
// Reads the packet; raises Refusal when it must not be applied.
using Parser = Step (*)(const Envelope&);

struct ReadPacket;

// The frame of every packet: `bytes` applied, or `read` (its tree and
// digest) when the packet was read ahead of its turn. The tree moves out.
int ApplyPacketUtf8(const std::string& bytes, ReadPacket* read, const CString& fileName, bool& databaseFailed);

struct Handler {
    const wchar_t* dataType;
    Parser parse;
    // The parser reads nothing but the envelope (no database, no settings):
    // it may run on the thread that reads packets ahead of their turn.
    bool readAhead = false;
};

struct HandlerTable {
    std::vector<Handler> update;  // insert-or-update packets ("PROD" deletions too)
    std::vector<Handler> deletes; // AUD "D"
};

// One family of kinds per source file adds its rows.
void AddBillHandlers(HandlerTable& t);
void AddPartnerHandlers(HandlerTable& t);
void AddProductHandlers(HandlerTable& t);
void AddOrderHandlers(HandlerTable& t);
void AddReceiptHandlers(HandlerTable& t);
void AddDeleteHandlers(HandlerTable& t);
void AddSettingHandlers(HandlerTable& t);
void AddEmployeeHandlers(HandlerTable& t);
void AddMiscHandlers(HandlerTable& t);
void AddVipCardHandlers(HandlerTable& t);
void AddServiceHandlers(HandlerTable& t);

// The number a received bill is saved under here: the number of its local
// copy when there is one, else the received number, unless that is a
// client machine's provisional "L..." number, which gets a new one of this
// machine. The client series moves past the sender's number.
CString NumberForReceived(int codeType, const CString& localNumber, const CString& received,
                          const CString& clientBillCode, const CString& date);
// The client series of this machine moves past a received client number.
void MoveClientSeriesPast(int codeType, const CString& clientBillCode, const CString& date);
// The partner (customer or supplier) a received bill names, created with
// its finance data when it is missing; false when that failed.
bool EnsurePartner(bool customer, const CString& name);
// A member that the save reads as a number: refused unless finite.
inline void CheckNumber(const CString& text, const char* name) { vel::packet::ToNumber(text, name); }

// A sender's employee that was set aside here as another person.
bool IsEmployeeSetAside(const CString& dataKey, int id);

const HandlerTable& Handlers();

// Level 1, flushed.
void Log(const CString& text);

} // namespace vel::apply
