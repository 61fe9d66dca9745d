#pragma once
// The "Music" page: the tracks played under the show, in order, each with its length;
// add, remove, move, and listen to one track at a time.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/MediaPlayer.h"
#include "studio/Page.h"

namespace kv::studio {

class MusicPage : public StudioPage {
public:
    MusicPage(TPageControl* tabs, const PageLook& look);
    ~MusicPage() override;

    void Load(const authoring::Project& project) override;
    void Store(authoring::Project& project) const override;
    void SetBusy(bool busy) override;
    void StopPlaying() override;

protected:
    void CreateControls() override;
    void Arrange(int width, int height) override;
    bool Command(int id, int code, HWND from) override;
    bool Notify(NMHDR* header, LRESULT& result) override;
    bool PageMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    struct Track {
        std::filesystem::path File;
        // Milliseconds; kUnknown until measured, kUnreadable when the media player
        // cannot open the file.
        long long Length;
    };
    static constexpr long long kUnknown = -1, kUnreadable = -2;

    int Selected() const;
    void Refill(int select);
    void UpdateButtons();
    void Say(const std::wstring& text);
    void SayCount();  // "3 tracks."
    void AddTracks();
    void RemoveTrack();
    void MoveTrack(int by);
    void MakePlayer();
    void PlayOrStop();
    void PlayEnded();
    // The tracks' lengths are read on a thread of their own (opening a file in the media
    // player may take a while), one file at a time, each posted back to the page.
    void StartMeasuring();
    void StopMeasuring();
    void Measured(const std::filesystem::path& file, long long length);

    HWND list_ = nullptr, add_ = nullptr, remove_ = nullptr, up_ = nullptr, down_ = nullptr, play_ = nullptr,
         note_ = nullptr;
    std::vector<Track> tracks_;
    std::unique_ptr<TMediaPlayer> player_;
    std::filesystem::path playing_;  // the track the player has open; empty when none
    bool busy_ = false;
    std::thread measurer_;
    std::atomic<bool> stopMeasuring_{false};
};

}  // namespace kv::studio
