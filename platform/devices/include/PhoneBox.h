// The caller-ID phone box: the calls the program makes into the box's
// library, one operation per call, and the event record the library hands
// to a registered window with message 3024. No driver for such a box exists
// on this platform: the library in place reports that no box is usable.
// Tests put a stand-in box in its place.
#pragma once

#include "AfxWin.h"

#include <cstddef>
#include <cstdint>

// Device types and information items of the library.
#define ODT_LBRIDGE 0
#define QNV_DEVINFO_GETCHIPTYPE 1
#define QNV_DEVINFO_GETCHANNELTYPE 3
#define QNV_DEVINFO_GETMODULE 4
#define QNV_DEVINFO_GETSERIAL 6
#define QNV_DEVINFO_GETCHANNELS 7
#define QNV_DEVINFO_GETDEVICEID 8
#define QNV_DEVINFO_ISINTERNAL 11

// The message that carries an event to a registered window: wParam the
// event type, lParam the event record (valid during the call).
#define BRI_EVENT_MESSAGE 3024

// Registration codes of QNV_Event.
#define QNV_EVENT_REGWND 30
#define QNV_EVENT_UNREGWND 31

#pragma pack(push, 1)
struct BRI_EVENT {
    short reserved0;
    short uChannelID;   // 0-based
    int32_t lEventType;
    int32_t lEventHandle;
    int32_t lResult;
    int32_t reserved1;
    char szData[632];   // zero-terminated, ANSI code page
};
#pragma pack(pop)
static_assert(sizeof(BRI_EVENT) == 652, "the event record is 652 bytes");
static_assert(offsetof(BRI_EVENT, uChannelID) == 2 && offsetof(BRI_EVENT, lEventType) == 4 &&
                  offsetof(BRI_EVENT, lEventHandle) == 8 && offsetof(BRI_EVENT, lResult) == 12 &&
                  offsetof(BRI_EVENT, szData) == 20,
              "field offsets of the event record");

namespace vel::devices {

// The box library. Every value is 32 bits as the library's were; the
// comments name the call's ordinal in the vendor's library.
class CPhoneBoxLib {
public:
    virtual ~CPhoneBoxLib() = default;
    virtual int32_t OpenDevice(int32_t type, int32_t value, int32_t reserved) = 0;          // 18
    virtual int32_t CloseDevice(int32_t type, int32_t value) = 0;                            // 19
    virtual int32_t SetParam(int32_t channel, int32_t param, int32_t value) = 0;           // 20
    virtual int32_t GetDevCtrl(int32_t channel, int32_t ctrl) = 0;                           // 21
    virtual int32_t SetDevCtrl(int32_t channel, int32_t ctrl, int32_t value) = 0;          // 22
    virtual int32_t PlayFile(int32_t channel, int32_t op, int32_t handle, int32_t flags,
                              const char* file) = 0;                                             // 24
    virtual int32_t Link(int32_t channel, int32_t link, int32_t code, int32_t value,
                          int32_t reserved) = 0;                                                // 30
    virtual int32_t Event(int32_t channel, int32_t code, HWND hWnd, int32_t a, int32_t b,
                           int32_t c) = 0;                                                      // 34
    virtual int32_t General(int32_t channel, int32_t code, int32_t value, const char* text) = 0; // 35
    virtual int32_t CallLog(int32_t channel, int32_t item, char* buffer, int32_t size) = 0;     // 36
    virtual int32_t DevInfo(int32_t channel, int32_t item) = 0;                                   // 37
    virtual int32_t System(int32_t code, int32_t a, int32_t b, int32_t c, int32_t d,
                            int32_t e) = 0;                                                     // 38
};

// The library in use: the platform's own (no box) unless a stand-in was set.
CPhoneBoxLib& PhoneBoxLib();
// Puts a library in place (tests); null puts the platform's own back. The
// caller keeps ownership.
void SetPhoneBoxLib(CPhoneBoxLib* pLib);

} // namespace vel::devices

// The library's entry points as the program calls them.
int32_t QNV_OpenDevice(int32_t type, int32_t value, int32_t reserved);
int32_t QNV_CloseDevice(int32_t type, int32_t value);
int32_t QNV_SetParam(int32_t channel, int32_t param, int32_t value);
int32_t QNV_GetDevCtrl(int32_t channel, int32_t ctrl);
int32_t QNV_SetDevCtrl(int32_t channel, int32_t ctrl, int32_t value);
int32_t QNV_PlayFile(int32_t channel, int32_t op, int32_t handle, int32_t flags, const char* file);
int32_t QNV_Link(int32_t channel, int32_t link, int32_t code, int32_t value, int32_t reserved);
int32_t QNV_Event(int32_t channel, int32_t code, HWND hWnd, int32_t a, int32_t b, int32_t c);
int32_t QNV_General(int32_t channel, int32_t code, int32_t value, const char* text);
int32_t QNV_CallLog(int32_t channel, int32_t item, char* buffer, int32_t size);
int32_t QNV_DevInfo(int32_t channel, int32_t item);
int32_t QNV_System(int32_t code, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
