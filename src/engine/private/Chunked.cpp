/*
 * Supplies the fixed-size blocks behind Chunked, from the innermost living BlockRecycling of the
 * thread if there is one, else from the heap.
 */
#include "Chunked.h"

#include <new>

namespace {

thread_local std::vector<void*>* recycled = nullptr;

} // namespace

void* acquireBlock()
{
    if (recycled && !recycled->empty()) {
        void* block = recycled->back();
        recycled->pop_back();
        return block;
    }
    return ::operator new(chunkedBlockBytes);
}

void releaseBlock(void* block)
{
    if (recycled)
        recycled->push_back(block);
    else
        ::operator delete(block);
}

BlockRecycling::BlockRecycling() : outer_(recycled)
{
    recycled = &blocks_;
}

BlockRecycling::~BlockRecycling()
{
    // Restored first, so leftover blocks pass to the enclosing recycler or are freed, not pushed
    // back into blocks_.
    recycled = outer_;
    for (void* block : blocks_)
        releaseBlock(block);
}
