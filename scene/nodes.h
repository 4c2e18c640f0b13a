#pragma once
// The drawing tree of the 3D content: a node places an object (or only its
// children) by a transform; children are kept in a singly linked list in the
// order they were added.
#include <cstdint>

#include "base/types.h"

struct Object3D;

struct ObjectNode {
    FixTransform transform;  // in the parent's axes
    const Object3D* object;  // drawn at the node, or none
    ObjectNode* firstChild;
    ObjectNode* nextSibling;
    void (*destroy)(ObjectNode* node);  // run before the node is freed, or none
    // The node's draw slot: run by Draw with the node's placement in the
    // view's axes; none draws nothing (headless the nodes are only counted).
    void (*draw)(ObjectNode* node, const FixTransform* placement);
    void* user;
    uint32_t flags;
    uint8_t finished;  // RemoveFinished frees the node
    uint8_t colourMode;
    uint8_t spare[2];

    // A new node with the identity placement; none when memory ran out.
    static ObjectNode* Create(const Object3D* object);
    static void AddChild(ObjectNode* parent, ObjectNode* child);
    // Runs each child's destroy operation, frees the children and theirs,
    // and empties the child list.
    static void DestroyChildren(ObjectNode* node);
    // Frees the children marked finished (with theirs).
    static void RemoveFinished(ObjectNode* node);
    static void SetColourMode(ObjectNode* node, bool on);
    // Draws the tree under the view transform (none: in the tree's own
    // axes): each node placed by the view, its parents' transforms and its
    // own, in child order after its parent. Result the number of nodes that
    // carry an object.
    static int Draw(ObjectNode* node, const FixTransform* view);
    static int ChildCount(const ObjectNode* node);
};

// Prepares an object for drawing as a placed instance under parent: a child
// node with the placement. Result the node, none when memory ran out.
ObjectNode* SubmitObjectInstance(ObjectNode* parent, const Object3D* object, const FixTransform* placement,
                                 uint32_t flags);
// Prepares a whole tree for drawing; result the number of nodes that carry
// an object.
int SubmitObjectTree(const ObjectNode* tree);
