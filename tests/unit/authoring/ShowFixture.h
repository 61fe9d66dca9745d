#pragma once
// The inputs of a small show in a fresh folder: a stand-in screensaver program, a
// stand-in installer program (PE headers whose one section ends at 0x400), tiny
// pictures of several kinds and sizes, a music file and a square frame tile.
#include <filesystem>
#include <string>
#include <vector>

#include "RasterFixtures.h"
#include "TempDir.h"
#include "authoring/Project.h"
#include "common/Files.h"
#include "graphics/Bmp.h"
#include "graphics/Jpeg.h"
#include "graphics/Png.h"

namespace kv::test {

class ShowFixture {
public:
    ShowFixture() {
        in_ = dir_.path() / "in";
        out_ = dir_.path() / "out";
        std::filesystem::create_directories(in_);
        std::filesystem::create_directories(out_);
        const std::string program = "MZ stand-in screensaver";
        WriteFileBytes(Program(), Bytes(program.begin(), program.end()));
        Bytes deployer(1100, 0);
        deployer[0] = 'M', deployer[1] = 'Z', deployer[0x3C] = 0x40, deployer[0x40] = 'P', deployer[0x41] = 'E';
        deployer[0x46] = 1, deployer[0x69] = 2, deployer[0x6D] = 2;  // raw size 0x200 at 0x200
        WriteFileBytes(Deployer(), deployer);
        // One that fits the design size as it is, one to be fitted, one PNG.
        WriteFileBytes(in_ / "a.jpg", EncodeJpeg(Numbered(64, 48, 0x11), 90));
        WriteFileBytes(in_ / "b.jpg", EncodeJpeg(Numbered(300, 100, 0x22), 90));
        WriteFileBytes(in_ / "c.png", EncodePng(Numbered(40, 60, 0x33)));
        WriteFileBytes(in_ / "song.mp3", Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0});
        WriteFileBytes(in_ / "tile.bmp", WriteBmp(Numbered(16, 16, 0x44), 24));
    }

    std::filesystem::path Program() const { return in_ / "showcase.scr"; }
    std::filesystem::path Deployer() const { return in_ / "deployer.exe"; }
    std::filesystem::path In(const std::string& name) const { return in_ / name; }
    std::filesystem::path Out(const std::string& name) const { return out_ / name; }
    const std::filesystem::path& OutFolder() const { return out_; }

    // Everything a picture show can hold, at a design size the second picture exceeds.
    authoring::Project PictureShow() const {
        authoring::Project p;
        p.Pictures = {In("a.jpg"), In("b.jpg"), In("c.png")};
        p.Music = {In("song.mp3")};
        p.FrameTile = In("tile.bmp");
        p.UseFrame = true;
        p.IntervalSeconds = 5;
        p.Quit = authoring::QuitMode::Key;
        p.Design = {false, 160, 120};
        p.Effects = {false, {1, 2, 30}};
        return p;
    }

    // The names in a folder.
    static std::vector<std::string> Listing(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
        return names;
    }

private:
    TempDir dir_;
    std::filesystem::path in_, out_;
};

}  // namespace kv::test
