// Table views: rows stacked in a clipped box, built when they come into
// view and dropped when far out of it; the finger scrolls them and touches
// on a row are reported for that row.
#include <algorithm>
#include <cmath>

#include "engine/widget.hpp"
#include "scroll_box.hpp"

namespace engine {

namespace {
// A finger that moves further than this (canvas units) scrolls instead of
// touching a row.
constexpr double kDragSlop = 12;
}  // namespace

// Nothing is scheduled here: there are no rows yet, and schedule needs shared_from_this, which
// works only once a shared_ptr owns the view.
TableView::TableView(Guarded<NativeUi> ui, const TableViewOptions& options)
    : ui_(std::move(ui)), options_(options) {
  content_ = detail::buildScrollBox(*this, options.left, options.top, options.width, options.height,
                                    options.backgroundColor, options.hideBackground);
}

double TableView::totalHeight() const {
  // The last row alone is enough, because insertRow and layoutRows keep the rows stacked without
  // gaps.
  return rows_.empty() ? 0 : rows_.back().top + rows_.back().options.rowHeight;
}

void TableView::insertRow(const RowOptions& row) {
  // The new row starts at the height so far: after rows of 40 and 60 it gets top 100, and the
  // earlier rows need no new layout.
  rows_.push_back(Row{row, totalHeight(), nullptr});
  schedule();
}

void TableView::layoutRows() {
  double top = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    rows_[i].top = top;
    top += rows_[i].options.rowHeight;
    if (auto& v = rows_[i].view) {
      // Rows are numbered from 1 for callers, while rows_ and pressed_ count from 0.
      v->index_ = static_cast<int>(i) + 1;
      v->y = rows_[i].top;
    }
  }
}

void TableView::deleteRow(int index) {
  if (index < 1 || index > getNumRows()) return;
  auto it = rows_.begin() + (index - 1);
  if (it->view) it->view->removeSelf();
  rows_.erase(it);
  layoutRows();
  // The stored index may now mean another row, so the press is forgotten and its release reports
  // nothing.
  pressed_ = -1;
  schedule();
}

void TableView::deleteAllRows() {
  for (auto& r : rows_)
    if (r.view) r.view->removeSelf();
  rows_.clear();
  content_->y = 0;
  pressed_ = -1;
}

std::shared_ptr<TableRow> TableView::getRowAtIndex(int index) const {
  if (index < 1 || index > getNumRows()) return nullptr;
  // Also null for a valid index whose row is not built at the moment.
  return rows_[static_cast<std::size_t>(index - 1)].view;
}

std::size_t TableView::renderedRowCount() const {
  return static_cast<std::size_t>(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.view; }));
}

// Joins several changes into one refresh on the loop. The weak pointer lets the view go away
// before it runs.
void TableView::schedule() {
  auto* ui = ui_.get();
  if (!ui || scheduled_) return;
  scheduled_ = true;
  std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
  ui->loop().post([weak] {
    // A drag calls refresh directly, which clears scheduled_; the posted call then has nothing
    // left to do.
    if (auto t = weak.lock(); t && t->scheduled_) t->refresh();
  });
}

void TableView::refresh() {
  scheduled_ = false;
  auto* ui = ui_.get();
  if (!ui) return;
  // Scrolled content has a negative y, so viewTop is the offset into the rows. With y at -300 and
  // a height of 400, rows touching 300 to 700 are built, and built ones stay while they touch -100
  // to 1100, so small moves back and forth do not rebuild them.
  const double h = options_.height, viewTop = -content_->y;
  std::vector<std::shared_ptr<TableRow>> built;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& r = rows_[i];
    double top = r.top, bottom = r.top + r.options.rowHeight;
    bool inView = bottom > viewTop && top < viewTop + h;
    bool keep = bottom > viewTop - h && top < viewTop + 2 * h;  // a view's height either side
    if (!r.view && inView) {
      auto v = std::make_shared<TableRow>();
      v->index_ = static_cast<int>(i) + 1;
      v->params_ = r.options.params;
      v->width_ = options_.width;
      v->height_ = r.options.rowHeight;
      v->y = top;
      content_->insert(v);
      auto bg = newRect(v.get(), options_.width / 2, r.options.rowHeight / 2, options_.width, r.options.rowHeight);
      bg->fill = r.options.rowColor;
      bg->isHitTestable = true;  // a see-through row still takes its touches
      if (!options_.noLines) {
        auto line = newLine(v.get(), 0, r.options.rowHeight, options_.width, r.options.rowHeight);
        line->stroke = r.options.lineColor;
        line->strokeWidth = 2;
      }
      r.view = v;
      built.push_back(v);
    } else if (r.view && !keep) {
      r.view->removeSelf();
      r.view.reset();
    }
  }
  // After the pass: a row's builder may insert or delete rows.
  for (auto& v : built) {
    // A builder that ran earlier in this loop may have removed this row, which then has no parent.
    if (!options_.onRowRender || !v->parent()) continue;
    auto fn = options_.onRowRender;
    RowRenderEvent ev{v};
    ui->loop().invoke([&] { fn(ev); });
  }
}

void TableView::teardown() {
  // The callbacks may hold references to this view, and the rows hold their views; both are let go
  // before the group itself is torn down.
  options_.onRowRender = nullptr;
  options_.onRowTouch = nullptr;
  rows_.clear();
  Group::teardown();
}

// Gives an index from 0, or -1 outside the rows. A border belongs to the lower row: with two rows
// of 40, a yy of 40 gives 1.
int TableView::rowAt(double localY) const {
  double yy = localY - content_->y;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (yy >= rows_[i].top && yy < rows_[i].top + rows_[i].options.rowHeight) return static_cast<int>(i);
  return -1;
}

void TableView::emitTouch(const char* phase, int index) {
  if (index < 0 || index >= getNumRows() || !options_.onRowTouch) return;
  // This copy keeps the row alive even if the listener deletes it.
  auto row = rows_[static_cast<std::size_t>(index)].view;
  if (!row) return;
  auto fn = options_.onRowTouch;
  RowTouchEvent ev{phase, row};
  fn(ev);
}

bool TableView::handleTouch(TouchEvent& e) {
  auto* ui = ui_.get();
  if (!ui) return true;
  Point at = contentToLocal(e.x, e.y), start = contentToLocal(e.xStart, e.yStart);
  switch (e.phase) {
    case TouchPhase::Began:
      ui->display().setFocus(this, e.id);
      pressed_ = rowAt(at.y);
      dragging_ = false;
      dragStartY_ = content_->y;
      emitTouch("press", pressed_);
      break;
    case TouchPhase::Moved: {
      double dy = at.y - start.y;
      // When all rows fit in the box there is nothing to scroll, so even a long move remains a
      // touch on the row and ends in a release.
      if (!dragging_ && std::fabs(dy) > kDragSlop && totalHeight() > options_.height) {
        dragging_ = true;
        // The row hears of the end of its touch here, once; the checks of dragging_ below hold
        // back a second report.
        emitTouch("cancelled", pressed_);
      }
      if (dragging_) {
        // Counted from the position at the start of the touch, so that clamped moves do not add up
        // to a drift between finger and content.
        content_->y = std::clamp(dragStartY_ + dy, std::min(0.0, options_.height - totalHeight()), 0.0);
        // Called at once and not through schedule, so that rows coming into view are built within
        // the same move.
        refresh();
      }
      break;
    }
    case TouchPhase::Ended:
      if (!dragging_) emitTouch("release", pressed_);
      pressed_ = -1;
      dragging_ = false;
      break;
    case TouchPhase::Cancelled:
      if (!dragging_) emitTouch("cancelled", pressed_);
      pressed_ = -1;
      dragging_ = false;
      break;
  }
  return true;
}

}  // namespace engine
