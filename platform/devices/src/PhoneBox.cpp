/*
 * Forwards the flat QNV_ functions to one replaceable object. Each call looks that object up anew
 * through PhoneBoxLib(), so one set with SetPhoneBoxLib takes effect from the next call on. With
 * none set, a built-in object answers as if no device were there. Arguments and results pass
 * through unchanged.
 */
#include "PhoneBox.h"

#include <atomic>

namespace vel::devices {

namespace {

// No driver for a caller-ID box exists here: opening fails as a missing
// library did, and every other call finds no device.
class CNoPhoneBox final : public CPhoneBoxLib {
public:
    // The failure value differs by call and callers may test for it: OpenDevice, CloseDevice and
    // DevInfo give 0, the others -1.
    int32_t OpenDevice(int32_t, int32_t, int32_t) override { return 0; }
    int32_t CloseDevice(int32_t, int32_t) override { return 0; }
    int32_t SetParam(int32_t, int32_t, int32_t) override { return -1; }
    int32_t GetDevCtrl(int32_t, int32_t) override { return -1; }
    int32_t SetDevCtrl(int32_t, int32_t, int32_t) override { return -1; }
    int32_t PlayFile(int32_t, int32_t, int32_t, int32_t, const char*) override { return -1; }
    int32_t Link(int32_t, int32_t, int32_t, int32_t, int32_t) override { return -1; }
    int32_t Event(int32_t, int32_t, HWND, int32_t, int32_t, int32_t) override { return -1; }
    int32_t General(int32_t, int32_t, int32_t, const char*) override { return -1; }
    int32_t CallLog(int32_t, int32_t, char* buffer, int32_t size) override
    {
        // The text is made empty although the call fails, so a caller that reads the buffer
        // without testing the result finds no leftover bytes.
        if (buffer && size > 0) buffer[0] = 0;
        return -1;
    }
    int32_t DevInfo(int32_t, int32_t) override { return 0; }
    int32_t System(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return -1; }
};

CNoPhoneBox g_noBox;
// Null selects the built-in object. The pointer is not owned: nothing here deletes it, so the
// setter must keep the object alive while calls can still reach it.
std::atomic<CPhoneBoxLib*> g_lib{nullptr};

} // namespace

CPhoneBoxLib& PhoneBoxLib()
{
    // Loaded once, so the null test and the use see the same pointer even when another thread
    // swaps it in between.
    CPhoneBoxLib* lib = g_lib.load();
    return lib ? *lib : static_cast<CPhoneBoxLib&>(g_noBox);
}

void SetPhoneBoxLib(CPhoneBoxLib* pLib) { g_lib.store(pLib); }

} // namespace vel::devices

using vel::devices::PhoneBoxLib;

int32_t QNV_OpenDevice(int32_t type, int32_t value, int32_t reserved) { return PhoneBoxLib().OpenDevice(type, value, reserved); }
int32_t QNV_CloseDevice(int32_t type, int32_t value) { return PhoneBoxLib().CloseDevice(type, value); }
int32_t QNV_SetParam(int32_t channel, int32_t param, int32_t value) { return PhoneBoxLib().SetParam(channel, param, value); }
int32_t QNV_GetDevCtrl(int32_t channel, int32_t ctrl) { return PhoneBoxLib().GetDevCtrl(channel, ctrl); }
int32_t QNV_SetDevCtrl(int32_t channel, int32_t ctrl, int32_t value) { return PhoneBoxLib().SetDevCtrl(channel, ctrl, value); }
int32_t QNV_PlayFile(int32_t channel, int32_t op, int32_t handle, int32_t flags, const char* file)
{
    return PhoneBoxLib().PlayFile(channel, op, handle, flags, file);
}
int32_t QNV_Link(int32_t channel, int32_t link, int32_t code, int32_t value, int32_t reserved)
{
    return PhoneBoxLib().Link(channel, link, code, value, reserved);
}
int32_t QNV_Event(int32_t channel, int32_t code, HWND hWnd, int32_t a, int32_t b, int32_t c)
{
    return PhoneBoxLib().Event(channel, code, hWnd, a, b, c);
}
int32_t QNV_General(int32_t channel, int32_t code, int32_t value, const char* text)
{
    return PhoneBoxLib().General(channel, code, value, text);
}
int32_t QNV_CallLog(int32_t channel, int32_t item, char* buffer, int32_t size)
{
    return PhoneBoxLib().CallLog(channel, item, buffer, size);
}
int32_t QNV_DevInfo(int32_t channel, int32_t item) { return PhoneBoxLib().DevInfo(channel, item); }
int32_t QNV_System(int32_t code, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    return PhoneBoxLib().System(code, a, b, c, d, e);
}
