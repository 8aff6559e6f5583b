// A loadable module's start and stop, run once for each LoadLibrary that
// maps it in and each FreeLibrary that lets it go, as a Windows library's
// entry point is. The loader may keep a module mapped after its last
// FreeLibrary (one whose thread-local objects still wait for their thread's
// end is never unmapped): its static objects then neither end there nor
// begin again at the next LoadLibrary, so the start and stop are exported
// for LoadLibrary and FreeLibrary to run, and run by the module's static
// life otherwise. A module states them once, at namespace scope:
//
//   VEL_MODULE_LIFE(CMyApp::Get().InitInstance(), CMyApp::Get().ExitInstance());
#pragma once

namespace vel {

// The names LoadLibrary and FreeLibrary look for.
inline constexpr const char* kModuleStartExport = "VelModuleStart";
inline constexpr const char* kModuleStopExport = "VelModuleStop";

// Runs start and stop alternately, each at most once in turn.
template <class Start, class Stop>
class ModuleLife {
public:
    ModuleLife(Start start, Stop stop) : m_start(start), m_stop(stop) { Begin(); }
    ~ModuleLife() { End(); }
    ModuleLife(const ModuleLife&) = delete;
    ModuleLife& operator=(const ModuleLife&) = delete;
    void Begin()
    {
        if (m_running) return;
        m_running = true;
        m_start();
    }
    void End()
    {
        if (!m_running) return;
        m_running = false;
        m_stop();
    }

private:
    Start m_start;
    Stop m_stop;
    bool m_running = false;
};

} // namespace vel

#define VEL_MODULE_LIFE(startStatement, stopStatement)                                                                \
    namespace {                                                                                                       \
    auto& VelThisModuleLife()                                                                                         \
    {                                                                                                                 \
        static vel::ModuleLife life([] { startStatement; }, [] { stopStatement; });                                   \
        return life;                                                                                                  \
    }                                                                                                                 \
    [[maybe_unused]] const bool g_velModuleStarted = (VelThisModuleLife(), true);                                     \
    }                                                                                                                 \
    extern "C" __attribute__((visibility("default"))) void VelModuleStart() { VelThisModuleLife().Begin(); }          \
    extern "C" __attribute__((visibility("default"))) void VelModuleStop() { VelThisModuleLife().End(); }
