#pragma once
// A container that orders records by a signed 32-bit key without allocating
// after it is set up: a fixed pool of nodes, optionally split into buckets by
// the key's high bits, each bucket an unbalanced binary tree. Equal keys come
// out in the order they went in. Every user owns its own instance.
//
// Nodes refer to each other by their index in the pool (SORT_TREE_NONE for
// none); the functions hand out pointers into the pool, valid until the next
// SortTree::Reset, SortTree::Init or SortTree::Free.
#include <cstddef>
#include <cstdint>

constexpr uint32_t SORT_TREE_NONE = 0xFFFFFFFFu;

// The head of every node; node size - 16 bytes of the user's payload follow.
struct SortTreeNode {
    int32_t key;
    uint32_t parent, left, right;  // pool indices

    uint8_t* Payload() { return reinterpret_cast<uint8_t*>(this) + sizeof(SortTreeNode); }
};
static_assert(sizeof(SortTreeNode) == 16);

struct SortTree {
    int capacity = 0;             // nodes in the pool
    int bucketCount = 0;          // 0: one single tree
    int keyShift = 0;             // bucket of a key = key >> shift, clamped to the buckets
    int nodeSize = 0;             // bytes per node, at least 16
    int used = 0;                 // nodes taken from the pool
    int overflow = 0;             // insertions refused because the pool was full
    uint32_t* buckets = nullptr;  // bucketCount root indices
    uint8_t* pool = nullptr;      // capacity x nodeSize bytes
    int iterBucket = 0;
    uint32_t iterNode = SORT_TREE_NONE;

    SortTree() = default;
    ~SortTree() { Free(); }
    SortTree(const SortTree&) = delete;
    SortTree& operator=(const SortTree&) = delete;

    // Stores the parameters (a bucket count of 1 is stored as 0; node sizes
    // below 16 become 16, and sizes are rounded up to whole 4-byte words so
    // every node head is aligned), allocates and resets. False when the
    // memory cannot be had; the tree is then empty with capacity 0.
    bool Init(int capacity, int buckets, int shift, int nodeSize);
    void Reset();       // used and overflow 0, every bucket empty; the pool keeps its bytes
    void ClearNodes();  // zero-fills the pool
    void Free();        // releases the memory and clears the record

    // A new node with the key and no children, linked in after every node of
    // an equal key; none when the pool is full (the overflow is counted).
    SortTreeNode* Insert(int32_t key);

    SortTreeNode* First();  // the smallest key, none when empty
    SortTreeNode* Last();   // the greatest key
    SortTreeNode* Next();   // in-order successor of the iteration node; none at the end
    SortTreeNode* Prev();   // in-order predecessor

    SortTreeNode* Node(uint32_t index) const {
        return reinterpret_cast<SortTreeNode*>(pool + size_t(index) * size_t(nodeSize));
    }
    int BucketOf(int32_t key) const;
};

// The layout editor's tree: 2100 nodes, 64 buckets, shift 22, 40-byte nodes
// (24 bytes of payload). The editor owns the instance.
constexpr int EDITOR_SORT_TREE_CAPACITY = 2100;
bool InitEditorSortTree(SortTree& tree);
void FreeEditorSortTree(SortTree& tree);
