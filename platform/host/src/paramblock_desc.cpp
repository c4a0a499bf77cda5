/*
 * Describes parameter blocks: the definitions, rollouts and class they belong to, plus the helpers
 * that sort parameter types into families. The constructors funnel into the one taking a vector,
 * which registers the description with its class; the rollout variants then add their rollouts and
 * mirror the first into the single-rollout fields. Lookups by id or name scan the definitions in
 * order. The type tests decide which storage and which setters a block uses for a parameter.
 */
#include <cstring>

#include "host/classdesc.h"
#include "host/iparamb2.h"
#include "host/iparamm2.h"

ParamBlockDesc2::ParamBlockDesc2(BlockID id, const char* internalName, int localName,
                                 ClassDesc2* classDesc, int blockFlags, int refNo,
                                 std::initializer_list<ParamDef> params)
    : ParamBlockDesc2(id, internalName, localName, classDesc, blockFlags, refNo,
                      std::vector<ParamDef>(params)) {}

ParamBlockDesc2::ParamBlockDesc2(BlockID id, const char* internalName, int localName,
                                 ClassDesc2* classDesc, int blockFlags, int refNo,
                                 std::vector<ParamDef> params)
    : ID(id),
      int_name(internalName),
      local_name(localName),
      cd(classDesc),
      flags(blockFlags),
      ref_no(refNo),
      paramdefs(std::move(params)) {
    // Runs inside the delegated constructor, before the rollout variants fill in rollouts, so the
    // class receives a description whose rollouts are still empty.
    if (cd)
        cd->AddParamBlockDesc(this);
}

ParamBlockDesc2::ParamBlockDesc2(BlockID id, const char* internalName, int localName,
                                 ClassDesc2* classDesc, int blockFlags, int refNo,
                                 const Rollout& rollout, std::initializer_list<ParamDef> params)
    : ParamBlockDesc2(id, internalName, localName, classDesc, blockFlags, refNo, params) {
    rollouts = {rollout};
    useFirstRollout();
}

// Adds P_MULTIMAP to the caller's flags, so a block built from a list is marked that way even if
// the list has one rollout.
ParamBlockDesc2::ParamBlockDesc2(BlockID id, const char* internalName, int localName,
                                 ClassDesc2* classDesc, int blockFlags, int refNo,
                                 const std::vector<Rollout>& maps,
                                 std::initializer_list<ParamDef> params)
    : ParamBlockDesc2(id, internalName, localName, classDesc, blockFlags | P_MULTIMAP, refNo,
                      params) {
    rollouts = maps;
    useFirstRollout();
}

// These fields are copies, not links: a later change to the first rollout must be made in both
// places, as SetUserDlgProc does. Without rollouts they keep their initial values.
void ParamBlockDesc2::useFirstRollout() {
    if (rollouts.empty())
        return;
    dlg_template = rollouts[0].dialogId;
    title = rollouts[0].titleId;
    test_flags = rollouts[0].testFlags;
    rollup_flags = rollouts[0].rollupFlags;
    dlgProc = rollouts[0].dlgProc;
}

const Rollout* ParamBlockDesc2::GetRollout(MapID id) const {
    for (const Rollout& r : rollouts)
        if (r.map == id)
            return &r;
    return nullptr;
}

// The first of a repeated id wins, the same rule the block's own id table follows.
int ParamBlockDesc2::IDtoIndex(ParamID id) const {
    for (int i = 0; i < Count(); ++i)
        if (paramdefs[i].ID == id)
            return i;
    return -1;
}

const ParamDef* ParamBlockDesc2::FindParamDef(ParamID id) const {
    int i = IDtoIndex(id);
    return i < 0 ? nullptr : &paramdefs[i];
}

// A null name matches nothing and gives null.
const ParamDef* ParamBlockDesc2::FindParamDef(const char* internalName) const {
    for (const ParamDef& d : paramdefs)
        if (internalName && std::strcmp(d.int_name, internalName) == 0)
            return &d;
    return nullptr;
}

// The reference leads into the live table, which existing blocks point at, so an edited range
// takes effect in them too. An edited type would not fully: blocks work out their kind and
// integral flag when they are built.
ParamDef& ParamBlockDesc2::GetParamDef(ParamID id) {
    int i = IDtoIndex(id);
    if (i >= 0)
        return paramdefs[i];
    // An unknown id reads as an empty definition rather than running off the table.
    static ParamDef none;
    // The fallback is shared by all failed lookups, so it is cleared each time; otherwise a
    // caller's writes to it would show up in the next one.
    none = ParamDef();
    return none;
}

// A new numeric type must be added here, and to isIntegral if it holds whole numbers; otherwise
// blocks refuse to set or read it as a number. The four families must not overlap, since blocks
// test them one after another.
bool IsNumberType(ParamType2 type) {
    switch (BaseType(type)) {
        case TYPE_FLOAT:
        case TYPE_INT:
        case TYPE_BOOL:
        case TYPE_ANGLE:
        case TYPE_PCNT_FRAC:
        case TYPE_WORLD:
        case TYPE_COLOR_CHANNEL:
        case TYPE_TIMEVALUE:
        case TYPE_RADIOBTN_INDEX:
        case TYPE_INDEX:
            return true;
        default:
            return false;
    }
}

bool IsVectorType(ParamType2 type) {
    return BaseType(type) == TYPE_RGBA || BaseType(type) == TYPE_POINT3;
}
bool IsTextType(ParamType2 type) {
    return BaseType(type) == TYPE_STRING || BaseType(type) == TYPE_FILENAME;
}

bool IsRefType(ParamType2 type) {
    ParamType2 b = BaseType(type);
    return b == TYPE_MTL || b == TYPE_TEXMAP || b == TYPE_INODE || b == TYPE_REFTARG;
}

const char* ParamTypeName(ParamType2 type) {
    switch (BaseType(type)) {
        case TYPE_FLOAT:
            return "float";
        case TYPE_INT:
            return "int";
        case TYPE_RGBA:
            return "color";
        case TYPE_POINT3:
            return "point3";
        case TYPE_BOOL:
            return "bool";
        case TYPE_ANGLE:
            return "angle";
        case TYPE_PCNT_FRAC:
            return "percent";
        case TYPE_WORLD:
            return "world";
        case TYPE_STRING:
            return "string";
        case TYPE_FILENAME:
            return "filename";
        case TYPE_COLOR_CHANNEL:
            return "color channel";
        case TYPE_TIMEVALUE:
            return "time";
        case TYPE_RADIOBTN_INDEX:
            return "radio index";
        case TYPE_MTL:
            return "material";
        case TYPE_TEXMAP:
            return "texmap";
        case TYPE_INODE:
            return "node";
        case TYPE_REFTARG:
            return "reference";
        case TYPE_INDEX:
            return "index";
        default:
            return "unknown";
    }
}

// The handler lives in up to three places: the description, its first rollout and a map already
// open for it. Updating all of them makes the change reach the open rollout as well as those
// created later.
void ParamBlockDesc2::SetUserDlgProc(ParamMap2UserDlgProc* proc) {
    dlgProc = proc;
    if (!rollouts.empty())
        rollouts[0].dlgProc = proc;
    if (cd)
        if (IParamMap2* map = cd->GetParamMap(this))
            map->SetUserDlgProc(proc);
}
