#include "showcase/SlideStage.h"

#include "common/Error.h"
#include "framework/Shell.h"

namespace kv {

bool SlideStage::ShowPicture(int32_t item, int style) {
    const std::wstring file = tempFolder_ + L"kvpic" + std::to_wstring(item) + L".jpg";
    if (!FileExists(file)) return false;
    TTransitionPlayer& player = player_.Player();
    player.Stop();
    player.SetStyle(style);
    try {
        player.LoadPicture(Narrow(file));
    } catch (const Error&) {
        // A picture that cannot be read (damaged, or larger than any picture we decode)
        // is passed over as a missing one is: one bad file must not raise a box at every
        // change of picture.
        return false;
    }
    player.Execute();
    return true;
}

bool SlideStage::PlayMovie(int32_t item) {
    const std::wstring file = tempFolder_ + L"kvclip" + std::to_wstring(item) + L".swf";
    if (!FileExists(file)) return false;
    flash_->SetMovie(file);
    flash_->Play();
    return true;
}

}  // namespace kv
