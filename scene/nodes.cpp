// The object node tree.
#include "scene/nodes.h"

#include <new>

#include "car/services.h"

namespace {

void FreeNode(ObjectNode* node) {
    ObjectNode::DestroyChildren(node);
    if (node->destroy) node->destroy(node);
    delete node;
}

}  // namespace

ObjectNode* ObjectNode::Create(const Object3D* object) {
    ObjectNode* n = new (std::nothrow) ObjectNode();
    if (!n) return nullptr;
    FixMat::SetScale(&n->transform.m, 65536);
    n->object = object;
    return n;
}

void ObjectNode::AddChild(ObjectNode* parent, ObjectNode* child) {
    child->nextSibling = nullptr;
    ObjectNode** link = &parent->firstChild;
    while (*link) link = &(*link)->nextSibling;
    *link = child;
}

void ObjectNode::DestroyChildren(ObjectNode* node) {
    if (!node) return;
    ObjectNode* c = node->firstChild;
    node->firstChild = nullptr;
    while (c) {
        ObjectNode* next = c->nextSibling;
        FreeNode(c);
        c = next;
    }
}

void ObjectNode::RemoveFinished(ObjectNode* node) {
    ObjectNode** link = &node->firstChild;
    while (*link) {
        ObjectNode* c = *link;
        if (c->finished) {
            *link = c->nextSibling;
            FreeNode(c);
        } else {
            link = &c->nextSibling;
        }
    }
}

void ObjectNode::SetColourMode(ObjectNode* node, bool on) { node->colourMode = on ? 1 : 0; }

int ObjectNode::Draw(ObjectNode* node, const FixTransform* view) {
    if (!node) return 0;
    FixTransform placement = node->transform;
    if (view) FixTransform::Compose(view, &node->transform, &placement);
    if (node->draw) node->draw(node, &placement);
    int n = node->object ? 1 : 0;
    for (ObjectNode* c = node->firstChild; c; c = c->nextSibling) n += Draw(c, &placement);
    return n;
}

int ObjectNode::ChildCount(const ObjectNode* node) {
    int n = 0;
    for (const ObjectNode* c = node->firstChild; c; c = c->nextSibling) n++;
    return n;
}

ObjectNode* SubmitObjectInstance(ObjectNode* parent, const Object3D* object, const FixTransform* placement,
                                 uint32_t flags) {
    ObjectNode* n = ObjectNode::Create(object);
    if (!n) return nullptr;
    if (placement) n->transform = *placement;
    n->flags = flags;
    if (parent) ObjectNode::AddChild(parent, n);
    return n;
}

int SubmitObjectTree(const ObjectNode* tree) {
    if (!tree) return 0;
    int n = tree->object ? 1 : 0;
    for (const ObjectNode* c = tree->firstChild; c; c = c->nextSibling) n += SubmitObjectTree(c);
    return n;
}

void ObjectNodeDestroyChildren(ObjectNode* node) { ObjectNode::DestroyChildren(node); }

void ObjectNodeDelete(ObjectNode* node) {
    if (node) FreeNode(node);
}
