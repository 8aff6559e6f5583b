// Connects the windows of the plug-in's areas that open one another through
// hooks (the cards' pages and dialogs, the sale windows' dialogs), so that
// each area builds and is tested alone and the plug-in runs them together.
#pragma once

namespace vel::customer {

void InstallCustomerSeams();

} // namespace vel::customer
