// Scroll and table views: display groups that clip their content to their
// box and scroll it with the finger. They belong to the scene that makes
// them and move with it. A scroll view shows content wider or higher than
// itself and scrolls to a position on request (paging screens snap with
// scrollToPosition); a table view stacks rows of its own height and builds
// each row only when it comes into view (onRowRender), dropping rows far
// out of view, and reports row touches.
//
// Both are made through NativeUi (engine/ui.hpp). Their boxes' top-left
// corner is at left, top of the parent's frame; content coordinates start at
// that corner.
//
// Layer: native UI.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.hpp"
#include "engine/ui.hpp"

namespace engine {

struct ScrollEvent {
  TouchPhase phase = TouchPhase::Began;
  double x = 0, y = 0, xStart = 0, yStart = 0;  // content coordinates of the touch
  std::shared_ptr<ScrollView> target;
  const char* phaseName() const { return touchPhaseName(phase); }
};

struct ScrollViewOptions {
  double left = 0, top = 0, width = 0, height = 0;
  double scrollWidth = 0, scrollHeight = 0;  // 0: the view's own size
  bool horizontalScrollDisabled = false;
  bool verticalScrollDisabled = false;
  bool hideBackground = false;
  Color backgroundColor{1, 1, 1, 1};
  std::function<void(const ScrollEvent&)> listener;
};

class ScrollView : public Group {
 public:
  ScrollView(Guarded<NativeUi> ui, const ScrollViewOptions& options);

  // What scrolls; its 0, 0 is the view's top-left corner before scrolling.
  Group& content() { return *content_; }
  void setScrollWidth(double w) { options_.scrollWidth = w; }
  void setScrollHeight(double h) { options_.scrollHeight = h; }
  double scrollWidth() const;
  double scrollHeight() const;
  double viewWidth() const { return options_.width; }
  double viewHeight() const { return options_.height; }
  // The content's offset: 0, 0 unscrolled, negative when scrolled on.
  Point contentPosition() const { return {content_->x, content_->y}; }
  // Moves the content to an offset in timeMs (0: at once); a finger on the
  // view stops the move. onComplete runs when it arrives.
  void scrollToPosition(std::optional<double> x, std::optional<double> y, std::int64_t timeMs,
                        std::function<void()> onComplete = {});

  bool hasTouchHandler() const override { return true; }
  bool handleTouch(TouchEvent& e) override;

 protected:
  void teardown() override;

 private:
  Guarded<NativeUi> ui_;
  ScrollViewOptions options_;
  std::shared_ptr<Group> content_;
  Point dragStart_;
};

class TableRow : public Group {
 public:
  int index() const { return index_; }  // 1 for the first row
  const std::any& params() const { return params_; }
  double rowWidth() const { return width_; }
  double rowHeight() const { return height_; }

 private:
  friend class TableView;
  int index_ = 0;
  std::any params_;
  double width_ = 0, height_ = 0;
};

struct RowOptions {
  double rowHeight = 80;
  Color rowColor{1, 1, 1, 1};
  Color lineColor = Color::bytes(220, 220, 220);
  std::any params;
};

struct RowRenderEvent {
  std::shared_ptr<TableRow> row;
};

struct RowTouchEvent {
  std::string phase;  // "press", "release", "cancelled"
  std::shared_ptr<TableRow> row;
};

struct TableViewOptions {
  double left = 0, top = 0, width = 0, height = 0;
  bool hideBackground = false;
  Color backgroundColor{1, 1, 1, 1};
  bool noLines = false;
  std::function<void(RowRenderEvent&)> onRowRender;
  std::function<void(RowTouchEvent&)> onRowTouch;
};

class TableView : public Group {
 public:
  TableView(Guarded<NativeUi> ui, const TableViewOptions& options);

  // Appends a row; it is built when it comes into view (on the loop).
  void insertRow(const RowOptions& row = {});
  void deleteRow(int index);
  void deleteAllRows();
  int getNumRows() const { return static_cast<int>(rows_.size()); }
  // The row while it is built, else nothing.
  std::shared_ptr<TableRow> getRowAtIndex(int index) const;
  std::size_t renderedRowCount() const;
  // The content's vertical offset (0 at the top, negative scrolled down).
  double scrollY() const { return content_->y; }
  void scrollToY(double y, std::int64_t timeMs = 0);
  // Builds the rows in view now (otherwise done on the loop after changes).
  void refresh();

  bool hasTouchHandler() const override { return true; }
  bool handleTouch(TouchEvent& e) override;

 protected:
  void teardown() override;

 private:
  struct Row {
    RowOptions options;
    double top = 0;
    std::shared_ptr<TableRow> view;
  };
  void schedule();
  void layoutRows();
  double totalHeight() const;
  int rowAt(double localY) const;
  void emitTouch(const char* phase, int index);

  Guarded<NativeUi> ui_;
  TableViewOptions options_;
  std::shared_ptr<Group> content_;
  std::vector<Row> rows_;
  bool scheduled_ = false;
  int pressed_ = -1;
  bool dragging_ = false;
  double dragStartY_ = 0;
};

}  // namespace engine
