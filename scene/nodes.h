#pragma once
// The drawing tree of the 3D content: a node places an object (or only its
// children) by a transform; children are kept in a singly linked list in the
// order they were added.
#include <cstdint>

#include "base/types.h"

struct Object3D;

struct ObjectNode {
    FixTransform transform;      // in the parent's axes
    const Object3D* object;      // drawn at the node, or none
    ObjectNode* firstChild;
    ObjectNode* nextSibling;
    void (*destroy)(ObjectNode* node);  // run before the node is freed, or none
    void* user;
    uint32_t flags;
    uint8_t finished;            // RemoveFinished frees the node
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
    static int ChildCount(const ObjectNode* node);
};

// Prepares an object for drawing as a placed instance under parent: a child
// node with the placement. Result the node, none when memory ran out.
ObjectNode* SubmitObjectInstance(ObjectNode* parent, const Object3D* object,
                                 const FixTransform* placement, uint32_t flags);
// Prepares a whole tree for drawing; result the number of nodes that carry
// an object.
int SubmitObjectTree(const ObjectNode* tree);
