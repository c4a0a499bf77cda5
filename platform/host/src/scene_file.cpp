#include "host/scene_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/classdesc.h"
#include "host/interface.h"
#include "host/ioapi.h"
#include "host/iparamb2.h"

namespace {

constexpr USHORT kHeaderChunk = 0x1000;
constexpr USHORT kObjectsChunk = 0x1100;
constexpr USHORT kObjectChunk = 0x1110;
constexpr USHORT kClassChunk = 0x1111;
constexpr USHORT kDataChunk = 0x1112;
constexpr USHORT kRefsChunk = 0x1113;
constexpr USHORT kSceneChunk = 0x1200;
constexpr char kMagic[8] = {'L', 'U', 'M', 'O', 'S', 'C', 'N', 0};
constexpr std::uint32_t kVersion = 1;

std::string hex(std::uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%x", v);
    return s;
}

void writeClass(ISave& s, ReferenceTarget* obj) {
    s.BeginChunk(kClassChunk);
    Class_ID id = obj->ClassID();
    WriteValue(&s, obj->SuperClassID());
    WriteValue(&s, id.PartA());
    WriteValue(&s, id.PartB());
    if (auto* pb = dynamic_cast<IParamBlock2*>(obj)) {
        // A block is rebuilt from its descriptor, found through the class that declares it.
        ClassDesc2* cd = pb->GetDesc()->cd;
        Class_ID owner = cd ? cd->ClassID() : Class_ID(0, 0);
        WriteValue(&s, cd ? cd->SuperClassID() : SClass_ID(0));
        WriteValue(&s, owner.PartA());
        WriteValue(&s, owner.PartB());
        WriteValue(&s, static_cast<std::int16_t>(pb->ID()));
    }
    s.EndChunk();
}

}  // namespace

// Reads a scene file into objects that are linked into the scene only once all of it parsed.
class SceneLoader {
  public:
    SceneLoader(const std::uint8_t* data, std::size_t size) : in_(data, size) {}
    ~SceneLoader() {
        if (!committed_)
            for (ReferenceTarget* obj : objects_)
                if (obj)
                    obj->DeleteMe();
    }

    bool parse(std::string& error);
    void commit(Interface* ip);

  private:
    bool fail(std::string& error, const std::string& why) {
        error = why;
        return false;
    }
    bool parseObject(std::string& error);
    ReferenceTarget* create(ILoad& in, std::string& error);

    ILoad in_;
    std::vector<ReferenceTarget*> objects_;
    std::vector<std::vector<std::int32_t>> refs_;
    TimeValue time_ = 0;
    std::vector<std::int32_t> selection_;
    bool committed_ = false;
};

bool SceneLoader::parse(std::string& error) {
    char magic[8] = {};
    std::uint32_t version = 0;
    if (in_.OpenChunk() != IO_OK || in_.CurChunkID() != kHeaderChunk ||
        in_.Read(magic, sizeof magic, nullptr) != IO_OK ||
        std::memcmp(magic, kMagic, sizeof magic) != 0 || ReadValue(&in_, version) != IO_OK)
        return fail(error, "not a scene file");
    if (version != kVersion)
        return fail(error, "scene file version " + std::to_string(version) + " is not supported");
    in_.CloseChunk();

    IOResult res;
    bool settings = false;
    while ((res = in_.OpenChunk()) == IO_OK) {
        if (in_.CurChunkID() == kObjectsChunk) {
            while ((res = in_.OpenChunk()) == IO_OK) {
                if (in_.CurChunkID() == kObjectChunk && !parseObject(error))
                    return false;
                in_.CloseChunk();
            }
            if (res == IO_ERROR)
                return fail(error, "the object list is damaged");
        } else if (in_.CurChunkID() == kSceneChunk) {
            std::int32_t n = 0;
            if (ReadValue(&in_, time_) != IO_OK || ReadValue(&in_, n) != IO_OK || n < 0 ||
                static_cast<ULONG>(n) > in_.CurChunkLength() / 4)
                return fail(error, "the scene settings are damaged");
            selection_.resize(n);
            for (auto& id : selection_)
                if (ReadValue(&in_, id) != IO_OK)
                    return fail(error, "the scene settings are damaged");
            settings = true;
        }
        in_.CloseChunk();
    }
    // The settings come last: a file cut at a chunk boundary before them lacks them.
    if (res == IO_ERROR || !settings)
        return fail(error, "the scene file is cut short or damaged");
    return true;
}

ReferenceTarget* SceneLoader::create(ILoad& in, std::string& error) {
    SClass_ID sclass = 0;
    std::uint32_t a = 0, b = 0;
    if (ReadValue(&in, sclass) != IO_OK || ReadValue(&in, a) != IO_OK ||
        ReadValue(&in, b) != IO_OK) {
        error = "an object's class record is damaged";
        return nullptr;
    }
    if (sclass == BASENODE_CLASS_ID)
        return new INode;
    auto& classes = host::ClassDirectory::instance();
    if (sclass == PARAMETER_BLOCK2_CLASS_ID) {
        SClass_ID ownerS = 0;
        std::uint32_t oa = 0, ob = 0;
        std::int16_t blockId = 0;
        if (ReadValue(&in, ownerS) != IO_OK || ReadValue(&in, oa) != IO_OK ||
            ReadValue(&in, ob) != IO_OK || ReadValue(&in, blockId) != IO_OK) {
            error = "a parameter block's class record is damaged";
            return nullptr;
        }
        ClassDesc* cd = classes.find(ownerS, Class_ID(oa, ob));
        ParamBlockDesc2* desc = cd ? cd->GetParamBlockDescByID(blockId) : nullptr;
        if (!desc) {
            error = "parameter block " + std::to_string(blockId) + " of class Class_ID(" + hex(oa) +
                    ", " + hex(ob) + ") is not registered";
            return nullptr;
        }
        return CreateParameterBlock2(desc, nullptr);
    }
    ClassDesc* cd = classes.find(sclass, Class_ID(a, b));
    if (!cd) {
        error = "class Class_ID(" + hex(a) + ", " + hex(b) + ") of super class " + hex(sclass) +
                " is not registered by any loaded library";
        return nullptr;
    }
    auto* obj = dynamic_cast<ReferenceTarget*>(cd->Create(TRUE));
    if (!obj)
        error = std::string("class ") + cd->ClassName() + " did not create an object";
    return obj;
}

bool SceneLoader::parseObject(std::string& error) {
    ReferenceTarget* obj = nullptr;
    std::vector<std::int32_t> refs;
    IOResult res;
    std::string which = "object " + std::to_string(objects_.size());
    while ((res = in_.OpenChunk()) == IO_OK) {
        USHORT id = in_.CurChunkID();
        if (id == kClassChunk && !obj) {
            obj = create(in_, error);
            if (!obj)
                return false;
            objects_.push_back(obj);
        } else if (id == kDataChunk && obj) {
            int depth = in_.Depth();
            IOResult r = obj->Load(&in_);
            while (in_.Depth() > depth)
                in_.CloseChunk();
            if (r != IO_OK) {
                MSTR name;
                obj->GetClassName(name);
                return fail(error, which + " (" + name + ") is damaged");
            }
        } else if (id == kRefsChunk) {
            std::int32_t n = 0;
            if (ReadValue(&in_, n) != IO_OK || n < 0 ||
                static_cast<ULONG>(n) > in_.CurChunkLength() / 4)
                return fail(error, "the references of " + which + " are damaged");
            refs.resize(n);
            for (auto& r : refs)
                if (ReadValue(&in_, r) != IO_OK)
                    return fail(error, "the references of " + which + " are damaged");
        }
        in_.CloseChunk();
    }
    if (res == IO_ERROR)
        return fail(error, which + " is cut short or damaged");
    if (!obj)
        return fail(error, which + " has no class record");
    refs_.push_back(std::move(refs));
    return true;
}

void SceneLoader::commit(Interface* ip) {
    committed_ = true;
    ip->ResetScene();
    auto at = [&](std::int32_t id) -> ReferenceTarget* {
        return id >= 0 && static_cast<std::size_t>(id) < objects_.size() ? objects_[id] : nullptr;
    };
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        ReferenceTarget* obj = objects_[i];
        for (std::size_t j = 0; j < refs_[i].size() && static_cast<int>(j) < obj->NumRefs(); ++j) {
            ReferenceTarget* target = at(refs_[i][j]);
            if (target == obj)
                continue;
            obj->ReplaceReference(static_cast<int>(j), target);
            if (auto* pb = dynamic_cast<IParamBlock2*>(target); pb && !pb->GetOwner())
                pb->SetOwner(obj);
        }
    }
    for (ReferenceTarget* obj : objects_)
        if (auto* node = dynamic_cast<INode*>(obj)) {
            auto* parent = dynamic_cast<INode*>(at(node->loadedParentId_));
            if (parent)
                parent->AttachChild(node, 0);  // saved keys are relative to this parent
            // A damaged file may make a node its own ancestor; it stays in the scene at the top.
            if (!node->GetParentNode())
                ip->GetRootNode()->AttachChild(node);
            node->loadedParentId_ = -1;
        }
    ip->SetTime(time_);
    in_.RunPostLoadCallbacks();
    ip->ClearNodeSelection();
    for (std::int32_t id : selection_)
        if (auto* node = dynamic_cast<INode*>(at(id)))
            ip->SelectNode(node, 0);
    // What nothing refers to any more (blocks a class made before its saved ones arrived,
    // objects of a damaged reference list) goes.
    // Orphans can't be targets of one another's cascades: nothing refers to them.
    std::vector<ReferenceTarget*> orphans;
    for (ReferenceTarget* obj : objects_)
        if (!dynamic_cast<INode*>(obj) && !obj->HasDependents())
            orphans.push_back(obj);
    for (ReferenceTarget* obj : orphans)
        obj->DeleteMe();
}

namespace host {

std::vector<std::uint8_t> SaveScene(Interface* ip) {
    std::vector<ReferenceTarget*> objects;
    for (INode* n : ip->SceneNodes())
        objects.push_back(n);
    for (std::size_t i = 0; i < objects.size(); ++i)
        for (int j = 0; j < objects[i]->NumRefs(); ++j)
            if (ReferenceTarget* t = objects[i]->GetReference(j))
                if (std::find(objects.begin(), objects.end(), t) == objects.end())
                    objects.push_back(t);

    ISave s;
    s.SetRefIDs(std::vector<void*>(objects.begin(), objects.end()));
    s.BeginChunk(kHeaderChunk);
    ULONG n;
    s.Write(kMagic, sizeof kMagic, &n);
    WriteValue(&s, kVersion);
    s.EndChunk();
    s.BeginChunk(kObjectsChunk);
    for (ReferenceTarget* obj : objects) {
        s.BeginChunk(kObjectChunk);
        writeClass(s, obj);
        s.BeginChunk(kDataChunk);
        obj->Save(&s);
        s.EndChunk();
        s.BeginChunk(kRefsChunk);
        WriteValue(&s, static_cast<std::int32_t>(obj->NumRefs()));
        for (int j = 0; j < obj->NumRefs(); ++j)
            WriteValue(&s, static_cast<std::int32_t>(s.GetRefID(obj->GetReference(j))));
        s.EndChunk();
        s.EndChunk();
    }
    s.EndChunk();
    s.BeginChunk(kSceneChunk);
    WriteValue(&s, static_cast<std::int32_t>(ip->GetTime()));
    WriteValue(&s, static_cast<std::int32_t>(ip->GetSelNodeCount()));
    for (int i = 0; i < ip->GetSelNodeCount(); ++i)
        WriteValue(&s, static_cast<std::int32_t>(s.GetRefID(ip->GetSelNode(i))));
    s.EndChunk();
    return s.Bytes();
}

bool SaveSceneFile(Interface* ip, const std::string& path, std::string& error) {
    std::vector<std::uint8_t> bytes = SaveScene(ip);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool LoadScene(Interface* ip, const std::uint8_t* data, std::size_t size, std::string& error) {
    SceneLoader loader(data, size);
    if (!loader.parse(error))
        return false;
    loader.commit(ip);
    return true;
}

bool LoadSceneFile(Interface* ip, const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (!LoadScene(ip, bytes.data(), bytes.size(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace host
