// What the launcher and the bootstrap share during the start: the splash that
// the launcher builds and the bootstrap steps and removes, held in
// SPLASH_GROUP_and_TRANS (the launch picture, the logo, the spinner and the
// five-step progress bar), and the update-failed alert that both show when a
// download, its verification or an installation has failed.
#pragma once

#include "engine/object.hpp"

namespace game {

inline constexpr int kProgressSteps = 5;

inline constexpr const char* kUpdateFailedTitle = "עידכון נכשל";
inline constexpr const char* kUpdateFailedText =
    "עידכון גירסת האפליקצייה נחשל. במידה והשגיאה ממשיכה, אנא התקן אפליקציה מחדש.";
inline constexpr const char* kUpdateFailedRetry = "נסה שנית";
inline constexpr const char* kUpdateFailedExit = "יציאה";

// A module or the string table failed to load during the module start: the
// app cannot go on; the button (kUpdateFailedExit) quits.
inline constexpr const char* kStartFailedTitle = "הפעלה נכשלה";
inline constexpr const char* kStartFailedText =
    "לא ניתן היה להפעיל את האפליקציה. אנא הפעל אותה מחדש. במידה והשגיאה ממשיכה, אנא התקן אפליקציה מחדש.";

class SplashApi : public engine::Object {
 public:
  // One more step of the progress bar: the fill becomes its full width times
  // the steps taken over five, at once; steps past the fifth change nothing.
  virtual void FILL_PROGRESS_BAR() = 0;
  // Stops the spinner and removes the splash with everything in it.
  virtual void REMOVE_SPLASH() = 0;
  virtual int stepsTaken() const = 0;
  virtual double fillWidth() const = 0;
};

}  // namespace game
