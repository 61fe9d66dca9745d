// The dialog's skin file. A skin that parses is written out and read back: it must come
// back the same, pictures included.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/Error.h"
#include "formats/SkinFile.h"
#include "tests/fuzz/FuzzSupport.h"

using kv::fuzz::Check;

namespace {

bool SamePicture(const kv::Bitmap& a, const kv::Bitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.Stride()) != 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kv::SkinFile skin;
    try {
        skin = kv::ParseSkin(text);
    } catch (const kv::Error&) {
        return 0;
    }
    for (const auto& [name, image] : skin.Images) {
        Check(image.Parts >= 1 && image.PartWidth() >= 1, "a picture with no parts: " + name);
        Check(image.Picture.Width() <= kv::kMaxSkinImageSide && image.Picture.Height() <= kv::kMaxSkinImageSide,
              "an oversized picture: " + name);
        for (int i = -1; i <= image.Parts; ++i) {
            const kv::Bitmap part = image.Part(i);
            Check(part.Width() == image.PartWidth() && part.Height() == image.Picture.Height(), "a part's size");
        }
    }
    const std::string written = kv::FormatSkin(skin);
    kv::SkinFile again;
    try {
        again = kv::ParseSkin(written);
    } catch (const kv::Error& e) {
        kv::fuzz::Fail(std::string("a written skin does not read back: ") + e.what());
    }
    Check(again.Name == skin.Name && again.Colors == skin.Colors && again.Fonts == skin.Fonts,
          "names, colours or fonts changed on the way back");
    Check(again.Images.size() == skin.Images.size(), "pictures lost on the way back");
    for (const auto& [name, image] : skin.Images) {
        const kv::SkinImage* back = again.Image(name);
        Check(back && back->Parts == image.Parts && back->Left == image.Left && back->Top == image.Top &&
                  back->Right == image.Right && back->Bottom == image.Bottom && SamePicture(back->Picture, image.Picture),
              "a picture changed on the way back: " + name);
    }
    return 0;
}
