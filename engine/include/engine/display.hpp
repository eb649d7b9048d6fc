// The retained display tree on the 1080x1920 design canvas. Objects are held
// by shared_ptr; a group owns its children, in insertion order (z-order: the
// last child is drawn on top). A parent pointer is kept for removeSelf.
//
// Layer: display. Knows nothing of scenes or the game.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Group;

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
 public:
  virtual ~DisplayObject();

  double x = 0, y = 0;
  double xScale = 1, yScale = 1;
  double rotation = 0;  // degrees
  double alpha = 1;
  bool isVisible = true;
  std::string name;

  Group* parent() const { return parent_; }
  // Takes the object out of its parent (and so out of the tree).
  void removeSelf();
  virtual bool isGroup() const { return false; }

 private:
  friend class Group;
  Group* parent_ = nullptr;
};

class Group : public DisplayObject {
 public:
  ~Group() override;
  bool isGroup() const override { return true; }

  // Appends (on top); an object that has a parent moves here.
  void insert(std::shared_ptr<DisplayObject> child);
  void insert(std::size_t index, std::shared_ptr<DisplayObject> child);
  void remove(DisplayObject* child);
  void removeAll();
  void toFront(DisplayObject* child);
  void toBack(DisplayObject* child);
  std::size_t numChildren() const { return children_.size(); }
  const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }

 private:
  std::vector<std::shared_ptr<DisplayObject>> children_;
};

std::shared_ptr<Group> newGroup(Group* parent = nullptr);

}  // namespace engine
