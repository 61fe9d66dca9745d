#include "authoring/MovieChecks.h"

#include <unordered_map>
#include <variant>

#include "common/Error.h"

namespace kv::authoring {

using movies::Character;
using movies::Movie;

namespace {

class DrawableWalk {
public:
    explicit DrawableWalk(const Movie& movie) {
        for (const auto& frame : movie.Main.Frames)
            for (const auto& command : frame.Commands)
                if (const auto* define = std::get_if<movies::DefineCommand>(&command))
                    if (define->Body) definitions_[define->Id].push_back(define->Body.get());
    }

    // Whether the timeline places a drawable character (not as a mask).
    bool Places(const movies::Timeline& timeline, int depth) {
        for (const auto& frame : timeline.Frames)
            for (const auto& command : frame.Commands)
                if (const auto* place = std::get_if<movies::PlaceCommand>(&command))
                    if (place->CharacterId && !place->ClipDepth && Id(*place->CharacterId, depth, false)) return true;
        return false;
    }

private:
    static constexpr int kMaxDepth = 32;

    // Any character ever bound to id draws: ids may be bound again, and a sprite's frames
    // see whatever is bound when they play.
    bool Id(uint16_t id, int depth, bool inButton) {
        auto it = definitions_.find(id);
        if (it == definitions_.end()) return false;
        for (const Character* c : it->second)
            if (Draws(*c, depth, inButton)) return true;
        return false;
    }

    bool Draws(const Character& c, int depth, bool inButton) {
        using namespace kv::movies;
        if (depth > kMaxDepth) return false;
        if (const auto* shape = std::get_if<Shape>(&c.Body)) return !shape->Paths.empty();
        if (std::holds_alternative<MorphShape>(c.Body)) return true;
        if (const auto* text = std::get_if<Text>(&c.Body)) {
            for (const auto& r : text->Records)
                if (!r.Glyphs.empty()) return true;
            return false;
        }
        if (const auto* edit = std::get_if<EditText>(&c.Body)) return edit->UseOutlines && edit->HasFont;
        // A bitmap draws when placed by itself, not in a button's up state (a sprite there
        // shows its first frame).
        if (std::holds_alternative<BitmapData>(c.Body)) return !inButton;
        if (std::holds_alternative<Font>(c.Body)) return false;
        // Buttons and sprites may hold each other: a character met again on the way down
        // counts as drawing nothing there.
        auto [memo, fresh] = memo_.try_emplace(&c, State::Visiting);
        if (!fresh) return memo->second == State::Draws;
        bool draws = false;
        if (const auto* button = std::get_if<Button>(&c.Body)) {
            for (const auto& r : button->UpRecords)
                if ((draws = Id(r.CharacterId, depth + 1, true))) break;
        } else if (const auto* sprite = std::get_if<Sprite>(&c.Body)) {
            draws = Places(sprite->Frames, depth + 1);
        }
        memo_[&c] = draws ? State::Draws : State::Nothing;
        return draws;
    }

    enum class State { Visiting, Draws, Nothing };
    std::unordered_map<uint16_t, std::vector<const Character*>> definitions_;
    std::unordered_map<const Character*, State> memo_;
};

}  // namespace

std::string NotPlayedList(const Movie& movie) {
    std::string out;
    for (const auto& what : movie.NotPlayed) out += (out.empty() ? "" : ", ") + what;
    return out;
}

std::string NothingDrawnWarning(const Movie& movie) {
    std::string text = "the built-in player shows nothing of it but its background colour: no frame places a "
                       "shape, text, button, sprite or bitmap it draws";
    if (!movie.NotPlayed.empty()) text += " (it holds " + NotPlayedList(movie) + ", which it does not play)";
    return text;
}

// "the 7 frames before it play", "the one frame before it plays", "no frame comes before it".
std::string FramesBeforeFault(const Movie& movie) {
    if (movie.FrameCount() == 0) return "no frame comes before it";
    return movie.FrameCount() == 1 ? "the one frame before it plays"
                                   : Format("the %u frames before it play", movie.FrameCount());
}

std::string FaultWarning(const Movie& movie) {
    return "the movie is damaged (" + *movie.Fault + "); " + FramesBeforeFault(movie);
}

bool PlacesDrawable(const Movie& movie) { return DrawableWalk(movie).Places(movie.Main, 0); }

std::vector<std::string> MovieWarnings(const Movie& movie) {
    std::vector<std::string> warnings;
    if (movie.Fault) warnings.push_back(FaultWarning(movie));
    if (!PlacesDrawable(movie)) warnings.push_back(NothingDrawnWarning(movie));
    return warnings;
}

}  // namespace kv::authoring
