// Single-line text fields: a box, the text (or the placeholder) and a caret
// while the field has the keyboard focus.
#include <algorithm>

#include "engine/text.hpp"
#include "engine/ui.hpp"

namespace engine {

namespace {
bool allowed(const std::string& type, char ch) {
  bool digit = ch >= '0' && ch <= '9';
  if (type == "number") return digit;
  if (type == "decimal") return digit || ch == '.';
  if (type == "phone") return digit || ch == '+' || ch == '*' || ch == '#' || ch == ',' || ch == ';';
  return ch != '\n' && ch != '\r';  // one line
}
}  // namespace

TextField::TextField(Guarded<NativeUi> ui, double width, double height)
    : ui_(std::move(ui)), width_(width), height_(height) {
  background_ = newRect(this, 0, 0, width, height);
  background_->isHitTestable = true;
  label_ = newText(this, {});
  caret_ = newRect(this, 0, 0, 3, 0);
  caret_->fill = {0, 0, 0, 1};
  refresh();
}

void TextField::setText(std::string text) {
  text_ = std::move(text);
  refresh();
}

void TextField::setPlaceholder(std::string text) {
  placeholder_ = std::move(text);
  refresh();
}

void TextField::setInputType(std::string type) { inputType_ = std::move(type); }

void TextField::setAlign(std::string align) {
  align_ = std::move(align);
  refresh();
}

void TextField::setHasBackground(bool on) {
  hasBackground_ = on;
  refresh();
}

void TextField::setFont(std::string font, double size) {
  font_ = std::move(font);
  fontSize_ = size;
  refresh();
}

double TextField::fontSize() const { return fontSize_ > 0 ? fontSize_ : height_ * 0.6; }

std::string TextField::accepted(const std::string& typed) const {
  std::string out;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(typed[i]);
    if (ch < 0x80) {
      if (allowed(inputType_, typed[i])) out += typed[i];
      continue;
    }
    // A whole multi-byte character: only free-text keyboards type those.
    std::size_t len = ch >= 0xF0 ? 4 : ch >= 0xE0 ? 3 : 2;
    bool freeText = inputType_ != "number" && inputType_ != "decimal" && inputType_ != "phone";
    if (freeText) out.append(typed, i, len);
    i += len - 1;
  }
  return out;
}

void TextField::refresh() {
  const double pad = std::max(8.0, height_ * 0.15);
  background_->width = width_;
  background_->height = height_;
  background_->fill = {1, 1, 1, 1};
  background_->stroke = {0.6, 0.6, 0.6, 1};
  background_->strokeWidth = 2;
  background_->alpha = hasBackground_ ? 1 : 0;

  bool showPlaceholder = text_.empty();
  label_->text = showPlaceholder ? placeholder_ : text_;
  label_->fill = showPlaceholder ? Color{0.6, 0.6, 0.6, 1} : Color{0, 0, 0, 1};
  label_->font = font_;
  label_->fontSize = fontSize();
  label_->align = align_;
  label_->boxWidth = std::max(1.0, width_ - 2 * pad);

  double typedWidth = text_.empty() ? 0 : text::layout(text_, {font_, fontSize(), "left", 0, 0}).width;
  typedWidth = std::min(typedWidth, width_ - 2 * pad);
  caret_->height = fontSize() * 1.1;
  caret_->isVisible = focused_;
  if (align_ == "right")
    caret_->x = width_ / 2 - pad;
  else if (align_ == "center")
    caret_->x = typedWidth / 2;
  else
    caret_->x = -width_ / 2 + pad + typedWidth;
}

void TextField::teardown() {
  if (auto* ui = ui_.get(); ui && ui->keyboardFocus() == this) ui->setKeyboardFocus(nullptr);
  userInput = nullptr;
  Group::teardown();
}

bool TextField::handleTouch(TouchEvent& e) {
  if (e.phase == TouchPhase::Ended) {
    if (auto* ui = ui_.get()) ui->setKeyboardFocus(this);
  }
  return true;
}

}  // namespace engine
