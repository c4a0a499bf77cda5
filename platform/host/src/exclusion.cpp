/*
 * Answers the exclusion-list dialog through a callback and moves node lists and name lists to and
 * from scene files. A node list is saved as reference ids and a name list as zero-ended strings,
 * both after a flags word and a count. On load the node pointers are filled in later by
 * backpatching, so the list must keep its storage until then. A name list can also be turned into
 * a node list by looking its names up in the scene.
 */
#include "host/exclusion.h"

#include <cstring>

#include "host/interface.h"

namespace {
constexpr int kMaxListNodes = 1 << 24;  // refuses claimed counts no scene could hold

host::ExclusionListAnswer& exclusionListAnswer() {
    static host::ExclusionListAnswer answer;
    return answer;
}
}  // namespace

// With no list or no callback the dialog counts as cancelled. The callback edits the caller's list
// directly, which is why a copy is taken before it runs.
int Interface::DoExclusionListDialog(ExclList* list, BOOL doShadows) {
    const host::ExclusionListAnswer& answer = exclusionListAnswer();
    if (!list || !answer)
        return FALSE;
    // A cancelled dialog leaves the list as it found it, whatever was edited in it.
    ExclList before = *list;
    const int ok = answer(*list, doShadows);
    if (!ok)
        *list = before;
    return ok ? TRUE : FALSE;
}

namespace host {
void SetExclusionListDialogAnswer(ExclusionListAnswer answer) {
    exclusionListAnswer() = std::move(answer);
}
}  // namespace host

// Swaps each node for its merged counterpart and drops null entries and nodes that have none, so
// the list can shrink but keeps its order.
void ExclList::OnMerge(IMergeManager* imm) {
    if (!imm)
        return;
    std::vector<INode*> kept;
    for (INode* n : nodes_)
        if (INode* merged = n ? imm->GetMergedNode(n) : nullptr)
            kept.push_back(merged);
    nodes_ = std::move(kept);
}

IOResult ExclList::Save(ISave* isave) {
    int count = Count();
    if (WriteValue(isave, flags_) != IO_OK || WriteValue(isave, count) != IO_OK)
        return IO_ERROR;
    for (INode* n : nodes_)
        if (WriteValue(isave, isave->GetRefID(n)) != IO_OK)
            return IO_ERROR;
    return IO_OK;
}

IOResult ExclList::Load(ILoad* iload) {
    DWORD flags = 0;
    int count = 0;
    // The count is checked before anything is allocated: ten ids take 40 bytes, so a shorter chunk
    // is refused.
    if (ReadValue(iload, flags) != IO_OK || ReadValue(iload, count) != IO_OK || count < 0 ||
        count > kMaxListNodes || std::size_t(count) * sizeof(int) > iload->CurChunkLength())
        return IO_ERROR;
    // The ids are read into a temporary first, so a failed read leaves the list and its flags
    // untouched.
    std::vector<int> ids(static_cast<std::size_t>(count));
    for (int& id : ids)
        if (ReadValue(iload, id) != IO_OK)
            return IO_ERROR;
    flags_ = flags;
    // Sizing comes before the loop because each backpatch keeps the address of a slot; a later
    // resize could move the slots. A negative id gets no backpatch.
    SetSize(count);
    for (int i = 0; i < count; ++i)
        if (ids[std::size_t(i)] >= 0)
            iload->RecordBackpatch(ids[std::size_t(i)],
                                   reinterpret_cast<void**>(&nodes_[std::size_t(i)]));
    return IO_OK;
}

IOResult NameTab::Save(ISave* isave) {
    int count = Count();
    if (WriteValue(isave, flags_) != IO_OK || WriteValue(isave, count) != IO_OK)
        return IO_ERROR;
    for (const std::string& n : names_)
        if (isave->WriteCString(n.c_str()) != IO_OK)
            return IO_ERROR;
    return IO_OK;
}

IOResult NameTab::Load(ILoad* iload) {
    int count = 0;
    // Even an empty name takes one byte for its terminator, so a count above the chunk length
    // cannot be genuine.
    if (ReadValue(iload, flags_) != IO_OK || ReadValue(iload, count) != IO_OK || count < 0 ||
        std::size_t(count) > iload->CurChunkLength())
        return IO_ERROR;
    names_.clear();
    for (int i = 0; i < count; ++i) {
        std::string name;
        for (char c = 1;;) {
            if (ReadValue(iload, c) != IO_OK)
                return IO_ERROR;
            if (!c)
                break;
            name += c;
        }
        names_.push_back(std::move(name));
    }
    return IO_OK;
}

namespace host {

void ConvertNameTabToExclList(Interface* ip, const NameTab& names, ExclList& list) {
    list.SetSize(0);
    // Clears every flag first, so that flags left in the list do not mix with those of the names.
    list.SetFlag(0xffffffffu, FALSE);
    list.SetFlag(names.Flags());
    if (!ip)
        return;
    // Names with no node in the scene are dropped, so the result can be shorter than the name
    // list.
    for (int i = 0; i < names.Count(); ++i)
        if (INode* n = ip->GetINodeByName(names[i]))
            list.Append(n);
}

}  // namespace host
