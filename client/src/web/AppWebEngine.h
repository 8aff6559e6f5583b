// The browser engine behind the app market's web pages.
#pragma once

namespace vel::appmarket {

// Makes the app detail's web page a browser view (before the application
// object is made: the engine shares its drawing contexts).
void InstallWebEngineView();

} // namespace vel::appmarket
