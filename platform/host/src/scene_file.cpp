/*
 * Turns a scene into a stream of nested chunks and back, in memory or through a file on disk.
 * Saving collects the nodes, the environment map and all they refer to in one list, and an
 * object's place in that list is its id in the file. Loading runs in a fixed order: parse builds
 * the objects and reads their ids, link turns ids into pointers and checks them, and commit
 * replaces the scene. The object, kind and reference lists share the file's id as their index, so
 * they must grow together. Only commit is handed the scene, so a file refused earlier leaves it
 * alone.
 */
#include "host/scene_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "host/classdesc.h"
#include "host/interface.h"
#include "host/ioapi.h"
#include "host/iparamb2.h"
#include "host/texmap.h"

namespace {

// The header, objects and scene chunks stand side by side. The objects chunk holds one object
// chunk for each object, and that holds its class, data and references. The loader passes over an
// id it does not know, so a changed id makes old data count as absent, not as damaged.
constexpr USHORT kHeaderChunk = 0x1000;
constexpr USHORT kObjectsChunk = 0x1100;
constexpr USHORT kObjectChunk = 0x1110;
constexpr USHORT kClassChunk = 0x1111;
constexpr USHORT kDataChunk = 0x1112;
constexpr USHORT kRefsChunk = 0x1113;
constexpr USHORT kSceneChunk = 0x1200;
// All eight bytes are written and compared, the closing zero included.
constexpr char kMagic[8] = {'L', 'U', 'M', 'O', 'S', 'C', 'N', 0};
// parse takes this number and no other, so raising it shuts out every file saved under the old
// one. Data added at the end of a chunk can be told by the chunk's length instead, as the
// environment is.
constexpr std::uint32_t kVersion = 1;

std::string hex(std::uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%x", v);
    return s;
}

// Writes what create reads back, value by value, so order and widths must match on both sides.
// Each object gives its super class and the two parts of its class id; a parameter block adds its
// owner's three and its own number.
void writeClass(ISave& s, ReferenceTarget* obj) {
    s.BeginChunk(kClassChunk);
    Class_ID id = obj->ClassID();
    WriteValue(&s, obj->SuperClassID());
    WriteValue(&s, id.PartA());
    WriteValue(&s, id.PartB());
    if (auto* pb = dynamic_cast<IParamBlock2*>(obj)) {
        // A block is rebuilt from its descriptor, found through the class that declares it.
        ClassDesc2* cd = pb->GetDesc()->cd;
        // A descriptor that belongs to no class is written with zeros for its owner.
        Class_ID owner = cd ? cd->ClassID() : Class_ID(0, 0);
        WriteValue(&s, cd ? cd->SuperClassID() : SClass_ID(0));
        WriteValue(&s, owner.PartA());
        WriteValue(&s, owner.PartB());
        WriteValue(&s, static_cast<std::int16_t>(pb->ID()));
    }
    s.EndChunk();
}

}  // namespace

// Reads a scene file into objects, links and checks them apart from the scene, and only when
// all of it holds replaces the scene with them.
class SceneLoader {
  public:
    SceneLoader(const std::uint8_t* data, std::size_t size) : in_(data, size) {}
    ~SceneLoader() {
        // After commit the objects belong to the scene or are already deleted. Before it they
        // belong to this loader, whichever step failed.
        if (committed_)
            return;
        // Links among the loaded objects go first, so that deleting one never deletes another
        // that is still to be deleted here; what a class made for itself goes with it.
        std::unordered_set<ReferenceTarget*> loaded(objects_.begin(), objects_.end());
        for (ReferenceTarget* obj : objects_)
            for (int j = 0; j < obj->NumRefs(); ++j)
                if (loaded.count(obj->GetReference(j)))
                    obj->ReplaceReference(j, nullptr, FALSE);
        for (ReferenceTarget* obj : objects_)
            obj->DeleteMe();
    }

    bool parse(std::string& error);
    bool link(std::string& error);
    void commit(Interface* ip);

  private:
    // What each object is, found once as it is made: the checks ask it of every reference.
    struct Kind {
        ClassDesc2* cd = nullptr;  // null for nodes and blocks
        IParamBlock2* block = nullptr;
        INode* node = nullptr;
    };
    // Returns false in every case, so a check can set the message and leave in one statement.
    bool fail(std::string& error, const std::string& why) {
        error = why;
        return false;
    }
    bool parseObject(std::string& error);
    ReferenceTarget* create(ILoad& in, std::string& error);
    // Ids come straight from the file. One out of range gives null, and so does -1, which stands
    // for no object.
    ReferenceTarget* at(std::int32_t id) const {
        return id >= 0 && static_cast<std::size_t>(id) < objects_.size() ? objects_[id] : nullptr;
    }
    // Gives an empty Kind for an id out of range, so callers can test a field without checking the
    // id first. The bound is the size of objects_, so kinds_ must never be the shorter list.
    const Kind& kindAt(std::int32_t id) const {
        static const Kind none;
        return id >= 0 && static_cast<std::size_t>(id) < objects_.size() ? kinds_[id] : none;
    }
    std::string which(std::size_t i) const;
    bool linkReference(std::size_t i, int j, std::string& error);
    bool checkBlocks(std::size_t i, std::string& error);
    bool checkNode(std::size_t i, std::string& error);
    bool linkTarget(std::size_t i, std::string& error);

    // Kept after parsing, because commit still asks it to resolve node lists and to run the
    // callbacks left with it during loading.
    ILoad in_;
    std::vector<ReferenceTarget*> objects_;
    std::vector<Kind> kinds_;
    // The ids as read, one list for each object and one entry for each slot, with -1 for an empty
    // slot. They stay numbers until link, since an object may refer to one that comes later in the
    // file.
    std::vector<std::vector<std::int32_t>> refs_;
    TimeValue time_ = 0;
    std::vector<std::int32_t> selection_;
    std::int32_t environment_ = -1;
    std::int32_t useEnvironment_ = 0;
    bool committed_ = false;
};

bool SceneLoader::parse(std::string& error) {
    char magic[8] = {};
    std::uint32_t version = 0;
    // The tests run in order and stop at the first that fails, so the magic is compared only after
    // it was read in full.
    if (in_.OpenChunk() != IO_OK || in_.CurChunkID() != kHeaderChunk ||
        in_.Read(magic, sizeof magic, nullptr) != IO_OK ||
        std::memcmp(magic, kMagic, sizeof magic) != 0 || ReadValue(&in_, version) != IO_OK)
        return fail(error, "not a scene file");
    if (version != kVersion)
        return fail(error, "scene file version " + std::to_string(version) + " is not supported");
    in_.CloseChunk();

    bool hasObjects = false, hasScene = false;
    IOResult res;
    // OpenChunk ends the loop both at the end of the data and on damage; res keeps which it was
    // for the test after the loop.
    while ((res = in_.OpenChunk()) == IO_OK) {
        if (in_.CurChunkID() == kObjectsChunk && !hasObjects) {
            hasObjects = true;
            // Shares res with the outer loop, which sets it anew at its next turn, so damage in
            // the list has to be reported right after this loop.
            while ((res = in_.OpenChunk()) == IO_OK) {
                if (in_.CurChunkID() == kObjectChunk && !parseObject(error))
                    return false;
                in_.CloseChunk();
            }
            if (res == IO_ERROR)
                return fail(error, "the object list is damaged");
        } else if (in_.CurChunkID() == kSceneChunk && !hasScene) {
            hasScene = true;
            std::int32_t n = 0;
            if (ReadValue(&in_, time_) != IO_OK || ReadValue(&in_, n) != IO_OK || n < 0 ||
                static_cast<ULONG>(n) > in_.CurChunkLength() / 4)
                return fail(error, "the scene settings are damaged");
            // n was held against the chunk's length at four bytes an id, so a damaged count is
            // refused before it can ask for a huge list.
            selection_.resize(n);
            for (auto& id : selection_)
                if (ReadValue(&in_, id) != IO_OK)
                    return fail(error, "the scene settings are damaged");
            // The environment follows the selection; files saved before it have none.
            if (in_.CurChunkLength() >= 8u + 4u * static_cast<ULONG>(n) + 8u &&
                (ReadValue(&in_, environment_) != IO_OK ||
                 ReadValue(&in_, useEnvironment_) != IO_OK))
                return fail(error, "the scene settings are damaged");
        } else if (in_.CurChunkID() == kObjectsChunk || in_.CurChunkID() == kSceneChunk) {
            // A second object list would carry on the numbering of the first, and second settings
            // would overwrite the ones already read.
            return fail(error, "the scene file holds its objects or settings twice");
        }
        // Chunks with other ids reach this line unread and are passed over.
        in_.CloseChunk();
    }
    if (res == IO_ERROR)
        return fail(error, "the scene file is cut short or damaged");
    // A file cut on a chunk boundary reads as sound chunks; what it lost is missed here.
    if (!hasObjects)
        return fail(error, "the scene file has no object list (cut short?)");
    if (!hasScene)
        return fail(error, "the scene file has no scene settings (cut short?)");
    return true;
}

// Makes the object that a class record describes, in the order writeClass wrote it. A null result
// comes with the error set and ends the parse.
ReferenceTarget* SceneLoader::create(ILoad& in, std::string& error) {
    SClass_ID sclass = 0;
    std::uint32_t a = 0, b = 0;
    if (ReadValue(&in, sclass) != IO_OK || ReadValue(&in, a) != IO_OK ||
        ReadValue(&in, b) != IO_OK) {
        error = "an object's class record is damaged";
        return nullptr;
    }
    // The entry is added before the object is made, so back() is this object's in all the branches
    // below. If making it fails, the list is one too long, but nothing is linked after a failed
    // parse.
    kinds_.emplace_back();
    // Nodes are made directly and need no entry in the class directory.
    if (sclass == BASENODE_CLASS_ID)
        return kinds_.back().node = new INode;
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
        // The block's descriptor is found by way of the owner's class, so a block can be loaded
        // only if the library that declares that class is registered.
        ClassDesc* cd = classes.find(ownerS, Class_ID(oa, ob));
        ParamBlockDesc2* desc = cd ? cd->GetParamBlockDescByID(blockId) : nullptr;
        if (!desc) {
            error = "parameter block " + std::to_string(blockId) + " of class Class_ID(" + hex(oa) +
                    ", " + hex(ob) + ") is not registered";
            return nullptr;
        }
        // The block starts with no owner; linkReference sets it when an object takes the block.
        // That is how a second object claiming the same block is noticed.
        return kinds_.back().block = CreateParameterBlock2(desc, nullptr);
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
    // Stays null for a class whose description is not a ClassDesc2. Such an object counts as
    // having no block slots, and the block checks pass over it.
    kinds_.back().cd = dynamic_cast<ClassDesc2*>(cd);
    return obj;
}

// Reads one object chunk. The class record has to come before the data, since the data is read by
// the object that the record creates; data met earlier is passed over. The references may stand
// anywhere in the chunk.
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
            // Stored at once, so the destructor deletes the object if the rest of its chunk turns
            // out damaged.
            objects_.push_back(obj);
        } else if (id == kDataChunk && obj) {
            // An object's Load may return with chunks of its own still open. They are closed down
            // to the depth noted here, so that the CloseChunk below closes the data chunk and not
            // one inside it.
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
    // Added even when the object had no references chunk, so that refs_[i] goes on matching
    // objects_[i].
    refs_.push_back(std::move(refs));
    return true;
}

// Names an object for an error message, such as "object 3 (node)". A block is named after the
// class that declares it.
std::string SceneLoader::which(std::size_t i) const {
    ReferenceTarget* obj = objects_[i];
    std::string name;
    if (kinds_[i].node)
        name = "node";
    else if (IParamBlock2* pb = kinds_[i].block)
        name = std::string("parameter block of ") +
               (pb->GetDesc()->cd ? pb->GetDesc()->cd->ClassName() : "no class");
    else
        obj->GetClassName(name);
    return "object " + std::to_string(i) + " (" + name + ")";
}

// A reference that names an object the file holds, of the kind the slot expects: a slot of
// one of the class's blocks holds that block and nothing else; any other slot holds what the
// object's own SetReference takes, as long as it closes no cycle.
bool SceneLoader::linkReference(std::size_t i, int j, std::string& error) {
    ReferenceTarget* obj = objects_[i];
    const std::int32_t id = refs_[i][j];
    if (id == -1)
        return true;  // the slot stays as the class made it; a lost block is found below
    // Builds messages such as "reference 0 of object 2 (node) names object 9, which the file does
    // not hold". A target that exists is described in full, a missing one by its number alone.
    auto refuse = [&](const std::string& why) {
        std::string ref = "reference " + std::to_string(j) + " of " + which(i) + " names ";
        ref += at(id) ? which(static_cast<std::size_t>(id)) : "object " + std::to_string(id);
        return fail(error, ref + why);
    };
    // An id below -1 is not an empty slot; it finds nothing here and is refused like one past the
    // end.
    ReferenceTarget* target = at(id);
    if (!target)
        return refuse(", which the file does not hold");
    if (target == obj)
        return refuse(", which would close a cycle of references");
    // id is in range from here on, because at() found an object for it, so the list can be indexed
    // directly.
    IParamBlock2* pb = kinds_[id].block;
    ClassDesc2* cd = kinds_[i].cd;
    // Set when one of the class's descriptors names j as its reference number. Nodes and blocks
    // have no cd, so it stays false for them.
    bool blockSlot = false;
    if (cd)
        for (int d = 0; d < cd->NumParamBlockDescs(); ++d)
            if (cd->GetParamBlockDesc(d)->ref_no == j)
                blockSlot = true;
    // The class and the slot number must both fit: block 0 of one class cannot stand in for block
    // 0 of another. Where blockSlot is false, no block is taken at all.
    if (pb && (!blockSlot || pb->GetDesc()->cd != cd || pb->GetDesc()->ref_no != j))
        return refuse(", which is not a block of this slot");
    // A block has one owner. If a second object names it, the owner set by the first gives it
    // away.
    if (pb && pb->GetOwner() && pb->GetOwner() != obj)
        return refuse(", which is already the block of another object");
    if (blockSlot && !pb)
        return refuse(" where the class keeps a parameter block");
    // The object itself decides whether it takes the target; the cycle is looked up afterwards
    // only to choose the message.
    if (obj->ReplaceReference(j, target) != REF_SUCCEED)
        return refuse(obj->CycleThrough(target).empty()
                          ? ", which it does not take"
                          : ", which would close a cycle of references");
    // Set only after the slot has taken the block, so a refused block is not left with an owner.
    if (pb)
        pb->SetOwner(obj);
    return true;
}

// Every block a class always makes is one the file holds, its own: the class's code relies
// on the block, and one the class made afresh would lose the saved values.
bool SceneLoader::checkBlocks(std::size_t i, std::string& error) {
    ClassDesc2* cd = kinds_[i].cd;
    if (!cd)
        return true;
    for (int d = 0; d < cd->NumParamBlockDescs(); ++d) {
        ParamBlockDesc2* desc = cd->GetParamBlockDesc(d);
        // Blocks without this flag may be missing from the file.
        if (!(desc->flags & P_AUTO_CONSTRUCT))
            continue;
        // The file may list fewer references than the class has slots. A slot past the end of the
        // list counts as lost, the same as one with -1.
        const auto slot = static_cast<std::size_t>(desc->ref_no);
        IParamBlock2* pb = slot < refs_[i].size() ? kindAt(refs_[i][slot]).block : nullptr;
        // It is not enough that the file names the right block: the last test makes sure that the
        // object really holds it after linking.
        if (!pb || pb->GetDesc() != desc || objects_[i]->GetReference(desc->ref_no) != pb)
            return fail(error,
                        which(i) + " has lost its parameter block " + std::to_string(desc->ID));
    }
    return true;
}

// A node's parent is a node of the file and never the node itself or one of its children.
bool SceneLoader::checkNode(std::size_t i, std::string& error) {
    INode* node = kinds_[i].node;
    if (!node)
        return true;
    // Counts the way up, because a loop need not pass through this node. With 5 under 3, 3 under 4
    // and 4 under 3, the walk from 5 never meets 5 again, and only the count ends it.
    std::size_t steps = 0;
    for (std::int32_t p = node->loadedParentId_; p != -1; ++steps) {
        INode* parent = kindAt(p).node;
        if (!parent)
            return fail(error, which(i) + " names object " + std::to_string(p) +
                                   " as its parent, which is not a node of the file");
        if (parent == node || steps > objects_.size())
            return fail(error, which(i) + " is its own ancestor");
        p = parent->loadedParentId_;
    }
    return true;
}

// A node's target is another node of the file that does not look back at it.
bool SceneLoader::linkTarget(std::size_t i, std::string& error) {
    INode* node = kinds_[i].node;
    if (!node || node->loadedTargetId_ == -1)
        return true;
    const std::int32_t id = node->loadedTargetId_;
    // Cleared whether or not the target proves good, since the id has no meaning once loading is
    // over.
    node->loadedTargetId_ = -1;
    INode* target = kindAt(id).node;
    if (!target)
        return fail(error, which(i) + " names object " + std::to_string(id) +
                               " as its target, which is not a node of the file");
    // SetTarget refuses a target that leads back to this node, so the links made in earlier turns
    // count in the check.
    if (!node->SetTarget(target))
        return fail(error, which(i) + " would look at itself through its target");
    return true;
}

bool SceneLoader::link(std::string& error) {
    // All references are linked before the first block is checked, because checkBlocks looks at
    // what the slots hold by then.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        // The file and the class may differ in their number of slots. With 3 saved and 2 in the
        // class, the third is ignored; with 1 saved, the second slot stays as the class made it.
        const int n = std::min(static_cast<int>(refs_[i].size()), objects_[i]->NumRefs());
        for (int j = 0; j < n; ++j)
            if (!linkReference(i, j, error))
                return false;
    }
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (!checkBlocks(i, error) || !checkNode(i, error))
            return false;
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (!linkTarget(i, error))
            return false;
    // commit casts these ids to nodes without a test of its own, so an id that is not a node must
    // be stopped here.
    for (std::int32_t id : selection_)
        if (!kindAt(id).node)
            return fail(error, "the selection names object " + std::to_string(id) +
                                   ", which is not a node of the file");
    if (environment_ != -1 && !dynamic_cast<Texmap*>(at(environment_)))
        return fail(error, "the environment names object " + std::to_string(environment_) +
                               ", which is not a texture map of the file");
    return true;
}

void SceneLoader::commit(Interface* ip) {
    // Set before the scene is touched: from here the objects pass to the scene, and the destructor
    // must not delete them as well.
    committed_ = true;
    // The old scene goes only now, when parse and link have both succeeded.
    ip->ResetScene();
    for (const Kind& kind : kinds_)
        if (INode* node = kind.node) {
            if (INode* parent = kindAt(node->loadedParentId_).node)
                parent->AttachChild(node, 0);  // saved keys are relative to this parent
            // Nodes whose saved parent is -1 go under the root. The order in the file does not
            // matter: a child may join a parent that gets its own place in a later turn.
            if (!node->GetParentNode())
                ip->GetRootNode()->AttachChild(node);
            node->loadedParentId_ = -1;
        }
    // Node lists name their nodes by scene id; only a node may fill such a slot.
    std::vector<void*> nodes(objects_.size(), nullptr);
    // Entries that are not nodes stay null, so the position in the list is still the id from the
    // file.
    for (std::size_t i = 0; i < objects_.size(); ++i)
        nodes[i] = kinds_[i].node;
    // Done before the callbacks run, so that they find the node lists filled in and the time and
    // environment set.
    in_.ResolveBackpatches(nodes);
    ip->SetTime(time_);
    // With an id of -1 at() gives null, which leaves the scene without an environment map.
    ip->SetEnvironmentMap(dynamic_cast<Texmap*>(at(environment_)));
    ip->SetUseEnvironmentMap(useEnvironment_ != 0);
    in_.RunPostLoadCallbacks();
    ip->ClearNodeSelection();
    for (std::int32_t id : selection_)
        ip->SelectNode(static_cast<INode*>(at(id)), 0);
    // What nothing refers to any more (blocks a class made before its saved ones arrived,
    // objects no reference names) goes.
    // Orphans can't be targets of one another's cascades: nothing refers to them.
    std::vector<ReferenceTarget*> orphans;
    // The orphans are listed first and deleted afterwards. Deleting during this walk could take
    // along an object further down the list, which would then be asked for its dependents after it
    // was gone. Nodes are left out, since the tree holds them.
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (!kinds_[i].node && !objects_[i]->HasDependents())
            orphans.push_back(objects_[i]);
    for (ReferenceTarget* obj : orphans)
        obj->DeleteMe();
}

namespace host {

std::vector<std::uint8_t> SaveScene(Interface* ip) {
    std::vector<ReferenceTarget*> objects;
    for (INode* n : ip->SceneNodes())
        objects.push_back(n);
    if (ReferenceTarget* env = ip->GetEnvironmentMap())
        objects.push_back(env);
    // The list grows while it is walked, so it is indexed and its size is read anew at each turn;
    // an iterator would not survive push_back. The search keeps an object that several others
    // share, such as a material on two nodes, from being written twice.
    for (std::size_t i = 0; i < objects.size(); ++i)
        for (int j = 0; j < objects[i]->NumRefs(); ++j)
            if (ReferenceTarget* t = objects[i]->GetReference(j))
                if (std::find(objects.begin(), objects.end(), t) == objects.end())
                    objects.push_back(t);

    // Ids are looked up by address, and the address of a node may differ from that of its
    // ReferenceTarget part. The lookup must use the same form of pointer as the list below.
    auto refId = [](ISave& save, ReferenceTarget* t) {
        auto* node = dynamic_cast<INode*>(t);
        return node ? save.GetRefID(node) : save.GetRefID(t);
    };
    // Nodes are named by their own address, as node lists ask for them.
    std::vector<void*> ids;
    // Keeps the order of objects, which is also the order of writing, so the place in this list is
    // the number that parse gives the object.
    for (ReferenceTarget* obj : objects)
        if (auto* node = dynamic_cast<INode*>(obj))
            ids.push_back(node);
        else
            ids.push_back(obj);
    ISave s;
    s.SetRefIDs(std::move(ids));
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
        // The count goes first, even when it is 0, and the ids follow in slot order, which
        // linkReference relies on.
        WriteValue(&s, static_cast<std::int32_t>(obj->NumRefs()));
        for (int j = 0; j < obj->NumRefs(); ++j)
            WriteValue(&s, static_cast<std::int32_t>(refId(s, obj->GetReference(j))));
        s.EndChunk();
        s.EndChunk();
    }
    s.EndChunk();
    s.BeginChunk(kSceneChunk);
    WriteValue(&s, static_cast<std::int32_t>(ip->GetTime()));
    WriteValue(&s, static_cast<std::int32_t>(ip->GetSelNodeCount()));
    for (int i = 0; i < ip->GetSelNodeCount(); ++i)
        WriteValue(&s, static_cast<std::int32_t>(s.GetRefID(ip->GetSelNode(i))));
    ReferenceTarget* env = ip->GetEnvironmentMap();
    // The environment pair must stay last. parse looks for it only if the chunk has room for 8 +
    // 4n + 8 bytes: with two nodes selected that is 24, and a chunk of 16 loads as one without an
    // environment.
    WriteValue(&s, static_cast<std::int32_t>(s.GetRefID(env)));
    WriteValue(&s, static_cast<std::int32_t>(ip->GetUseEnvironmentMap() ? 1 : 0));
    s.EndChunk();
    return s.Bytes();
}

bool SaveSceneFile(Interface* ip, const std::string& path, std::string& error) {
    std::vector<std::uint8_t> bytes = SaveScene(ip);
    // Opened after the scene has been turned into bytes. A file already at that path is emptied
    // first.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// On false, error says why and the scene is as it was; the objects read so far go with the loader.
bool LoadScene(Interface* ip, const std::uint8_t* data, std::size_t size, std::string& error) {
    SceneLoader loader(data, size);
    // link counts on the complete lists of a successful parse, so it is not called after a failed
    // one.
    if (!loader.parse(error) || !loader.link(error))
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
        // Puts the path before the loader's own message, as in "a.scn: not a scene file".
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace host
