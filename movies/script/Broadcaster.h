#pragma once
// Event sources that keep a list of listeners (Stage, Key, Mouse, MovieClipLoader, ...):
// the same addListener / removeListener / broadcastMessage functions that
// AsBroadcaster.initialize gives a script's own objects.
#include <string_view>

#include "movies/script/Object.h"

namespace kv::script {

class Vm;

// Gives `target` a hidden, empty _listeners array and the three broadcaster methods, the
// very function objects AsBroadcaster holds (so Key.addListener == AsBroadcaster.addListener).
void InitializeBroadcaster(Vm& vm, Object* target);

// Calls the method `event` on each listener of `source` (a copy of its _listeners, so a
// listener may remove itself). False when the source has no listener.
bool Broadcast(Vm& vm, Object* source, std::string_view event, Args args = {});

// The default onData of XML and LoadVars: the text received goes through the method
// `parse` ("parseXML", "decode"), then onLoad(true); no text (a failed load) is onLoad(false).
NativeFunction OnDataHandler(const char* parse);

// Sets the variables of form-encoded text ("a=1&b=two%20words") on `target`, as strings.
void DecodeVariables(Vm& vm, Object* target, std::string_view text);
// load(url) of XML and LoadVars: asks the player for the file; false when it refuses.
Value LoadThroughHost(Vm& vm, const Value& self, Args args);

}  // namespace kv::script
