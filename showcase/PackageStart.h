#pragma once
// The start of the show and preview windows alike: the walk of the program's package, the
// settings it read made the process's own, and the boxes that end the program when the
// file holds no package or its effect list does not check.
#include <functional>

#include "package/SaverPackage.h"

namespace kv {

// Runs walk with actions (their StyleCheckFailed given here: the effect-data box, then the
// program ends) and makes state's settings the process's settings once the walk is over,
// also when it failed part-way. A file without a package shows the start-up box and ends
// the program. True when the window goes on with the show.
bool StartFromPackage(PackageActions actions, const PackageState& state,
                      const std::function<bool(const PackageActions&)>& walk);

}  // namespace kv
