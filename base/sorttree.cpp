#include "base/sorttree.h"

#include <cstdlib>
#include <cstring>

namespace {

uint32_t Leftmost(const SortTree& t, uint32_t n) {
    while (t.Node(n)->left != SORT_TREE_NONE) n = t.Node(n)->left;
    return n;
}

uint32_t Rightmost(const SortTree& t, uint32_t n) {
    while (t.Node(n)->right != SORT_TREE_NONE) n = t.Node(n)->right;
    return n;
}

// The root of bucket b (0 when there are no buckets); none when empty.
uint32_t Root(const SortTree& t, int b) {
    if (t.bucketCount == 0) return t.used > 0 ? 0 : SORT_TREE_NONE;
    return t.buckets[b];
}

int BucketsToWalk(const SortTree& t) { return t.bucketCount == 0 ? 1 : t.bucketCount; }

}  // namespace

bool SortTree::Init(int cap, int bucketsWanted, int shift, int size) {
    Free();
    if (cap < 0) cap = 0;
    if (bucketsWanted <= 1) bucketsWanted = 0;
    if (shift < 0) shift = 0;
    if (shift > 31) shift = 31;
    if (size < int(sizeof(SortTreeNode))) size = int(sizeof(SortTreeNode));
    size = (size + 3) & ~3;

    if (bucketsWanted > 0) {
        buckets = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * size_t(bucketsWanted)));
        if (!buckets) return false;
    }
    if (cap > 0) {
        pool = static_cast<uint8_t*>(std::calloc(size_t(cap), size_t(size)));
        if (!pool) {
            Free();
            return false;
        }
    }
    capacity = cap;
    bucketCount = bucketsWanted;
    keyShift = shift;
    nodeSize = size;
    Reset();
    return true;
}

void SortTree::Reset() {
    used = 0;
    overflow = 0;
    for (int b = 0; b < bucketCount; ++b) buckets[b] = SORT_TREE_NONE;
    iterBucket = 0;
    iterNode = SORT_TREE_NONE;
}

void SortTree::ClearNodes() {
    if (pool) std::memset(pool, 0, size_t(capacity) * size_t(nodeSize));
}

void SortTree::Free() {
    std::free(buckets);
    std::free(pool);
    buckets = nullptr;
    pool = nullptr;
    capacity = bucketCount = keyShift = nodeSize = used = overflow = 0;
    iterBucket = 0;
    iterNode = SORT_TREE_NONE;
}

int SortTree::BucketOf(int32_t key) const {
    if (bucketCount == 0) return 0;
    int32_t b = key >> keyShift;  // arithmetic: negative keys give negative buckets
    if (b < 0) return 0;
    if (b > bucketCount - 1) return bucketCount - 1;
    return int(b);
}

SortTreeNode* SortTree::Insert(int32_t key) {
    if (used >= capacity) {
        ++overflow;
        return nullptr;
    }
    const uint32_t index = uint32_t(used);
    SortTreeNode* node = Node(index);
    node->key = key;
    node->parent = node->left = node->right = SORT_TREE_NONE;
    ++used;

    uint32_t current;
    if (bucketCount > 0) {
        uint32_t& root = buckets[BucketOf(key)];
        if (root == SORT_TREE_NONE) {
            root = index;
            return node;
        }
        current = root;
    } else {
        if (index == 0) return node;  // the first node is the root
        current = 0;
    }
    for (;;) {
        SortTreeNode* c = Node(current);
        uint32_t& side = key >= c->key ? c->right : c->left;
        if (side == SORT_TREE_NONE) {
            side = index;
            node->parent = current;
            return node;
        }
        current = side;
    }
}

SortTreeNode* SortTree::First() {
    for (int b = 0; b < BucketsToWalk(*this); ++b) {
        uint32_t root = Root(*this, b);
        if (root == SORT_TREE_NONE) continue;
        iterBucket = b;
        iterNode = Leftmost(*this, root);
        return Node(iterNode);
    }
    iterBucket = 0;
    iterNode = SORT_TREE_NONE;
    return nullptr;
}

SortTreeNode* SortTree::Last() {
    for (int b = BucketsToWalk(*this) - 1; b >= 0; --b) {
        uint32_t root = Root(*this, b);
        if (root == SORT_TREE_NONE) continue;
        iterBucket = b;
        iterNode = Rightmost(*this, root);
        return Node(iterNode);
    }
    iterBucket = 0;
    iterNode = SORT_TREE_NONE;
    return nullptr;
}

SortTreeNode* SortTree::Next() {
    if (iterNode == SORT_TREE_NONE) return nullptr;
    uint32_t n = iterNode;
    if (Node(n)->right != SORT_TREE_NONE) {
        iterNode = Leftmost(*this, Node(n)->right);
        return Node(iterNode);
    }
    for (uint32_t p = Node(n)->parent; p != SORT_TREE_NONE; n = p, p = Node(p)->parent) {
        if (Node(p)->left == n) {
            iterNode = p;
            return Node(p);
        }
    }
    // Climbed out of this bucket's root: the next non-empty bucket.
    for (int b = iterBucket + 1; b < BucketsToWalk(*this); ++b) {
        uint32_t root = Root(*this, b);
        if (root == SORT_TREE_NONE) continue;
        iterBucket = b;
        iterNode = Leftmost(*this, root);
        return Node(iterNode);
    }
    iterNode = SORT_TREE_NONE;
    return nullptr;
}

SortTreeNode* SortTree::Prev() {
    if (iterNode == SORT_TREE_NONE) return nullptr;
    uint32_t n = iterNode;
    if (Node(n)->left != SORT_TREE_NONE) {
        iterNode = Rightmost(*this, Node(n)->left);
        return Node(iterNode);
    }
    for (uint32_t p = Node(n)->parent; p != SORT_TREE_NONE; n = p, p = Node(p)->parent) {
        if (Node(p)->right == n) {
            iterNode = p;
            return Node(p);
        }
    }
    for (int b = iterBucket - 1; b >= 0; --b) {
        uint32_t root = Root(*this, b);
        if (root == SORT_TREE_NONE) continue;
        iterBucket = b;
        iterNode = Rightmost(*this, root);
        return Node(iterNode);
    }
    iterNode = SORT_TREE_NONE;
    return nullptr;
}

bool InitEditorSortTree(SortTree& tree) { return tree.Init(EDITOR_SORT_TREE_CAPACITY, 64, 22, 40); }

void FreeEditorSortTree(SortTree& tree) { tree.Free(); }
