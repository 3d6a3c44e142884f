#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

// Every full block is this many bytes, whatever it holds.
constexpr size_t chunkedBlockBytes = 65536;

void* acquireBlock();
void releaseBlock(void* block);

// While one lives (on the user-interface thread), blocks given up go to it and new blocks
// come from it; what is left is freed when it ends. A re-load makes one, so the old result's
// memory becomes the new one's instead of going back to the system, which would make every
// page fault in again.
class BlockRecycling {
public:
    BlockRecycling();
    BlockRecycling(const BlockRecycling&) = delete;
    BlockRecycling& operator=(const BlockRecycling&) = delete;
    ~BlockRecycling();

private:
    std::vector<void*> blocks_;
    std::vector<void*>* outer_;
};

// A growing array of plain values kept in fixed blocks. Growing never copies what is
// already held, so a large result never needs room for itself twice, has at most one
// part-filled block, and is freed in a few calls. The first block starts small and grows
// up to the block size, so a one-row result stays small.
template <typename T> class Chunked {
    static_assert(std::is_trivially_copyable_v<T> && std::has_single_bit(sizeof(T)));

public:
    static constexpr size_t blockSize = chunkedBlockBytes / sizeof(T);

    Chunked() = default;
    Chunked(const Chunked& other)
    {
        for (size_t pos = 0; pos < other.size_; pos += blockSize)
            append(other.blocks_[pos >> shift].get(), std::min(blockSize, other.size_ - pos));
    }
    Chunked& operator=(const Chunked& other)
    {
        if (this != &other)
            *this = Chunked(other);
        return *this;
    }
    Chunked(Chunked&&) noexcept = default;
    Chunked& operator=(Chunked&&) noexcept = default;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    const T& operator[](size_t i) const { return blocks_[i >> shift][i & mask]; }
    T& operator[](size_t i) { return blocks_[i >> shift][i & mask]; }

    void push_back(T value)
    {
        if (size_ == capacity_)
            grow();
        (*this)[size_++] = value;
    }

    void append(const T* data, size_t count)
    {
        if (count > 0 && count <= capacity_ - size_ && (size_ & mask) + count <= blockSize) {
            std::memcpy(&(*this)[size_], data, count * sizeof(T)); // the usual case: it fits
            size_ += count;
            return;
        }
        while (count > 0) {
            if (size_ == capacity_)
                grow();
            const size_t room = std::min(capacity_ - size_, blockSize - (size_ & mask));
            const size_t part = std::min(room, count);
            std::memcpy(&(*this)[size_], data, part * sizeof(T));
            size_ += part;
            data += part;
            count -= part;
        }
    }

    // The values at [pos, pos + count) when they lie in one block, else nullptr.
    const T* contiguous(size_t pos, size_t count) const
    {
        return (pos & mask) + count <= blockSize && count > 0 ? &(*this)[pos] : nullptr;
    }

    void copyOut(size_t pos, size_t count, T* out) const
    {
        for (size_t i = 0; i < count; ++i)
            out[i] = (*this)[pos + i];
    }

    // Puts newCount values from data in place of the oldCount values at pos; what follows moves.
    void replace(size_t pos, size_t oldCount, const T* data, size_t newCount)
    {
        const size_t tail = size_ - pos - oldCount;
        if (newCount > oldCount) {
            for (size_t i = oldCount; i < newCount; ++i)
                push_back(T{});
            for (size_t i = tail; i-- > 0;)
                (*this)[pos + newCount + i] = (*this)[pos + oldCount + i];
        } else if (newCount < oldCount) {
            for (size_t i = 0; i < tail; ++i)
                (*this)[pos + newCount + i] = (*this)[pos + oldCount + i];
            truncate(size_ - (oldCount - newCount));
        }
        for (size_t i = 0; i < newCount; ++i)
            (*this)[pos + i] = data[i];
    }

    void erase(size_t pos) { replace(pos, 1, nullptr, 0); }

    void truncate(size_t count)
    {
        size_ = std::min(size_, count);
        if (capacity_ <= blockSize)
            return;
        const size_t keep = std::max<size_t>(1, (size_ + blockSize - 1) / blockSize);
        blocks_.resize(keep);
        capacity_ = keep * blockSize;
    }

private:
    static constexpr unsigned shift = unsigned(std::countr_zero(blockSize));
    static constexpr size_t mask = blockSize - 1;
    static constexpr size_t firstBlock = 16;

    // Full blocks come from acquireBlock and go back through releaseBlock; the smaller
    // first ones are ordinary arrays.
    struct Release {
        bool full = false;
        void operator()(T* block) const
        {
            if (full)
                releaseBlock(block);
            else
                delete[] block;
        }
    };
    using Block = std::unique_ptr<T[], Release>;

    void grow()
    {
        if (capacity_ >= blockSize) {
            blocks_.emplace_back(static_cast<T*>(acquireBlock()), Release{true});
            capacity_ += blockSize;
            return;
        }
        const size_t bigger = capacity_ ? std::min(capacity_ * 2, blockSize) : firstBlock;
        Block block = bigger == blockSize ? Block(static_cast<T*>(acquireBlock()), Release{true})
                                          : Block(new T[bigger], Release{false});
        if (size_)
            std::memcpy(block.get(), blocks_.front().get(), size_ * sizeof(T));
        if (blocks_.empty())
            blocks_.push_back(std::move(block));
        else
            blocks_.front() = std::move(block);
        capacity_ = bigger;
    }

    std::vector<Block> blocks_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// One bit per value, in blocks like the values themselves; nothing is stored until a
// bit is set, so a column without nulls pays nothing for them.
class ChunkedBits {
public:
    size_t size() const { return size_; }
    bool operator[](size_t i) const { return !words_.empty() && (words_[i >> 6] >> (i & 63)) & 1u; }

    void push_back(bool bit)
    {
        ++size_;
        if (bit || !words_.empty())
            set(size_ - 1, bit);
    }

    void set(size_t i, bool bit)
    {
        if (words_.empty() && !bit)
            return;
        while (words_.size() < (size_ + 63) / 64)
            words_.push_back(0);
        const unsigned long long one = 1ull << (i & 63);
        words_[i >> 6] = bit ? words_[i >> 6] | one : words_[i >> 6] & ~one;
    }

    void erase(size_t pos)
    {
        for (size_t i = pos; i + 1 < size_; ++i)
            set(i, (*this)[i + 1]);
        --size_;
        if (!words_.empty())
            words_.truncate((size_ + 63) / 64);
    }

private:
    Chunked<unsigned long long> words_;
    size_t size_ = 0;
};
