#pragma once
// Text fields as scripts see them: an object for each text field on a display list (placed
// by the timeline or made by createTextField), reached by its instance name from its
// parent clip. Its text, format and box are the field's own state; changing them changes
// what the player draws, and a field bound to a variable shows and sets that variable.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "movies/MoviePlayer.h"
#include "movies/script/TextFormat.h"

namespace kv::movies {

// A stretch of a field's text in one format: it ends at End (UTF-16 units from the start
// of the text) and begins where the one before it ends.
struct FormatRun {
    size_t End = 0;
    script::TextFormatValues Format;
};

struct TextFieldState {
    std::string Text;  // plain UTF-8 text; lines end with '\r'
    std::string InitialText;  // the text the field was made with
    bool Html = false;
    std::string Variable;  // the variable the field shows ("name", "path:name", "path.name")
    bool Border = false, Background = false;
    uint32_t BorderColor = 0, BackgroundColor = 0xFFFFFF;
    bool Multiline = false, WordWrap = false, Selectable = true, EmbedFonts = false, Password = false;
    bool Input = false, CondenseWhiteSpace = false;
    int MaxChars = 0;  // 0: no limit
    int SelectionBegin = 0, SelectionEnd = 0;  // UTF-16 units
    std::string AutoSize = "none";
    std::string HtmlSource;  // the HTML a script last set (its runs keep their fonts); empty: none
    bool StyledSource = false;  // HtmlSource was given while a style sheet applied
    int Scroll = 1, HScroll = 0;  // the first line shown; pixels scrolled to the left
    std::string AntiAliasType = "normal", GridFitType = "pixel";
    double Thickness = 0, Sharpness = 0;
    std::optional<std::string> Restrict;  // the characters a user may type; none: any
    TwipsRect Bounds;
    bool HasFont = false;
    uint16_t FontId = 0;
    script::TextFormatValues Format;     // the format of the text
    script::TextFormatValues NewFormat;  // the format text a script adds takes
    // The text's formats character by character; empty: all of it in Format. Runs that no
    // longer add up to the text's length (a bound variable changed it) count as empty.
    std::vector<FormatRun> Runs;
    std::weak_ptr<TimelineState> Owner;  // the timeline whose display list holds the field
    int32_t Depth = 0;
    script::Object* Script = nullptr;    // the field's object (marked while the field is placed)
};

// Makes the state and the script object of a text field placed on `owner`'s list as `o`
// (its Body an EditText), and binds its variable.
void AttachTextField(MoviePlayer& player, TimelineState& owner, PlacedObject& o);
// The object of the text field of that instance name on the timeline's list; null for none.
script::Object* FindTextField(script::Vm& vm, const TimelineState& t, std::string_view name);
// Where a text field object stands: its timeline and its depth on that list; false when
// the object is no text field or is off its list.
bool TextFieldPlace(script::Object* o, std::shared_ptr<TimelineState>& owner, int32_t& depth);
// TextField, TextFormat, Selection and MovieClip.prototype.createTextField.
void InstallTextFields(MoviePlayer& player);

// Basic HTML as a text field reads it: the plain text (entities decoded; in a multiline
// field each paragraph and <br> ends a line with '\r') and, when `format` is given, the
// format the tags set before the first character.
// When `runs` is given, it gets the format of each stretch of the text, starting from the
// format given (or none).
std::string HtmlToFieldText(const std::string& html, script::Vm& vm, script::TextFormatValues* format,
                            bool multiline, std::vector<FormatRun>* runs = nullptr);

}  // namespace kv::movies
