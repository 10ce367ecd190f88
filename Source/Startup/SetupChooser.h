#pragma once
// The application chooser's rules, shared by both front ends: whether the start needs it (a plain
// install of a setup that carries several applications), the names it offers and the choice that
// makes an entry the current setup. Main thread only (it reads and changes the start-up context).
#include <string>
#include <vector>

namespace OrvoStore {

// More than one setup entry, and none of uninstall, offline package, updater, modify (or
// repair) and silent mode holds.
bool IsChooserNeeded();
// The display name of every setup entry, in list order.
std::vector<std::string> ChooserAppNames();
// Makes the entry the current setup descriptor (master and its dependencies); false when the
// index is not an entry.
bool ChooseSetup(int AIndex);

} // namespace OrvoStore
