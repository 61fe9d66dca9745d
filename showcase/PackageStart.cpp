#include "showcase/PackageStart.h"

#include "framework/Application.h"
#include "framework/Dialogs.h"
#include "package/ShowSettings.h"
#include "showcase/core/StartTexts.h"

namespace kv {

bool StartFromPackage(PackageActions actions, const PackageState& state,
                      const std::function<bool(const PackageActions&)>& walk) {
    bool stylesFailed = false;
    actions.StyleCheckFailed = [&stylesFailed] {
        stylesFailed = true;
        ShowMessageBox(kNoStylesText);
        Application().Terminate();
    };
    bool found = false;
    {
        struct EndWalk {
            const PackageState& state;
            ~EndWalk() { ProcessSettings() = state.Settings; }
        } end{state};
        found = walk(actions);
    }
    if (!found) {
        ShowMessageBox(kNoPackageText);
        Application().Terminate();
        return false;
    }
    return !stylesFailed;
}

}  // namespace kv
