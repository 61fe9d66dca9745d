#pragma once
// The "Frame" page: the picture frame painted around the show, from one square tile.
#include <filesystem>
#include <optional>

#include "studio/Page.h"

namespace kv::studio {

class FramePage : public StudioPage {
public:
    FramePage(TPageControl* tabs, const PageLook& look) : StudioPage(tabs, "Frame", look) {}

    void Load(const authoring::Project& project) override;
    void Store(authoring::Project& project) const override;
    void SetBusy(bool busy) override;

protected:
    void CreateControls() override;
    void Arrange(int width, int height) override;
    bool Command(int id, int code, HWND from) override;

private:
    void Update();
    HWND use_ = nullptr, tile_ = nullptr, choose_ = nullptr;
    std::optional<std::filesystem::path> tileFile_;
};

}  // namespace kv::studio
