#pragma once
// Checks of the descriptor values that the program turns into folder names, file names,
// registry keys and repository revisions. A descriptor is outside input: a value that would
// lead a path out of its folder, or install a revision other than the one it seems to name,
// ends the reading with an error that names the field, before anything is written.
// Pure functions of the records; any thread.
#include "Descriptor/AppSetupList.h"

namespace OrvoStore {

// The fields that become names: the program, folder, executable and package names and the
// parts of the family key. Raises EAcException naming the first field that fails, its value and
// the reason. Also used for installation records read back from disk.
void CheckDatiAppNames(const TDatiApp& ADatiApp);

// CheckDatiAppNames, `Id_Licenza` a GUID (it names the start marker) and `SvnRev` a revision
// number from 1 to 2147483647.
void CheckDatiAppValues(const TDatiApp& ADatiApp);

// Every application of every setup (CheckDatiAppValues), and no two applications of one setup
// (master and dependencies) with the same install folder: one would overwrite and later remove
// the other's files.
void CheckAppSetupListValues(const TAppSetupList& AList);

} // namespace OrvoStore
