// Render ids of node lists and the exclusion test the renderer-side code makes with them.
#include <gtest/gtest.h>

#include <host/interface.h>

#include "collect_render_ids.h"

namespace LumoUtils {
namespace {

TEST(RenderIDList, ExcludeAndIncludeListsAndTheEmptyList) {
    RenderIDList list;
    for (int id : {3, 5, 7})
        list.ids.append(id);
    struct Case {
        int id;
        bool excluded;  // by the exclude list; the include list answers the opposite
    } cases[] = {{1, false}, {3, true}, {4, false}, {5, true}, {7, true}, {8, false}};
    for (const Case& c : cases) {
        list.include = 0;
        EXPECT_EQ(isExcluded(list, c.id), c.excluded) << "exclude " << c.id;
        list.include = 1;
        EXPECT_EQ(isExcluded(list, c.id), !c.excluded) << "include " << c.id;
    }
    // The hit's id is compared in its low 16 bits, as the list stores them.
    list.include = 0;
    EXPECT_TRUE(isExcluded(list, 0x10005));
    RenderIDList empty;
    for (int include : {0, 1}) {
        empty.include = include;
        EXPECT_FALSE(isExcluded(empty, 3)) << "an empty list leaves out nothing";
    }
}

TEST(RenderIDList, GroupsGiveTheirMembersAndIdsKeepTheirLow16Bits) {
    Interface* ip = GetCOREInterface();
    auto node = [&](int id) {
        INode* n = ip->CreateObjectNode(nullptr);
        n->SetRenderID(id);
        return n;
    };
    INode* head = node(50);
    head->SetGroupHead(TRUE);
    INode* member = node(4);
    INode* hidden = node(6);
    hidden->Hide(TRUE);
    head->AttachChild(member);
    head->AttachChild(hidden);
    INode* big = node(0x12345);
    Table<int> ids(100);
    collectRenderIDs(ids, head);
    collectRenderIDs(ids, big);
    collectRenderIDs(ids, nullptr);
    ASSERT_EQ(ids.count(), 2);
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(ids[1], 0x2345);
    ip->ResetScene();
}

}  // namespace
}  // namespace LumoUtils
