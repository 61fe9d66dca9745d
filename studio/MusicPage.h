#pragma once
// The "Music" page: the tracks played under the show, in order.
#include <filesystem>
#include <vector>

#include "studio/Page.h"

namespace kv::studio {

class MusicPage : public StudioPage {
public:
    MusicPage(TPageControl* tabs, const PageLook& look) : StudioPage(tabs, "Music", look) {}

    void Load(const authoring::Project& project) override;
    void Store(authoring::Project& project) const override;
    void SetBusy(bool busy) override;

protected:
    void CreateControls() override;
    void Arrange(int width, int height) override;
    bool Command(int id, int code, HWND from) override;

private:
    void Refill(int select);
    HWND list_ = nullptr, add_ = nullptr, remove_ = nullptr;
    std::vector<std::filesystem::path> tracks_;
};

}  // namespace kv::studio
