// The window classes every program has without registering them.
#include "WindowImpl.h"

#include <mutex>

namespace vel::ui {

void EnsureBuiltinClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WindowClass plain;
        plain.name = L"VelWnd";
        plain.style = CS_DBLCLKS;
        plain.proc = ::DefWindowProc;
        RegisterBuiltinClass(std::move(plain));
        RegisterDialogClass();
        RegisterControlClasses();
    });
}

} // namespace vel::ui
