#pragma once
// TextFormat: the character and paragraph format of text in a text field. Every member is
// null until set; each setter normalises what it is given (a size is an integer, a colour
// an unsigned 32-bit number, an alignment one of four words ...). The text fields keep
// their formats as these values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "movies/script/Object.h"

namespace kv::script {

enum TextFormatField : int {
    kTfFont, kTfSize, kTfColor, kTfBold, kTfItalic, kTfUnderline, kTfUrl, kTfTarget, kTfAlign,
    kTfLeftMargin, kTfRightMargin, kTfIndent, kTfLeading,  // the constructor's arguments, in order
    kTfBlockIndent, kTfBullet, kTfKerning, kTfLetterSpacing, kTfTabStops, kTfDisplay,
    kTextFormatFieldCount
};
// The field a member name stands for; -1 for none.
int TextFormatFieldIndex(Vm& vm, std::string_view name);
const char* TextFormatFieldName(int field);

struct TextFormatValues {
    Value Fields[kTextFormatFieldCount];  // null: not set (tab stops are kept apart)
    std::optional<std::vector<double>> TabStops;

    TextFormatValues() {
        for (Value& v : Fields) v = Value::Null();
    }
    bool IsSet(int field) const {
        return field == kTfTabStops ? TabStops.has_value() : !Fields[field].IsNull();
    }
    // Sets a field from a script's value, normalised as the TextFormat setter does;
    // undefined and null unset it.
    void Assign(Vm& vm, int field, const Value& v);
    // The field as a script reads it (tab stops as a new array).
    Value Read(Vm& vm, int field) const;
    // Copies every field `other` has set.
    void Merge(const TextFormatValues& other);
};

class TextFormatObject : public Object {
public:
    using Object::Object;
    TextFormatValues Format;

    bool GetSpecial(Vm& vm, std::string_view name, Value& out) override;
    bool SetSpecial(Vm& vm, std::string_view name, const Value& v) override;
    void OwnKeys(Vm& vm, std::vector<Str>& out) override;
};

// A new TextFormat object with these values.
TextFormatObject* NewTextFormat(Vm& vm, const TextFormatValues& values);
// The values of a TextFormat object; null for any other value.
const TextFormatValues* TextFormatOf(const Value& v);

// An object that holds text with a selection in it (a text field): what Selection reads
// and sets of the object that has the focus. Indices count UTF-16 units.
class SelectableText : public Object {
public:
    using Object::Object;
    virtual void GetSelection(Vm& vm, int& begin, int& end) = 0;
    virtual void SetSelection(Vm& vm, int begin, int end) = 0;  // clamped to the text
    virtual int TextLength(Vm& vm) = 0;
    // Whether it is still on a display list (a removed one loses the focus).
    virtual bool Present() = 0;
    // duplicateMovieClip and removeMovieClip given a text field: a copy of the field as its
    // character made it, at that depth of the same list; taking a field scripts placed off.
    virtual void DuplicateOnList(Vm& vm, const std::string& name, int64_t depth) {}
    virtual void RemoveFromList(Vm& vm) {}
};

// The TextFormat class and the Selection object.
void InstallTextFormat(Vm& vm);

// Selection: the object that has the keyboard focus (a text field, a clip or a button);
// null for none. Changing it calls onKillFocus on the old, onSetFocus on the new and
// broadcasts onSetFocus(old, new) to Selection's listeners.
Value FocusedObject(Vm& vm);
void SetFocusedObject(Vm& vm, const Value& target);

}  // namespace kv::script
