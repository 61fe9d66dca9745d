// XMLNode and XML: a tree of element and text nodes that scripts walk, change and write
// out as text, and the parser that builds one from text.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/Text.h"
#include "movies/script/Broadcaster.h"
#include "movies/script/Vm.h"

namespace kv::script {

namespace {

enum NodeType { kElement = 1, kText = 3 };

class XmlNode : public Object {
public:
    using Object::Object;
    int Type = kElement;
    Value Name = Value::Null();       // a string, or null (text nodes, documents)
    Value NodeValue = Value::Null();  // a string, or null (elements)
    bool IsDocument = false;          // made by new XML: writes its declarations first
    XmlNode* Parent = nullptr;
    std::vector<XmlNode*> Children;

    // Made on first use: most parsed nodes are never asked for them.
    Object* Attributes(Vm& vm) {
        if (!attributes_) attributes_ = vm.NewObject();
        return attributes_;
    }
    Object* AttributesIfAny() const { return attributes_; }
    void SetAttributes(Object* o) { attributes_ = o; }
    ArrayObject* ChildArray(Vm& vm) {
        if (!childArray_) {
            childArray_ = vm.NewArray();
            SyncChildren();
        }
        return childArray_;
    }
    // childNodes follows every change of the children.
    void SyncChildren() {
        if (!childArray_) return;
        childArray_->Elements.assign(Children.begin(), Children.end());
    }

    void Trace(Tracer& t) override {
        Object::Trace(t);
        t.Mark(attributes_);
        t.Mark(childArray_);
        t.Mark(Parent);
        for (XmlNode* c : Children) t.Mark(c);
    }

private:
    Object* attributes_ = nullptr;
    ArrayObject* childArray_ = nullptr;
};

XmlNode* NodeOf(const Value& v) { return dynamic_cast<XmlNode*>(v.AsObject()); }

XmlNode* NewNode(Vm& vm, Object* proto, int type, const Value& text) {
    XmlNode* n = vm.New<XmlNode>(proto);
    n->Type = type;
    if (type == kElement) n->Name = text;
    else n->NodeValue = text;
    return n;
}

void Detach(XmlNode* child) {
    XmlNode* parent = child->Parent;
    if (!parent) return;
    auto& list = parent->Children;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == child) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    parent->SyncChildren();
    child->Parent = nullptr;
}

// Whether `a` is `b` or one of its ancestors (a node cannot be moved under itself).
bool Encloses(const XmlNode* a, const XmlNode* b) {
    for (const XmlNode* n = b; n; n = n->Parent)
        if (n == a) return true;
    return false;
}

bool InsertAt(Vm& vm, XmlNode* parent, XmlNode* child, XmlNode* before) {
    if (Encloses(child, parent)) return false;
    if (before && (before == child || before->Parent != parent)) return false;
    vm.CheckArray(parent->Children.size() + 1);
    Detach(child);
    auto& list = parent->Children;
    auto at = list.end();
    if (before)
        for (auto it = list.begin(); it != list.end(); ++it)
            if (*it == before) at = it;
    list.insert(at, child);
    child->Parent = parent;
    parent->SyncChildren();
    return true;
}

XmlNode* Sibling(XmlNode* n, int step) {
    if (!n->Parent) return nullptr;
    const auto& list = n->Parent->Children;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == n) {
            const size_t j = i + static_cast<size_t>(step);
            return j < list.size() ? list[j] : nullptr;
        }
    return nullptr;
}

// ---- text ----------------------------------------------------------------------------------

void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
}


// The character a reference names (the text between '&' and ';'); false for one it does not know.
bool Entity(std::string_view name, std::string& out) {
    static constexpr std::pair<const char*, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [n, c] : kNamed)
        if (name == n) {
            out += c;
            return true;
        }
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t cp = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    }
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    kv::AppendUtf8(out, cp);
    return true;
}

// Replaces the references it knows; an '&' that starts none stays as written.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            const size_t semi = text.find(';', i + 1);
            if (semi != std::string_view::npos && semi - i <= 12 && Entity(text.substr(i + 1, semi - i - 1), out)) {
                i = semi;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

void AppendAttributes(Vm& vm, std::string& out, XmlNode* n) {
    Object* attrs = n->AttributesIfAny();
    if (!attrs) return;
    for (const Property& p : attrs->Properties()) {
        if ((p.Flags & kDontEnum) || !VisibleInVersion(p.Flags, vm.Version())) continue;
        const Value v = p.Virtual ? attrs->Get(vm, p.Name.Text()) : p.Data;
        out += ' ';
        out += p.Name.Text();
        out += "=\"";
        AppendEscaped(out, vm.ToString(v).Text());
        out += '"';
    }
}

// The text of a node and everything under it. Walks with a stack of its own: a parsed
// tree may be far deeper than the program's stack.
std::string Serialize(Vm& vm, XmlNode* root) {
    std::string out;
    if (root->IsDocument) {
        for (const char* decl : {"xmlDecl", "docTypeDecl"}) {
            const Value v = root->Get(vm, decl);
            if (!v.IsNullish()) out += vm.ToString(v).Text();
        }
    }
    struct Frame {
        XmlNode* Node;
        size_t Next;
    };
    std::vector<Frame> stack;
    auto open = [&](XmlNode* n) {
        if (n->Type != kElement) {
            if (!n->NodeValue.IsNullish()) AppendEscaped(out, vm.ToString(n->NodeValue).Text());
            return false;
        }
        const bool named = !n->Name.IsNullish();
        if (named) {
            out += '<';
            out += vm.ToString(n->Name).Text();
            AppendAttributes(vm, out, n);
            if (n->Children.empty()) {
                out += " />";
                return false;
            }
            out += '>';
        }
        return !n->Children.empty();
    };
    if (open(root)) stack.push_back({root, 0});
    while (!stack.empty()) {
        vm.CheckString(out.size());
        Frame& f = stack.back();
        if (f.Next < f.Node->Children.size()) {
            XmlNode* child = f.Node->Children[f.Next++];
            if (open(child)) stack.push_back({child, 0});
            continue;
        }
        if (!f.Node->Name.IsNullish()) {
            out += "</";
            out += vm.ToString(f.Node->Name).Text();
            out += '>';
        }
        stack.pop_back();
    }
    vm.CheckString(out.size());
    return out;
}

XmlNode* CloneOne(Vm& vm, XmlNode* src) {
    XmlNode* c = vm.New<XmlNode>(src->Proto());
    c->Type = src->Type;
    c->Name = src->Name;
    c->NodeValue = src->NodeValue;
    c->IsDocument = src->IsDocument;
    if (Object* attrs = src->AttributesIfAny()) {
        Object* copy = c->Attributes(vm);
        for (const Property& p : attrs->Properties())
            if (!(p.Flags & kDontEnum)) copy->Set(vm, p.Name.Text(), attrs->Get(vm, p.Name.Text()));
    }
    return c;
}

XmlNode* Clone(Vm& vm, XmlNode* src, bool deep) {
    XmlNode* top = CloneOne(vm, src);
    if (!deep) return top;
    std::vector<std::pair<XmlNode*, XmlNode*>> pending{{src, top}};
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        for (XmlNode* child : from->Children) {
            XmlNode* copy = CloneOne(vm, child);
            copy->Parent = to;
            to->Children.push_back(copy);
            pending.push_back({child, copy});
        }
    }
    return top;
}

// ---- parsing -------------------------------------------------------------------------------

enum ParseStatus {
    kOk = 0,
    kCdataOpen = -2,
    kDeclOpen = -3,
    kDocTypeOpen = -4,
    kCommentOpen = -5,
    kMalformed = -6,
    kAttributeOpen = -8,
    kNoEndTag = -9,
    kNoStartTag = -10,
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct Parser {
    Vm& vm;
    XmlNode* doc;
    Object* nodeProto;
    Object* idMap;  // elements with an id attribute, by id; may be null
    bool ignoreWhite;
    std::string_view text;
    size_t pos = 0;
    std::string xmlDecl;
    std::string docType;

    void AddChild(XmlNode* parent, XmlNode* child) {
        vm.CheckArray(parent->Children.size() + 1);
        child->Parent = parent;
        parent->Children.push_back(child);
        parent->SyncChildren();
    }

    void AddText(XmlNode* parent, std::string value) {
        AddChild(parent, NewNode(vm, nodeProto, kText, Value(std::move(value))));
    }

    bool StartsWith(std::string_view s) const { return text.substr(pos, s.size()) == s; }

    // One start tag, from its '<'; the element, added to `parent`. `closed`: it ended in "/>".
    int StartTag(XmlNode* parent, XmlNode*& element, bool& closed) {
        size_t j = pos + 1;
        const size_t nameStart = j;
        while (j < text.size() && !IsSpace(text[j]) && text[j] != '>' && text[j] != '/') ++j;
        if (j == nameStart || j >= text.size()) return kMalformed;
        element = NewNode(vm, nodeProto, kElement, Value(std::string(text.substr(nameStart, j - nameStart))));
        AddChild(parent, element);
        for (;;) {
            while (j < text.size() && IsSpace(text[j])) ++j;
            if (j >= text.size()) return kMalformed;
            if (text[j] == '>') {
                closed = false;
                ++j;
                break;
            }
            if (text[j] == '/') {
                if (j + 1 >= text.size() || text[j + 1] != '>') return kMalformed;
                closed = true;
                j += 2;
                break;
            }
            const size_t attrStart = j;
            while (j < text.size() && !IsSpace(text[j]) && text[j] != '=' && text[j] != '>' && text[j] != '/') ++j;
            if (j == attrStart) return kMalformed;
            const std::string_view name = text.substr(attrStart, j - attrStart);
            while (j < text.size() && IsSpace(text[j])) ++j;
            if (j >= text.size() || text[j] != '=') return kMalformed;
            ++j;
            while (j < text.size() && IsSpace(text[j])) ++j;
            if (j >= text.size() || (text[j] != '"' && text[j] != '\'')) return kMalformed;
            const size_t close = text.find(text[j], j + 1);
            if (close == std::string_view::npos) return kAttributeOpen;
            const Value value(Unescape(text.substr(j + 1, close - j - 1)));
            element->Attributes(vm)->Set(vm, name, value);
            if (idMap && name == "id") idMap->Set(vm, vm.ToString(value).Text(), Value(element));
            j = close + 1;
        }
        pos = j;
        return kOk;
    }

    int Run() {
        XmlNode* current = doc;
        while (pos < text.size()) {
            vm.CountActions(1);
            if (text[pos] != '<') {
                size_t end = text.find('<', pos);
                if (end == std::string_view::npos) end = text.size();
                const std::string_view raw = text.substr(pos, end - pos);
                pos = end;
                bool white = true;
                for (char c : raw) white = white && IsSpace(c);
                if (!(ignoreWhite && white)) AddText(current, Unescape(raw));
                continue;
            }
            if (StartsWith("<!--")) {
                const size_t end = text.find("-->", pos + 4);
                if (end == std::string_view::npos) return kCommentOpen;
                pos = end + 3;
            } else if (StartsWith("<![CDATA[")) {
                const size_t end = text.find("]]>", pos + 9);
                if (end == std::string_view::npos) return kCdataOpen;
                AddText(current, std::string(text.substr(pos + 9, end - pos - 9)));
                pos = end + 3;
            } else if (StartsWith("<?")) {
                const size_t end = text.find("?>", pos + 2);
                if (end == std::string_view::npos) return kDeclOpen;
                xmlDecl += text.substr(pos, end + 2 - pos);
                pos = end + 2;
            } else if (StartsWith("<!")) {
                const size_t end = text.find('>', pos + 2);
                if (end == std::string_view::npos) return kDocTypeOpen;
                docType = std::string(text.substr(pos, end + 1 - pos));
                pos = end + 1;
            } else if (StartsWith("</")) {
                const size_t end = text.find('>', pos + 2);
                if (end == std::string_view::npos) return kMalformed;
                std::string_view name = text.substr(pos + 2, end - pos - 2);
                while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
                if (current == doc || vm.ToString(current->Name).Text() != name) return kNoStartTag;
                current = current->Parent;
                pos = end + 1;
            } else {
                XmlNode* element = nullptr;
                bool closed = false;
                if (int status = StartTag(current, element, closed); status != kOk) return status;
                if (!closed) current = element;
            }
        }
        return current == doc ? kOk : kNoEndTag;
    }
};

// The prototype new nodes get: XMLNode.prototype as the movie has it now (a script may
// have replaced it), or the built-in one.
Object* NodePrototype(Vm& vm, Object* builtIn) {
    Value ctor = vm.Global->Get(vm, "XMLNode");
    Object* c = ctor.AsObject();
    Object* p = c && c->IsFunction() ? c->Get(vm, "prototype").AsObject() : nullptr;
    return p ? p : builtIn;
}

// Replaces the document's children with the nodes the text holds; sets status, xmlDecl
// and docTypeDecl. What was read before an error stays in the tree.
void ParseInto(Vm& vm, XmlNode* doc, Object* nodeProto, const Value& source) {
    const Str text = vm.ToString(source);
    for (XmlNode* child : std::vector<XmlNode*>(doc->Children)) Detach(child);
    Parser p{vm,
             doc,
             NodePrototype(vm, nodeProto),
             doc->Get(vm, "idMap").AsObject(),
             vm.ToBoolean(doc->Get(vm, "ignoreWhite")),
             text.Text(),
             0,
             {},
             {}};
    const int status = p.Run();
    doc->Set(vm, "status", Value(status));
    if (!p.xmlDecl.empty()) doc->Set(vm, "xmlDecl", Value(p.xmlDecl));
    if (!p.docType.empty()) doc->Set(vm, "docTypeDecl", Value(p.docType));
}

// ---- namespaces ------------------------------------------------------------------------------

// The attribute `name` of the nearest element from `n` up that has one.
Value InheritedAttribute(Vm& vm, XmlNode* n, std::string_view name) {
    for (; n; n = n->Parent)
        if (Object* attrs = n->AttributesIfAny())
            if (Property* p = attrs->FindOwn(vm, name)) return p->Data;
    return Value::Null();
}

std::string PrefixOf(const std::string& name) {
    const size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon);
}

std::string NamespaceAttribute(const std::string& prefix) { return prefix.empty() ? "xmlns" : "xmlns:" + prefix; }

// ---- members ---------------------------------------------------------------------------------

using NodeGetter = Value (*)(Vm&, XmlNode*);
using NodeSetter = void (*)(Vm&, XmlNode*, const Value&);

void DefineMember(Vm& vm, Object* proto, const char* name, NodeGetter get, NodeSetter set = nullptr) {
    FunctionObject* getter = vm.NewNative([get](Vm& vm, const Value& self, Args) -> Value {
        XmlNode* n = NodeOf(self);
        return n ? get(vm, n) : Value();
    });
    FunctionObject* setter = nullptr;
    if (set)
        setter = vm.NewNative([set](Vm& vm, const Value& self, Args args) -> Value {
            if (XmlNode* n = NodeOf(self)) set(vm, n, args.empty() ? Value() : args[0]);
            return Value();
        });
    proto->DefineVirtual(vm, name, getter, setter, kDontEnum);
}

Value NullOr(XmlNode* n) { return n ? Value(n) : Value::Null(); }

Value TextOrNull(Vm& vm, const Value& v) { return v.IsNullish() ? Value::Null() : Value(vm.ToString(v)); }

void InstallNodeMembers(Vm& vm, Object* proto) {
    DefineMember(vm, proto, "nodeType", [](Vm&, XmlNode* n) { return Value(n->Type); });
    DefineMember(
        vm, proto, "nodeName", [](Vm&, XmlNode* n) { return n->Name; },
        [](Vm& vm, XmlNode* n, const Value& v) { n->Name = TextOrNull(vm, v); });
    DefineMember(
        vm, proto, "nodeValue", [](Vm&, XmlNode* n) { return n->NodeValue; },
        [](Vm& vm, XmlNode* n, const Value& v) { n->NodeValue = TextOrNull(vm, v); });
    DefineMember(
        vm, proto, "attributes", [](Vm& vm, XmlNode* n) { return Value(n->Attributes(vm)); },
        [](Vm&, XmlNode* n, const Value& v) {
            if (Object* o = v.AsObject()) n->SetAttributes(o);
        });
    DefineMember(vm, proto, "childNodes", [](Vm& vm, XmlNode* n) { return Value(n->ChildArray(vm)); });
    DefineMember(vm, proto, "parentNode", [](Vm&, XmlNode* n) { return NullOr(n->Parent); });
    DefineMember(vm, proto, "firstChild",
                 [](Vm&, XmlNode* n) { return NullOr(n->Children.empty() ? nullptr : n->Children.front()); });
    DefineMember(vm, proto, "lastChild",
                 [](Vm&, XmlNode* n) { return NullOr(n->Children.empty() ? nullptr : n->Children.back()); });
    DefineMember(vm, proto, "nextSibling", [](Vm&, XmlNode* n) { return NullOr(Sibling(n, 1)); });
    DefineMember(vm, proto, "previousSibling", [](Vm&, XmlNode* n) { return NullOr(Sibling(n, -1)); });
    DefineMember(vm, proto, "prefix", [](Vm& vm, XmlNode* n) -> Value {
        if (n->Name.IsNullish()) return Value::Null();
        return Value(PrefixOf(vm.ToString(n->Name).Text()));
    });
    DefineMember(vm, proto, "localName", [](Vm& vm, XmlNode* n) -> Value {
        if (n->Name.IsNullish()) return Value::Null();
        const std::string name = vm.ToString(n->Name).Text();
        const size_t colon = name.find(':');
        return Value(colon == std::string::npos ? name : name.substr(colon + 1));
    });
    DefineMember(vm, proto, "namespaceURI", [](Vm& vm, XmlNode* n) -> Value {
        if (n->Name.IsNullish()) return Value::Null();
        return InheritedAttribute(vm, n, NamespaceAttribute(PrefixOf(vm.ToString(n->Name).Text())));
    });
}

void InstallNodeMethods(Vm& vm, Object* proto) {
    proto->DefineNative(vm, "appendChild", [](Vm& vm, const Value& self, Args args) -> Value {
        XmlNode* n = NodeOf(self);
        XmlNode* child = args.empty() ? nullptr : NodeOf(args[0]);
        if (n && child) InsertAt(vm, n, child, nullptr);
        return Value();
    });
    proto->DefineNative(vm, "insertBefore", [](Vm& vm, const Value& self, Args args) -> Value {
        XmlNode* n = NodeOf(self);
        XmlNode* child = args.size() < 1 ? nullptr : NodeOf(args[0]);
        XmlNode* before = args.size() < 2 ? nullptr : NodeOf(args[1]);
        // A node still in a tree is left where it is (removeNode it first).
        if (n && child && before && !child->Parent) InsertAt(vm, n, child, before);
        return Value();
    });
    proto->DefineNative(vm, "removeNode", [](Vm&, const Value& self, Args) -> Value {
        if (XmlNode* n = NodeOf(self)) Detach(n);
        return Value();
    });
    proto->DefineNative(vm, "cloneNode", [](Vm& vm, const Value& self, Args args) -> Value {
        XmlNode* n = NodeOf(self);
        if (!n) return Value();
        return Value(Clone(vm, n, !args.empty() && vm.ToBoolean(args[0])));
    });
    proto->DefineNative(vm, "hasChildNodes", [](Vm&, const Value& self, Args) -> Value {
        XmlNode* n = NodeOf(self);
        return Value(n && !n->Children.empty());
    });
    proto->DefineNative(vm, "toString", [](Vm& vm, const Value& self, Args) -> Value {
        XmlNode* n = NodeOf(self);
        if (!n) return Value();
        return Value(Serialize(vm, n));
    });
    proto->DefineNative(vm, "getNamespaceForPrefix", [](Vm& vm, const Value& self, Args args) -> Value {
        XmlNode* n = NodeOf(self);
        if (!n || args.empty()) return Value::Null();
        return InheritedAttribute(vm, n, NamespaceAttribute(vm.ToString(args[0]).Text()));
    });
    proto->DefineNative(vm, "getPrefixForNamespace", [](Vm& vm, const Value& self, Args args) -> Value {
        XmlNode* n = NodeOf(self);
        if (!n || args.empty()) return Value::Null();
        const std::string uri = vm.ToString(args[0]).Text();
        for (; n; n = n->Parent) {
            Object* attrs = n->AttributesIfAny();
            if (!attrs) continue;
            for (const Property& p : attrs->Properties()) {
                const std::string& name = p.Name.Text();
                if (name.rfind("xmlns", 0) != 0 || vm.ToString(p.Data).Text() != uri) continue;
                if (name == "xmlns") return Value("");
                if (name[5] == ':') return Value(name.substr(6));
            }
        }
        return Value::Null();
    });
}

}  // namespace

void InstallXml(Vm& vm) {
    // XMLNode(type, value): value is an element's name or a text node's text.
    Object* nodeProto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* nodeCtor = vm.NewClass([](Vm&, const Value&, Args) -> Value { return Value(); }, nodeProto);
    nodeCtor->NativeConstruct = [nodeCtor](Vm& vm, Object* proto, Args args) -> Object* {
        const int type = args.empty() ? kElement : vm.ToInt32(args[0]);
        const Value text = args.size() < 2 ? Value::Null() : TextOrNull(vm, args[1]);
        XmlNode* n = NewNode(vm, proto, type, text);
        n->Define(vm, "__constructor__", Value(nodeCtor), kDontEnum);
        if (vm.Version() < 7) n->Define(vm, "constructor", Value(nodeCtor), kDontEnum);
        return n;
    };
    InstallNodeMembers(vm, nodeProto);
    InstallNodeMethods(vm, nodeProto);
    vm.Global->Define(vm, "XMLNode", Value(nodeCtor));

    // XML(text): a document, with the text parsed into it when given.
    Object* proto = vm.New<Object>(nodeProto);
    FunctionObject* ctor = vm.NewClass([](Vm&, const Value&, Args) -> Value { return Value(); }, proto);
    ctor->NativeConstruct = [ctor, nodeProto](Vm& vm, Object* p, Args args) -> Object* {
        XmlNode* doc = NewNode(vm, p, kElement, Value::Null());
        doc->IsDocument = true;
        doc->Define(vm, "__constructor__", Value(ctor), kDontEnum);
        if (vm.Version() < 7) doc->Define(vm, "constructor", Value(ctor), kDontEnum);
        doc->Define(vm, "idMap", Value(vm.NewObject()), kDontEnum);
        doc->Set(vm, "status", Value(0));
        if (!args.empty() && !args[0].IsNullish()) ParseInto(vm, doc, nodeProto, args[0]);
        return doc;
    };

    proto->Define(vm, "contentType", Value("application/x-www-form-urlencoded"));
    proto->Define(vm, "ignoreWhite", Value(false));
    proto->DefineNative(vm, "parseXML", [nodeProto](Vm& vm, const Value& self, Args args) -> Value {
        XmlNode* doc = NodeOf(self);
        if (doc) ParseInto(vm, doc, nodeProto, args.empty() ? Value() : args[0]);
        return Value();
    });
    proto->DefineNative(vm, "createElement", [nodeProto](Vm& vm, const Value&, Args args) -> Value {
        return Value(NewNode(vm, NodePrototype(vm, nodeProto), kElement,
                             args.empty() ? Value::Null() : TextOrNull(vm, args[0])));
    });
    proto->DefineNative(vm, "createTextNode", [nodeProto](Vm& vm, const Value&, Args args) -> Value {
        return Value(NewNode(vm, NodePrototype(vm, nodeProto), kText,
                             args.empty() ? Value::Null() : TextOrNull(vm, args[0])));
    });
    // Loading reads a file beside the movie (onData gets its text on a later frame);
    // sending goes nowhere.
    auto refuse = [](Vm&, const Value&, Args) -> Value { return Value(false); };
    proto->DefineNative(vm, "load", LoadThroughHost);
    proto->DefineNative(vm, "send", refuse);
    proto->DefineNative(vm, "sendAndLoad", [](Vm& vm, const Value&, Args args) -> Value {
        if (args.size() < 2 || !args[1].AsObject()) return Value(false);
        return LoadThroughHost(vm, args[1], args.subspan(0, 1));
    });
    auto noCount = [](Vm&, const Value&, Args) -> Value { return Value(); };
    proto->DefineNative(vm, "getBytesLoaded", noCount);
    proto->DefineNative(vm, "getBytesTotal", noCount);
    proto->DefineNative(vm, "addRequestHeader", noCount);
    proto->DefineNative(vm, "onData", OnDataHandler("parseXML"));
    vm.Global->Define(vm, "XML", Value(ctor));
}

}  // namespace kv::script
