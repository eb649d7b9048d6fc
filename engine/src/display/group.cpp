// Display objects and groups.
#include "engine/display.hpp"

#include <algorithm>

namespace engine {

DisplayObject::~DisplayObject() = default;

void DisplayObject::removeSelf() {
  // The parent may hold the last reference, so the object can be gone when this call returns; no
  // member may be touched after it.
  if (parent_) parent_->remove(this);
}

Group::~Group() {
  // Children are shared and can outlive the group, so their raw parent pointers are cleared before
  // they dangle.
  for (auto& c : children_) c->parent_ = nullptr;
}

void Group::insert(std::shared_ptr<DisplayObject> child) { insert(children_.size(), std::move(child)); }

void Group::insert(std::size_t index, std::shared_ptr<DisplayObject> child) {
  if (!child || child.get() == this) return;
  auto keep = child;  // removal from the old parent must not free it
  if (child->parent_) child->parent_->remove(child.get());
  child->parent_ = this;
  // Clamped after the removal, because a move within the same group has just shortened the list.
  // With A, B, C, inserting A at 3 leaves B, C, and the index becomes 2.
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

void Group::remove(DisplayObject* child) {
  // The pointer is only compared, so an object that is not a child here is simply ignored.
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return;
  (*it)->parent_ = nullptr;
  children_.erase(it);
}

void Group::removeAll() {
  for (auto& c : children_) c->parent_ = nullptr;
  children_.clear();
}

void Group::toFront(DisplayObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return;
  // Keeps the child alive between the erase and the new insertion.
  auto keep = *it;
  children_.erase(it);
  children_.push_back(std::move(keep));
}

void Group::toBack(DisplayObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return;
  auto keep = *it;
  children_.erase(it);
  children_.insert(children_.begin(), std::move(keep));
}

std::shared_ptr<Group> newGroup(Group* parent) {
  auto g = std::make_shared<Group>();
  if (parent) parent->insert(g);
  return g;
}

}  // namespace engine
