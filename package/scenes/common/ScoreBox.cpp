// The shared score box.
#include "common/ScoreBox.hpp"

#include "engine/device.hpp"
#include "game/StringTable.hpp"
#include "game/modules/jsonManager.hpp"

namespace game {

namespace {
constexpr const char* kScoreFont = "HelveticaNeueLTStd-Hv.otf";
}

std::string scoreBoxText(const Globals& G) {
  // Without a string table the label is empty and the score stands alone.
  std::string text = G.STRINGS ? G.STRINGS->text("YOUR_SCORE") : std::string();
  // userMainScore holds either a text, which is added as it is, or a number, which numberText
  // turns into text first.
  if (const auto* s = std::get_if<std::string>(&G.userMainScore))
    text += *s;
  else
    text += HeaderValue::numberText(std::get<double>(G.userMainScore));
  return text;
}

ScoreBox::ScoreBox(const Globals& G, engine::Group& group, ScoreBoxLook look) : G_(G) {
  const double y = G._Actual_Bottom - G.SIZE(200);
  engine::TextOptions o;
  o.text = scoreBoxText(G);
  o.font = kScoreFont;
  o.fontSize = G.SIZE(60);
  o.align = "center";
  // Made first to measure; the box goes below it.
  text_ = engine::newText(nullptr, o);
  text_->x = G._CX;
  text_->y = y;
  // On this platform only the text moves down by SIZE(10); the box below is still placed at the
  // unshifted y.
  if (G.svc.device && G.svc.device->platformName() == "iPhone OS") text_->y += G.SIZE(10);
  text_->fill = engine::Color{0, 0, 0, 1};

  // The box is sized from the text measured here: a text 400 wide gives a box 520 wide.
  box_ = engine::newRect(&group, G._CX, y, text_->width() * 1.3, G.SIZE(90));
  box_->fill = engine::Color{1, 1, 1, 1};
  if (look == ScoreBoxLook::Question) {
    box_->strokeWidth = G.SIZE(7);
    box_->stroke = engine::Color{0, 0, 0, 1};
  } else {
    box_->strokeWidth = G.SIZE(10);
    box_->stroke = engine::kDefaultStroke;
  }
  // The text was made without a group and joins only now, after the box, so that it is drawn over
  // the box.
  group.insert(text_);
}

ScoreBox::~ScoreBox() = default;

void ScoreBox::show() {
  text_->text = scoreBoxText(G_);
  text_->isVisible = true;
}

void ScoreBox::hideText() { text_->isVisible = false; }

void ScoreBox::remove() {
  // The parent checks let remove be called again: a part already taken out is skipped.
  if (text_->parent()) text_->removeSelf();
  if (box_->parent()) box_->removeSelf();
}

}  // namespace game
