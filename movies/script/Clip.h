#pragma once
// A movie clip as scripts see it. The player implements it over its timelines; the
// machine reaches clips only through this interface.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "movies/script/Object.h"

namespace kv::script {

// The clip properties GetProperty and SetProperty number (SWF 4 order).
enum ClipProperty : int {
    kPropX, kPropY, kPropXScale, kPropYScale, kPropCurrentFrame, kPropTotalFrames, kPropAlpha, kPropVisible,
    kPropWidth, kPropHeight, kPropRotation, kPropTarget, kPropFramesLoaded, kPropName, kPropDropTarget,
    kPropUrl, kPropHighQuality, kPropFocusRect, kPropSoundBufTime, kPropQuality, kPropXMouse, kPropYMouse,
    kClipPropertyCount
};
// The index of a property name ("_x", "_Y" ...; case never matters); -1 for none.
int ClipPropertyIndex(std::string_view name);

class ClipObject : public Object {
public:
    using Object::Object;
    const char* TypeOf() const override { return "movieclip"; }
    bool IsClip() const override { return true; }

    virtual ClipObject* ParentClip() = 0;   // null for a level's root
    virtual ClipObject* Child(Vm& vm, std::string_view name) = 0;  // an instance by name
    virtual ClipObject* RootClip() = 0;     // the root of the clip's level
    virtual int Level() = 0;                // the level its root is in
    virtual std::string TargetPath() = 0;   // "/a/b" ("/" for a root)
    virtual std::string DotPath() = 0;      // "_level0.a.b"
    virtual bool Removed() = 0;             // taken off the display list
    virtual std::string InstanceName() = 0;
    virtual int Depth() = 0;

    virtual Value GetProperty(Vm& vm, int index) = 0;
    virtual void SetProperty(Vm& vm, int index, const Value& v) = 0;

    virtual uint32_t CurrentFrame() = 0;    // 1-based; 0 when it has no frames
    virtual uint32_t TotalFrames() = 0;
    virtual void GotoFrame(uint32_t frame1, bool play) = 0;  // 1-based
    // A label or a frame number written as text; false when neither names a frame.
    // To the frame of a label (or of a number written as text), `bias` frames on: a scene's
    // frames counted from the scene's start.
    virtual bool GotoLabel(const std::string& label, bool play, uint32_t bias = 0) = 0;
    virtual void SetPlaying(bool play) = 0;
    virtual bool Playing() = 0;
    virtual void NextFrame() = 0;
    virtual void PrevFrame() = 0;

    // duplicateMovieClip and removeMovieClip.
    virtual ClipObject* Duplicate(Vm& vm, const std::string& name, int depth) = 0;
    virtual void RemoveClip(Vm& vm) = 0;
    // attachMovie (the character exported as `exportName`) and createEmptyMovieClip (an
    // empty export name): a new child at a script depth; null when none can be made.
    virtual ClipObject* NewChild(Vm& vm, const std::string& exportName, const std::string& name, int depth) = 0;
    virtual ClipObject* AtDepth(int depth) = 0;
    virtual int NextHighestDepth() = 0;
    // swapDepths: with the clip at that depth of the same parent, or with that clip.
    virtual void SwapDepths(Vm& vm, const Value& target) = 0;

    // The placement as flash.geom.Transform shows it: the matrix (a, b, c, d, then tx and ty
    // in pixels) and the colour transform (the multipliers red, green, blue, alpha, then the
    // offsets). With `concatenated`, after its parents' placements. False when the clip is
    // off the display list.
    virtual bool PlacementMatrix(double m[6], bool concatenated) { return false; }
    virtual void SetPlacementMatrix(const double m[6]) {}
    virtual bool PlacementColors(double c[8], bool concatenated) { return false; }
    virtual void SetPlacementColors(const double c[8]) {}
    // The stage box of what it shows, in whole pixels: x, y, width, height.
    virtual bool StageBox(double box[4]) { return false; }
};

// The clip a target path names, seen from `from` ("/a/b", "../c", "_root.a", "_level1",
// "a:b" paths to variables are split by the caller). Null when the path names none.
// A target's path (SetTarget) does not know "this"; a variable's path does.
ClipObject* ResolveClipPath(Vm& vm, ClipObject* from, std::string_view path, bool withThis = true);
// The same, each name also a member holding any object when `anyObject` is set: the
// object that holds a variable ("/a/obj:x").
Object* ResolvePathObject(Vm& vm, ClipObject* from, std::string_view path, bool withThis, bool anyObject);

}  // namespace kv::script
