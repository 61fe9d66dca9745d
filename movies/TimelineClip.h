#pragma once
// The clip scripts see for a timeline (the main one or a sprite instance): its variables
// are the object's properties; its _x, _currentframe, children by name and timeline
// methods act on the player's display lists.
#include <memory>
#include <string>
#include <vector>

#include "movies/MoviePlayer.h"
#include "movies/script/Clip.h"

namespace kv::movies {

class TimelineClip : public script::ClipObject {
public:
    TimelineClip(script::Object* proto, MoviePlayer& player, std::weak_ptr<TimelineState> state)
        : ClipObject(proto), player_(player), state_(std::move(state)) {}

    bool GetSpecial(script::Vm& vm, std::string_view name, script::Value& out) override;
    bool SetSpecial(script::Vm& vm, std::string_view name, const script::Value& v) override;
    bool GetLate(script::Vm& vm, std::string_view name, script::Value& out) override;
    void OwnKeys(script::Vm& vm, std::vector<script::Str>& out) override;

    script::ClipObject* ParentClip() override;
    script::ClipObject* Child(script::Vm& vm, std::string_view name) override;
    script::ClipObject* RootClip() override;
    int Level() override;
    std::string TargetPath() override;
    std::string DotPath() override;
    bool Removed() override;
    std::string InstanceName() override;
    int Depth() override;

    script::Value GetProperty(script::Vm& vm, int index) override;
    void SetProperty(script::Vm& vm, int index, const script::Value& v) override;

    uint32_t CurrentFrame() override;
    uint32_t TotalFrames() override;
    void GotoFrame(uint32_t frame1, bool play) override;
    bool GotoLabel(const std::string& label, bool play, uint32_t bias = 0) override;
    void SetPlaying(bool play) override;
    bool Playing() override {
        auto s = State();
        return s && s->Playing;
    }
    void NextFrame() override;
    void PrevFrame() override;
    script::ClipObject* Duplicate(script::Vm& vm, const std::string& name, int depth) override;
    void RemoveClip(script::Vm& vm) override;
    script::ClipObject* NewChild(script::Vm& vm, const std::string& exportName, const std::string& name,
                                 int depth) override;
    script::ClipObject* AtDepth(int depth) override;
    int NextHighestDepth() override;
    void SwapDepths(script::Vm& vm, const script::Value& target) override;
    bool PlacementMatrix(double m[6], bool concatenated) override;
    void SetPlacementMatrix(const double m[6]) override;
    bool PlacementColors(double c[8], bool concatenated) override;
    void SetPlacementColors(const double c[8]) override;
    bool StageBox(double box[4]) override;

    // The timeline this clip stands for; null once it is gone.
    std::shared_ptr<TimelineState> Timeline() const { return state_.lock(); }

    // Adds the methods that answer from the display list (getBounds, hitTest,
    // localToGlobal ...) to the movie clip prototype.
    static void InstallDisplayMethods(script::Vm& vm);

    // The clip's place on the stage: its placement after its parents' and its level's
    // (twips). Without `withLevel`, in the space of its level's main timeline: hitTest
    // takes its point there.
    Matrix ToStage(bool withLevel = true);
    struct Affine {
        double A = 1, B = 0, C = 0, D = 1, Tx = 0, Ty = 0;
    };
    Affine ToStageExact(bool withLevel = true);  // the same in full precision
    // The bounds of what the clip shows, in the space `m` maps its own space to; false
    // when it shows nothing.
    bool Bounds(const Matrix& m, double box[4]);
    // Whether the point (twips, in its level's space) falls in the clip's bounds, or with
    // `shape` in one of its filled shapes.
    bool HitsPoint(double x, double y, bool shape);

    // setMask: `mask`'s content masks this clip; null: none does.
    void SetMask(TimelineClip* mask);

    // Called as the clip is taken off its parent's list: a reference to it from then on
    // stands for the clip placed at the same path later, while there is one.
    void MarkRemoved();

private:
    std::shared_ptr<TimelineState> State() const;
    // A text field on this clip's list by instance name.
    bool GetTextField(script::Vm& vm, std::string_view name, script::Value& out);
    PlacedObject* Placed();  // the object on the parent's list that holds this timeline
    MoviePlayer& player_;
    std::weak_ptr<TimelineState> state_;
    bool lockRoot_ = false;           // _lockroot: _root inside this clip is the clip
    script::Value focusRect_{script::Value::Null()};  // _focusrect: null until a script sets it
    bool removed_ = false;            // taken off the display list
    int removedLevel_ = 0;            // and where it was then: its level and the names from it
    std::vector<std::string> removedPath_;
};

}  // namespace kv::movies
