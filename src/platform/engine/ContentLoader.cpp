/*
 * Turns JSON content files into trees of scene objects, and can check every such file ahead of
 * play. A parsed file stays in a shared cache; BuildObject walks it depth first, and work that
 * needs the finished tree waits as fixups in a LoadContext. Errors gather in that context, and a
 * single one fails the whole load, whose partial tree is then destroyed. A load without errors
 * settles the active flags and, when the lifecycle is wanted, goes to World::FinishBatch. Hidden
 * template instances of a scene are built later, into an object that already stands there.
 */
#include "platform/engine/ContentLoader.h"

#include "platform/json/Json.h"
#include "platform/json/JsonReader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace Engine {

// ---- LoadContext -----------------------------------------------------------------------------

bool LoadContext::Error(std::string_view message) {
    // With file "a.json", path "Canvas/Shop" and field "price" the text starts: a.json:
    // Canvas/Shop field "price": and then the message. The result is false in every case, so a
    // reader can end with return ctx.Error(...).
    std::string where = objectPath.empty() ? std::string("(root)") : objectPath;
    if (!fieldName.empty()) {
        where += " field \"" + fieldName + "\"";
    }
    errors.push_back(fmt::format("{}: {}: {}", fileName, where, message));
    return false;
}

// For work that needs the finished tree: the resolver made by RelativeTo gives null until
// BuildObject has returned its root, so a lookup made during the build would fail.
void LoadContext::Defer(std::function<void(LoadContext&)> fixup) {
    fixups.push_back(std::move(fixup));
}

void LoadContext::RunFixups() {
    // The list is moved out first, because a fixup that calls Defer would otherwise grow the
    // vector being walked. Anything deferred during this run waits for another RunFixups. Fixups
    // can report errors too, so callers test Failed() again afterwards.
    auto list = std::move(fixups);
    fixups.clear();
    for (auto& f : list) {
        f(*this);
    }
    objectPath.clear();
    fieldName.clear();
}

// ---- codecs ----------------------------------------------------------------------------------

namespace detail {

const char* JsonTypeName(const json& j) {
    return j.type_name();
}

bool ReadRecordFields(const json& j, void* object, const std::vector<FieldInfo>& fields,
                      LoadContext& ctx) {
    // Nested records build up a dotted name for error texts: key "x" inside field "offset" is
    // reported as "offset.x". The outer name is put back at the end, or the next field on the
    // outer level would be reported under this one.
    const std::string outerField = ctx.fieldName;
    // The loop follows the JSON, not the field list: a field the JSON leaves out keeps the value
    // the object already has, and a key that matches no field is an error.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* field = nullptr;
        for (const FieldInfo& f : fields) {
            if (f.name == it.key()) {
                field = &f;
                break;
            }
        }
        ctx.fieldName = outerField.empty() ? it.key() : outerField + "." + it.key();
        if (!field) {
            return ctx.Error("unknown field");
        }
        if (!field->Read(object, it.value(), ctx)) {
            return false;
        }
    }
    ctx.fieldName = outerField;
    return true;
}

// A null result has already been reported here, so the caller need not add an error of its own.
SceneObject* ResolveOrError(const std::string& path, LoadContext& ctx) {
    SceneObject* o = ctx.Resolve(path);
    if (!o) {
        ctx.Error("broken reference \"" + path + "\"");
    }
    return o;
}

}  // namespace detail

bool FieldCodec<bool>::Read(const json& j, bool& v, LoadContext& ctx) {
    if (!j.is_boolean()) {
        return ctx.Error(std::string("expected true or false, found ") + j.type_name());
    }
    v = j.get<bool>();
    return true;
}

bool FieldCodec<std::string>::Read(const json& j, std::string& v, LoadContext& ctx) {
    if (!j.is_string()) {
        return ctx.Error(std::string("expected a string, found ") + j.type_name());
    }
    v = j.get<std::string>();
    return true;
}

namespace {
// Writes only as many floats as the array holds, so the caller's initial values are the defaults
// for the rest; `out` must have room for maxCount. After a failure `out` may be partly written,
// which is why the codecs read into a local array and copy it only on success.
bool ReadFloats(const json& j, float* out, size_t minCount, size_t maxCount, LoadContext& ctx) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
        return ctx.Error(fmt::format("expected an array of {} to {} numbers", minCount, maxCount));
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            return ctx.Error("expected numbers in the array");
        }
        out[i] = j[i].get<float>();
    }
    return true;
}
}  // namespace

bool FieldCodec<Vec2>::Read(const json& j, Vec2& v, LoadContext& ctx) {
    float f[2] = {0, 0};
    if (!ReadFloats(j, f, 2, 2, ctx)) {
        return false;
    }
    v = {f[0], f[1]};
    return true;
}

bool FieldCodec<Vec3>::Read(const json& j, Vec3& v, LoadContext& ctx) {
    float f[3] = {0, 0, 0};
    // Two numbers are enough: [3, 4] gives (3, 4, 0).
    if (!ReadFloats(j, f, 2, 3, ctx)) {
        return false;
    }
    v = {f[0], f[1], f[2]};
    return true;
}

bool FieldCodec<Color>::Read(const json& j, Color& v, LoadContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // The digits are checked before std::stoi sees them, since it throws on text that is not a
        // number. "#ff8000" has 7 characters, so the pairs at 1, 3 and 5 give 255, 128 and 0, and
        // alpha becomes 255; the 9-character form takes alpha from the pair at 7.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            auto byte = [&](size_t at) {
                return static_cast<uint8_t>(std::stoi(s.substr(at, 2), nullptr, 16));
            };
            v = Color::Rgba8(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 255);
            return true;
        }
        return ctx.Error("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
    }
    // Starts from opaque white, so an array of three numbers leaves alpha at 1.
    float f[4] = {1, 1, 1, 1};
    if (!ReadFloats(j, f, 3, 4, ctx)) {
        return false;
    }
    v = {f[0], f[1], f[2], f[3]};
    return true;
}

bool FieldCodec<TemplateRef>::Read(const json& j, TemplateRef& v, LoadContext& ctx) {
    // A null means no template and is accepted. An empty string is not the same: TemplateExists
    // refuses it and the load fails.
    if (j.is_null()) {
        v.path.clear();
        return true;
    }
    if (!j.is_string()) {
        return ctx.Error(std::string("expected a template path, found ") + j.type_name());
    }
    v.path = j.get<std::string>();
    if (!ContentLoader::TemplateExists(v.path)) {
        return ctx.Error("missing template \"" + v.path + "\"");
    }
    return true;
}

bool FieldCodec<ResourceRef>::Read(const json& j, ResourceRef& v, LoadContext& ctx) {
    if (j.is_null()) {
        v.path.clear();
        return true;
    }
    if (!j.is_string()) {
        return ctx.Error(std::string("expected a resource path, found ") + j.type_name());
    }
    v.path = j.get<std::string>();
    // Checked at load time, so a wrong path is reported with the object and field that hold it
    // rather than at first use.
    if (!ContentLoader::ResourceExists(v.path)) {
        return ctx.Error("missing resource \"" + v.path + "\"");
    }
    return true;
}

// ---- files -----------------------------------------------------------------------------------

namespace {
std::string& Root() {
    static std::string root = TORVIK_CONTENT_DIR;
    return root;
}
// Keyed by the file path as the callers build it. The documents are const and shared: a holder
// keeps its document alive after ClearCache, and nobody may change one, since later builds read
// the same copy.
std::map<std::string, std::shared_ptr<const json>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<const json>, std::less<>> cache;
    return cache;
}

// Resource paths come from content and server data: keep them inside the content folder.
bool SafeRelativePath(std::string_view path) {
    // A backslash is refused because some systems take it as a separator, and a NUL because a C
    // file call would end the name there.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    // Whole components are compared, so "ui/../x" is refused while a name such as "a..b" passes.
    for (const auto& part : fs::path(std::string(path))) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

std::string TemplateFile(std::string_view resourcePath) {
    return Root() + "/resources/" + std::string(resourcePath) + ".json";
}
std::string SceneFile(std::string_view name) {
    return Root() + "/scenes/" + std::string(name) + ".json";
}

}  // namespace

void ContentLoader::SetContentRoot(std::string dir) {
    Root() = std::move(dir);
    // Without this, returning to an earlier root would give the documents cached before instead of
    // the files as they are now.
    ClearCache();
}

const std::string& ContentLoader::ContentRoot() {
    return Root();
}

void ContentLoader::ClearCache() {
    Cache().clear();
}

Result<ContentLoader::Document> ContentLoader::ReadJsonFile(const std::string& file) {
    auto& cache = Cache();
    // Only successful reads are in the cache, so a file that failed is tried again at the next
    // call.
    if (auto it = cache.find(file); it != cache.end()) {
        return Result<Document>::Ok(it->second);
    }
    std::error_code ec;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    // The file type is tested as well as the stream, because on some systems a directory opens
    // like a file. The stream was opened at its end, so tellg below gives the size.
    if (!fs::is_regular_file(file, ec) || !in) {
        return Result<Document>::Fail(file + ": cannot be read");
    }
    // One read of the whole file: the scene is a quarter of a megabyte read at start.
    std::string text(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        return Result<Document>::Fail(file + ": cannot be read");
    }
    Result<json> parsed = ParseContent(text, file);
    if (!parsed) {
        return Result<Document>::Fail(std::move(parsed.error));
    }
    auto shared = std::make_shared<const json>(std::move(*parsed.value));
    cache.emplace(file, shared);
    return Result<Document>::Ok(std::move(shared));
}

// The label is used in error texts only; nothing is read from disk or cached here.
Result<nlohmann::json> ContentLoader::ParseContent(std::string_view text,
                                                   const std::string& label) {
    // Building objects recurses into children: nesting is bounded before anything is built.
    if (!Json::WithinShape(text, Json::MaxDepth, Json::MaxMembers)) {
        return Result<json>::Fail(label + ": nested too deep or an object too large");
    }
    json parsed;
    std::string error;
    if (!JsonReader::Read(text, parsed, error, Json::MaxDepth)) {
        return Result<json>::Fail(label + ": not valid JSON (" + error + ")");
    }
    return Result<json>::Ok(std::move(parsed));
}

bool ContentLoader::TemplateExists(std::string_view resourcePath) {
    return SafeRelativePath(resourcePath) && fs::is_regular_file(TemplateFile(resourcePath));
}

bool ContentLoader::SceneExists(std::string_view name) {
    return SafeRelativePath(name) && fs::is_regular_file(SceneFile(name));
}

std::string ContentLoader::ResourceFile(std::string_view resourcePath,
                                        std::initializer_list<std::string_view> extensions) {
    if (!SafeRelativePath(resourcePath)) {
        return "";
    }
    const std::string base = Root() + "/resources/" + std::string(resourcePath);
    // The extensions are tried in the caller's order and the first existing file wins, so the
    // order is a preference. An empty result stands for both a refused path and no match.
    for (std::string_view ext : extensions) {
        std::string f = base + std::string(ext);
        if (fs::is_regular_file(f)) {
            return f;
        }
    }
    return "";
}

bool ContentLoader::ResourceExists(std::string_view resourcePath) {
    if (!SafeRelativePath(resourcePath)) {
        return false;
    }
    const fs::path base = fs::path(Root()) / "resources" / std::string(resourcePath);
    std::error_code ec;
    if (!fs::is_directory(base.parent_path(), ec)) {
        return false;
    }
    const std::string stem = base.filename().string();
    // The extension does not matter: "ui/icon" is found as icon.png or icon.json alike. Only the
    // last extension is dropped for the comparison, so icon.small.png counts as "icon.small" and
    // does not match "icon". Each call scans the folder.
    for (const auto& e : fs::directory_iterator(base.parent_path(), ec)) {
        if (e.is_regular_file() && e.path().stem().string() == stem) {
            return true;
        }
    }
    return false;
}

// ---- building --------------------------------------------------------------------------------

SceneObject* ContentLoader::NewBatchObject(const std::string& name, Transform* parent) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->inLoadBatch = true;
    return o;
}

// BuildObject writes selfActive directly and leaves hierarchyActive alone, so the whole tree is
// worked out here from the top down. An inactive object makes everything under it inactive,
// whatever the children's own flags say. Callers that go on to FinishBatch run this first.
void ContentLoader::SettleActive(SceneObject* o, bool parentActive) {
    o->hierarchyActive = parentActive && o->selfActive;
    for (Transform* c : o->transform().children()) {
        SettleActive(&c->sceneObject(), o->hierarchyActive);
    }
}

namespace {
bool ReadTransform(const json& entry, SceneObject& o, LoadContext& ctx) {
    Transform& t = o.transform();
    if (auto it = entry.find("position"); it != entry.end()) {
        Vec3 p;
        // The name is set before each read so that an error points to the right member, and
        // cleared at the end so that later errors about this object do not carry it.
        ctx.fieldName = "position";
        if (!FieldCodec<Vec3>::Read(*it, p, ctx)) {
            return false;
        }
        t.SetLocalPosition(p);
    }
    if (auto it = entry.find("rotation"); it != entry.end()) {
        Vec3 r;
        ctx.fieldName = "rotation";
        // A single number sets the angle about z, the usual turn in a 2D scene; an array gives the
        // angles one by one.
        if (it->is_number()) {
            r.z = it->get<float>();
        } else if (!FieldCodec<Vec3>::Read(*it, r, ctx)) {
            return false;
        }
        t.SetLocalEulerAngles(r);
    }
    if (auto it = entry.find("scale"); it != entry.end()) {
        Vec3 sc{1, 1, 1};
        ctx.fieldName = "scale";
        if (it->is_number()) {
            const float f = it->get<float>();
            sc = {f, f, f};
        } else if (!FieldCodec<Vec3>::Read(*it, sc, ctx)) {
            return false;
        } else if (it->size() == 2) {
            sc.z = 1;
        }
        t.SetLocalScale(sc);
    }
    ctx.fieldName.clear();
    return true;
}

// References inside a template are paths from its root, "." being the root itself.
std::function<SceneObject*(std::string_view)> RelativeTo(SceneObject*& root) {
    // Captures the caller's pointer variable by reference, not its value: the variable is still
    // null when the context is made and is filled in when BuildObject returns. It must therefore
    // outlive the context that holds this function.
    return [&root](std::string_view p) -> SceneObject* {
        if (!root) {
            return nullptr;
        }
        if (p.empty() || p == ".") {
            return root;
        }
        Transform* t = root->transform().Find(p);
        return t ? &t->sceneObject() : nullptr;
    };
}

// BuildObject refuses any member not listed here, so a new one has to be added both to this list
// and to the code that reads it.
const std::initializer_list<std::string_view> kObjectMembers = {
    "name",  "active",     "layer",    "position", "rotation",
    "scale", "components", "children", "template"};
}  // namespace

// Builds one entry and everything below it. Null means it failed before there was an object; a
// later failure returns the partial object with the error in ctx, so that the caller can destroy
// it. Callers must therefore test ctx.Failed() as well as the pointer. With `into` the entry fills
// that existing object instead of making a new one.
SceneObject* ContentLoader::BuildObject(const json& entry, Transform* parent,
                                        const std::string& parentPath, LoadContext& ctx, int depth,
                                        SceneObject* into) {
    if (!entry.is_object()) {
        ctx.objectPath = parentPath;
        ctx.Error("an object entry must be a JSON object");
        return nullptr;
    }
    std::string name = "Object";
    // The name is read before the other members because the path in every later error is made from
    // it.
    if (auto it = entry.find("name"); it != entry.end()) {
        if (!it->is_string()) {
            ctx.objectPath = parentPath;
            ctx.Error("\"name\" must be a string");
            return nullptr;
        }
        name = it->get<std::string>();
    }
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    ctx.objectPath = path;
    ctx.fieldName.clear();
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        bool known = false;
        for (std::string_view m : kObjectMembers) {
            known = known || it.key() == m;
        }
        // A misspelt member such as "childs" stops the load here instead of being silently
        // ignored.
        if (!known) {
            ctx.Error("unknown object member \"" + it.key() + "\"");
            return nullptr;
        }
    }
    // Children and template roots each count one level deeper, so a template that contains itself
    // ends here at depth 65 instead of exhausting the stack.
    if (depth > 64) {
        ctx.Error("objects nested too deeply (a template that contains itself?)");
        return nullptr;
    }

    SceneObject* o = nullptr;
    if (auto it = entry.find("template"); it != entry.end()) {
        if (!it->is_string()) {
            ctx.Error("\"template\" must be a resource path");
            return nullptr;
        }
        // An instance may still set its name, active flag, layer and transform; those are applied
        // to the template's root further down.
        if (entry.contains("components") || entry.contains("children")) {
            ctx.Error("an instance of a template takes no components or children of its own");
            return nullptr;
        }
        const std::string tpl = it->get<std::string>();
        const auto active = entry.find("active");
        // The build is put off only under a context with deferHidden, which PrepareScene sets and
        // the nested contexts below do not, so a hidden instance inside a template is built with
        // that template. If the file does not exist, the other branch runs and reports it together
        // with the scene's errors.
        if (ctx.deferHidden && !into && active != entry.end() && *active == false &&
            TemplateExists(tpl)) {
            // Hidden panels wait for their first showing: the first frame need not read them.
            o = NewBatchObject(name, parent);
            // The function keeps a bare pointer to the entry, so it also holds the document the
            // entry lies in; that share keeps the pointer valid even after ClearCache. deferHidden
            // must therefore be the document that is being built.
            World::Get().DeferBuild(
                *o, [doc = ctx.deferHidden, e = &entry, file = ctx.file(), parentPath, depth](
                        SceneObject& target) { BuildHidden(*e, file, parentPath, depth, target); });
        } else {
            // A refused path fails with an empty text, so the message below has no reason in
            // brackets; a file that cannot be read or parsed adds its own.
            const Result<Document> read = SafeRelativePath(tpl) ? ReadJsonFile(TemplateFile(tpl))
                                                                : Result<Document>::Fail("");
            if (!read) {
                ctx.Error("missing template \"" + tpl + "\"" +
                          (read.error.empty() ? "" : " (" + read.error + ")"));
                return nullptr;
            }
            const Document& doc = *read.value;
            // The template's own references are relative to its own root.
            SceneObject* nestedRoot = nullptr;
            // nestedRoot is declared before the context because the context's resolver refers to
            // it. Its fixups run as soon as this template is complete, so its references find
            // objects of this template and not of the surrounding file.
            LoadContext nested(TemplateFile(tpl), RelativeTo(nestedRoot));
            nestedRoot = BuildObject(*doc, parent, "", nested, depth + 1, into);
            if (nestedRoot) {
                nested.RunFixups();
            }
            // Each level adds its own prefix, so an error two templates down names both templates
            // on the way to it.
            for (const auto& e : nested.Errors()) {
                ctx.Error("in template \"" + tpl + "\": " + e);
            }
            if (!nestedRoot || nested.Failed()) {
                return nestedRoot;  // the caller tears the whole tree down
            }
            o = nestedRoot;
            // The entry's own name wins; without one the object keeps the name it has.
            o->SetName(name == "Object" && !entry.contains("name") ? o->name() : name);
            ctx.objectPath = path;
        }
    } else {
        o = into ? into : NewBatchObject(name, parent);
    }

    // From here on the values go onto the finished object. For a template instance they override
    // what the template's root set, and members the entry leaves out keep the template's values.
    // The flag is written directly because SettleActive works out the activity of the whole tree
    // later.
    if (auto it = entry.find("active"); it != entry.end()) {
        if (!it->is_boolean()) {
            ctx.Error("\"active\" must be true or false");
            return o;
        }
        o->selfActive = it->get<bool>();
    }
    if (auto it = entry.find("layer"); it != entry.end()) {
        if (!it->is_number_integer() || it->get<int>() < 0 || it->get<int>() > 31) {
            ctx.Error("\"layer\" must be an integer from 0 to 31");
            return o;
        }
        o->SetLayer(it->get<int>());
    }
    if (!ReadTransform(entry, *o, ctx)) {
        return o;
    }

    if (auto it = entry.find("components"); it != entry.end()) {
        if (!it->is_array()) {
            ctx.Error("\"components\" must be an array");
            return o;
        }
        for (const json& ce : *it) {
            ctx.objectPath = path;
            ctx.fieldName.clear();
            if (!ce.is_object() || !ce.contains("type") || !ce["type"].is_string()) {
                ctx.Error("a component entry needs a \"type\" name");
                return o;
            }
            const std::string typeName = ce["type"].get<std::string>();
            const ComponentType* type = ComponentRegistry::Find(typeName);
            if (!type) {
                ctx.Error("unknown component type \"" + typeName + "\"");
                return o;
            }
            auto component = type->Create();
            // The pointer is taken before Attach receives the unique_ptr; after that the component
            // belongs to the object and is destroyed with it if the load fails.
            Component* c = component.get();
            o->Attach(std::move(component));
            // The field readers cast a void pointer straight to the registered class, so they need
            // the address of that class, which can differ from the address of its Component base.
            void* target = type->cast(c);
            for (auto f = ce.begin(); f != ce.end(); ++f) {
                if (f.key() == "type") {
                    continue;
                }
                ctx.fieldName = f.key();
                // Handled here and not through the class's field list, so a component's own field
                // called "enabled" would never be reached. The flag can be set directly: the
                // component is not created yet, so there is no activation to announce.
                if (f.key() == "enabled") {
                    bool on = true;
                    if (!FieldCodec<bool>::Read(f.value(), on, ctx)) {
                        return o;
                    }
                    c->isEnabled = on;
                    continue;
                }
                // A key the class does not describe fails the load. Described fields that the
                // entry leaves out keep the values the constructor gave them.
                const FieldInfo* field = type->FindField(f.key());
                if (!field) {
                    ctx.Error("unknown field of " + type->name);
                    return o;
                }
                if (!field->Read(target, f.value(), ctx)) {
                    return o;
                }
            }
            ctx.fieldName.clear();
        }
    }
    if (auto it = entry.find("children"); it != entry.end()) {
        if (!it->is_array()) {
            ctx.Error("\"children\" must be an array");
            return o;
        }
        for (const json& child : *it) {
            // Both tests are needed, since a child that failed half-way still returns its object.
            // Returning o keeps the partial tree reachable from the root, where it is destroyed as
            // a whole.
            if (!BuildObject(child, &o->transform(), path, ctx, depth + 1) || ctx.Failed()) {
                return o;
            }
        }
    }
    return o;
}

// Builds, resolves and only then starts a tree, and returns null with nothing left behind on
// failure. Errors go to the caller's list when there is one, otherwise to the log. With
// runLifecycle false the tree is complete but FinishBatch is left out, as ValidateAll needs.
SceneObject* ContentLoader::InstantiateJson(const json& entry, const std::string& fileLabel,
                                            Transform* parent, std::vector<std::string>* errors,
                                            bool runLifecycle) {
    SceneObject* root = nullptr;
    LoadContext ctx(fileLabel, RelativeTo(root));
    root = BuildObject(entry, parent, "", ctx, 0);
    if (root && !ctx.Failed()) {
        // root must be assigned before this call, because the resolver reads it through the
        // reference given to RelativeTo.
        ctx.RunFixups();
    }
    if (ctx.Failed() || !root) {
        if (root) {
            World::DestroyImmediate(root);  // nothing ran yet, so no game code sees it
        }
        for (const auto& e : ctx.Errors()) {
            if (errors) {
                errors->push_back(e);
            } else {
                Log::Error("Content error: {0}", e);
            }
        }
        return nullptr;
    }
    // A new tree under an inactive parent starts inactive, even when its own root is marked
    // active.
    const bool parentActive = parent ? parent->sceneObject().activeInHierarchy() : true;
    SettleActive(root, parentActive);
    if (runLifecycle) {
        World::Get().FinishBatch({root});
    }
    return root;
}

SceneObject* ContentLoader::Instantiate(std::string_view resourcePath, Transform* parent) {
    if (!SafeRelativePath(resourcePath)) {
        Log::Error("Template path \"{0}\" is not a resource path", resourcePath);
        return nullptr;
    }
    const std::string file = TemplateFile(resourcePath);
    const Result<Document> doc = ReadJsonFile(file);
    if (!doc) {
        Log::Error("Template \"{0}\" cannot be loaded: {1}", resourcePath, doc.error);
        return nullptr;
    }
    // The local `doc` keeps its share of the document during the call, so the JSON stays valid
    // even if game code run by the lifecycle clears the cache.
    return InstantiateJson(**doc.value, file, parent, nullptr, true);
}

// ---- scenes ----------------------------------------------------------------------------------

Result<World::Builder> ContentLoader::PrepareScene(const std::string& name) {
    using R = Result<World::Builder>;
    if (!SafeRelativePath(name)) {
        return R::Fail("\"" + name + "\" is not a scene name");
    }
    const std::string file = SceneFile(name);
    // Reading and checking the outer shape happen now, before the World gets a builder, so a
    // missing or malformed file is known before any object is made. Errors inside the entries show
    // up only when the builder runs.
    Result<Document> read = ReadJsonFile(file);
    if (!read) {
        return R::Fail(std::move(read.error));
    }
    Document doc = std::move(*read.value);
    if (!doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array()) {
        return R::Fail(file + ": a scene file is {\"objects\": [...]}");
    }
    return R::Ok([doc, file](Scene& scene) {
        std::vector<SceneObject*> roots;
        // References are looked up in the whole scene, so an object under one root can refer to
        // another root. That is why the fixups wait until the last root is built.
        LoadContext ctx(file, [&scene](std::string_view p) { return scene.Find(p); });
        ctx.deferHidden = doc;
        for (const json& entry : (*doc)["objects"]) {
            SceneObject* r = BuildObject(entry, nullptr, "", ctx, 0);
            // The root is recorded before the failure test, so that a partly built one is
            // destroyed with the others.
            if (r) {
                roots.push_back(r);
            }
            if (ctx.Failed()) {
                break;
            }
        }
        if (!ctx.Failed()) {
            ctx.RunFixups();
        }
        if (ctx.Failed()) {
            for (SceneObject* r : roots) {
                World::DestroyImmediate(r);
            }
            for (const auto& e : ctx.Errors()) {
                Log::Error("Content error: {0}", e);
            }
            return false;
        }
        for (SceneObject* r : roots) {
            SettleActive(r, true);
        }
        // All roots go in one batch, after every one has been built, its references resolved and
        // its active flags settled.
        World::Get().FinishBatch(roots);
        return true;
    });
}

void ContentLoader::BuildHidden(const json& entry, const std::string& file,
                                const std::string& parentPath, int depth, SceneObject& o) {
    // An instance has no components or children of its own, so nothing outside the template
    // refers back into this build.
    LoadContext ctx(file, [](std::string_view) -> SceneObject* { return nullptr; });
    // BuildObject marks only the objects it makes itself, and this one was made when the scene was
    // built.
    o.inLoadBatch = true;
    Transform* parent = o.transform().parent();
    // The object is filled in place, so references to it made by the rest of the scene stay valid.
    // parentPath and depth are those of the scene build, which keeps error paths and the nesting
    // limit the same as for an immediate build.
    BuildObject(entry, parent, parentPath, ctx, depth, &o);
    if (!ctx.Failed()) {
        ctx.RunFixups();
    }
    if (ctx.Failed()) {
        for (const auto& e : ctx.Errors()) {
            Log::Error("Content error: {0}", e);
        }
        World::DestroyImmediate(&o);  // half a panel would be worse than none
        return;
    }
    SettleActive(&o, parent ? parent->sceneObject().activeInHierarchy() : true);
    World::Get().FinishBatch({&o});
}

void ContentLoader::InstallSceneLoader() {
    World::Get().SetSceneBuilder([](const std::string& name) -> World::Builder {
        Result<World::Builder> b = PrepareScene(name);
        if (!b) {
            Log::Error("Scene \"{0}\" cannot be loaded: {1}", name, b.error);
            // A null builder tells the World that the scene could not be prepared; the reason is
            // already in the log.
            return nullptr;
        }
        return std::move(*b.value);
    });
}

// ---- validation ------------------------------------------------------------------------------

namespace {
std::vector<std::pair<std::string, ContentLoader::TemplateCheck>>& TemplateChecks() {
    static std::vector<std::pair<std::string, ContentLoader::TemplateCheck>> checks;
    return checks;
}
}  // namespace

// The prefix is compared as plain text with the resource path: "ui/p" covers both "ui/panel" and
// "ui/popup", so a prefix meant for one folder should end in "/". Adding the same check twice runs
// it twice.
void ContentLoader::AddTemplateCheck(std::string prefix, TemplateCheck check) {
    TemplateChecks().emplace_back(std::move(prefix), std::move(check));
}

// Builds every scene and template without running its lifecycle and returns all errors found. One
// bad file does not stop the others; within a file the build ends at its first error.
std::vector<std::string> ContentLoader::ValidateAll() {
    std::vector<std::string> errors;
    std::error_code ec;
    std::vector<fs::path> files;
    for (const char* sub : {"scenes", "resources"}) {
        const fs::path dir = fs::path(Root()) / sub;
        if (!fs::is_directory(dir, ec)) {
            continue;
        }
        for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
            if (e.is_regular_file() && e.path().extension() == ".json") {
                files.push_back(e.path());
            }
        }
    }
    // Directory order depends on the file system; sorting gives the same error list on every
    // machine.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        const Result<Document> read = ReadJsonFile(f.string());
        if (!read) {
            errors.push_back(read.error);
            continue;
        }
        const Document& doc = *read.value;
        const bool isScene = f.parent_path().filename() == "scenes";
        std::vector<json> entries;
        if (isScene) {
            if (!doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array()) {
                errors.push_back(f.string() + ": a scene file is {\"objects\": [...]}");
                continue;
            }
            // Cross-root references need the whole scene: build it as children of one root.
            json wrapper = {{"name", "Scene"}, {"children", (*doc)["objects"]}};
            std::vector<std::string> found;
            SceneObject* root = nullptr;
            {
                // As in RelativeTo, root is null until the build returns. This context leaves
                // deferHidden alone, so hidden panels are built and checked here instead of
                // waiting for their first showing.
                LoadContext ctx(f.string(), [&root](std::string_view p) -> SceneObject* {
                    if (!root) {
                        return nullptr;
                    }
                    Transform* t = root->transform().Find(p);
                    return t ? &t->sceneObject() : nullptr;
                });
                root = BuildObject(wrapper, nullptr, "", ctx, 0);
                if (!ctx.Failed()) {
                    ctx.RunFixups();
                }
                for (auto e : ctx.Errors()) {
                    // Paths in a scene start at its roots; drop the wrapper's name.
                    const auto at = e.find(": Scene/");
                    if (at != std::string::npos) {
                        // Cuts the six characters of "Scene/" after the colon and space: "f.json:
                        // Scene/Canvas: ..." becomes "f.json: Canvas: ...".
                        e.erase(at + 2, 6);
                    }
                    errors.push_back(e);
                }
            }
            if (root) {
                World::DestroyImmediate(root);
            }
        } else {
            std::vector<std::string> found;
            if (SceneObject* root = InstantiateJson(*doc, f.string(), nullptr, &found, false)) {
                const fs::path rel = fs::relative(f, fs::path(Root()) / "resources", ec);
                // Turns a file back into the path content uses: resources/ui/shop.json becomes
                // "ui/shop", with forward slashes on every system so that the prefixes match.
                const std::string resourcePath = (rel.parent_path() / rel.stem()).generic_string();
                for (const auto& [prefix, check] : TemplateChecks()) {
                    // True when the path starts with the prefix. The checks see a tree with its
                    // fields and references in place but no lifecycle hook run, and a template
                    // that failed to build does not get this far.
                    if (resourcePath.rfind(prefix, 0) == 0) {
                        for (const auto& e : check(*root, resourcePath)) {
                            found.push_back(f.string() + ": " + e);
                        }
                    }
                }
                World::DestroyImmediate(root);
            }
            errors.insert(errors.end(), found.begin(), found.end());
        }
    }
    return errors;
}

}  // namespace Engine
