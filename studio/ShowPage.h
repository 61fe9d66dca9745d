#pragma once
// The "Show" page: what kind of show, how long each picture stays, what ends the show,
// the screen size it is made for, and the player movie of a Flash show.
#include <functional>
#include <optional>

#include "studio/Page.h"

namespace kv::studio {

class ShowPage : public StudioPage {
public:
    ShowPage(TPageControl* tabs, const PageLook& look) : StudioPage(tabs, "Show", look) {}

    void Load(const authoring::Project& project) override;
    void Store(authoring::Project& project) const override;
    void SetBusy(bool busy) override;

    authoring::ShowKind Kind() const;
    // The design size as typed or chosen; nothing while the text is not a size.
    std::optional<authoring::DesignSize> Design() const;
    // The interval in seconds; nothing while the text is not one.
    std::optional<int> Interval() const;

    std::function<void()> OnKindChanged;
    // The design size's text may have changed (a choice made, or the box left).
    std::function<void()> OnDesignChanged;

protected:
    void CreateControls() override;
    void Arrange(int width, int height) override;
    bool Command(int id, int code, HWND from) override;

private:
    void UpdatePlayerMovie();
    HWND pictures_ = nullptr, flash_ = nullptr, intervalLabel_ = nullptr, interval_ = nullptr, spin_ = nullptr;
    HWND quitLabel_ = nullptr, quit_ = nullptr, designLabel_ = nullptr, design_ = nullptr, keepFiles_ = nullptr;
    HWND movieLabel_ = nullptr, movie_ = nullptr, browseMovie_ = nullptr, clearMovie_ = nullptr;
    std::optional<std::filesystem::path> playerMovie_;
};

}  // namespace kv::studio
