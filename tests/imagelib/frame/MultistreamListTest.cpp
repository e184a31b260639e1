// Release of the output stream list.
#include "frame/Multistream.h"

#include "frame/Public.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

StreamNode* NewNode(uint32_t bytes)
{
    auto* node = static_cast<StreamNode*>(std::calloc(1, sizeof(StreamNode)));
    if (bytes != 0)
        node->data = AllocateMemory(nullptr, bytes, LF_ALLOC_ZEROFILL);
    return node;
}

TEST(MultistreamList, ReleaseFreesEveryNodeAndKeepsOutNumber)
{
    LFFreeStreamList();  // an empty list: nothing happens
    EXPECT_EQ(StreamLink, nullptr);

    StreamNode* gray = NewNode(64);
    StreamNode* bw = NewNode(8);
    StreamNode* empty = NewNode(0);  // a node that received no stream
    gray->next = bw;
    bw->prev = gray;
    bw->next = empty;
    empty->prev = bw;
    StreamLink = gray;
    OutNumber = 2;

    LFFreeStreamList();  // ASan's leak check sees anything left
    EXPECT_EQ(StreamLink, nullptr);
    EXPECT_EQ(OutNumber, 2);
}

}  // namespace
