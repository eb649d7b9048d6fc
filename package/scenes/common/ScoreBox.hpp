// The running score in a white box near the bottom of the screen, shared by
// the question, results and game-end screens: the region's YOUR_SCORE text
// directly followed by userMainScore.
//
// The question screen builds one box when it is built and keeps it: each
// showing sets the text anew (show), hiding makes the text invisible while
// the empty box stays (hideText). The results and game-end screens build a
// new box on each full show and remove it as they start to hide.
#pragma once

#include <memory>
#include <string>

#include "engine/display.hpp"
#include "game/globals.hpp"

namespace game {

// The box's outline: SIZE(7) black on the question screen, SIZE(10) in the
// drawing's default colour on the results and game-end screens.
enum class ScoreBoxLook { Question, Summary };

// YOUR_SCORE of STRINGS directly followed by userMainScore.
std::string scoreBoxText(const Globals& G);

class ScoreBox {
 public:
  // Builds the box into group with the score text of this moment; the box
  // is 1.3 times as wide as that text and keeps the width.
  ScoreBox(const Globals& G, engine::Group& group, ScoreBoxLook look);
  ~ScoreBox();
  ScoreBox(const ScoreBox&) = delete;
  ScoreBox& operator=(const ScoreBox&) = delete;

  // Sets the text to the running score of now and makes it visible.
  void show();
  void hideText();
  // Takes box and text out of their group.
  void remove();

  const std::shared_ptr<engine::Rect>& box() const { return box_; }
  const std::shared_ptr<engine::Text>& text() const { return text_; }

 private:
  const Globals& G_;
  std::shared_ptr<engine::Rect> box_;
  std::shared_ptr<engine::Text> text_;
};

}  // namespace game
