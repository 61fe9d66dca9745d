#pragma once
// The "Frame" page: the picture frame painted around the show, from one square tile, with
// a sample of the screen as the show will paint it.
#include <filesystem>
#include <optional>
#include <string>

#include "graphics/Bitmap.h"
#include "studio/Page.h"

namespace kv::studio {

class FramePage : public StudioPage {
public:
    FramePage(TPageControl* tabs, const PageLook& look) : StudioPage(tabs, "Frame", look) {}

    void Load(const authoring::Project& project) override;
    void Store(authoring::Project& project) const override;
    void SetBusy(bool busy) override;
    // The show's design size, which the sample places on the screen (Load takes the
    // project's; call this when the user changes it).
    void SetDesign(const authoring::DesignSize& design);

protected:
    void CreateControls() override;
    void Arrange(int width, int height) override;
    bool Command(int id, int code, HWND from) override;
    bool PageMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // Reads and checks a tile as the build will; the tile, or the reason in note.
    static std::optional<Bitmap> ReadTile(const std::filesystem::path& file, std::wstring& note);
    void ChooseTile();
    void ClearTile();
    void UpdateControls();
    // Paints the screen as the show will: the frame (when used) around a grey show area.
    void RenderSample();
    void DrawSample(const DRAWITEMSTRUCT& item) const;

    HWND use_ = nullptr, tileLabel_ = nullptr, tile_ = nullptr, choose_ = nullptr, clear_ = nullptr,
         note_ = nullptr, sample_ = nullptr;
    std::optional<std::filesystem::path> tileFile_;
    Bitmap tileImage_;  // the tile as read; empty when there is none or it cannot be read
    std::wstring tileProblem_;  // why the project's tile cannot be read, when it cannot
    Bitmap screen_;     // the sample at the screen's full size
    authoring::DesignSize design_;
    bool busy_ = false;
};

}  // namespace kv::studio
