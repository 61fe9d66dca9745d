#pragma once
// The "Transitions" page: which of the transition styles the show draws from.
#include "studio/Page.h"

namespace kv::studio {

class StylesPage : public StudioPage {
public:
    StylesPage(TPageControl* tabs, const PageLook& look) : StudioPage(tabs, "Transitions", look) {}

    void Load(const authoring::Project& project) override;
    void Store(authoring::Project& project) const override;
    void SetBusy(bool busy) override;

    // The styles the preview may draw from: those chosen (0 alone is a plain cut).
    std::vector<int> PreviewStyles() const;

    // The user picked one style to watch (its number).
    std::function<void(int style)> OnStylePicked;

protected:
    void CreateControls() override;
    void Arrange(int width, int height) override;

private:
    HWND all_ = nullptr, none_ = nullptr;
};

}  // namespace kv::studio
