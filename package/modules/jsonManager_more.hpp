// The game-server client's further operations (riddles, details, versus
// mode, challenges, push notifications, picture downloads), one base of the
// module's object. They reach the globals they need at each call; a request
// keeps its own state, so the instance may go while it runs.
#pragma once

#include "game/modules/jsonManager.hpp"

// A forward declaration is enough because this header only binds and returns a reference; code
// that reaches into the members needs the full definition.
struct Globals;

// Each operation overrides a virtual of JsonManagerApi, so a signature has to change in both
// places or the override stops compiling.
class JsonManagerFurther : public game::JsonManagerApi {
 public:
  // Keeps a reference, not a copy, so the Globals must outlive this object.
  explicit JsonManagerFurther(Globals& G) : G_(G) {}

  void getQuestion(game::QuestionCallback callback) override;
  void getQuestions(game::RequestCallback callback) override;
  // Takes no callback and returns nothing, so the caller cannot learn the outcome from this call.
  void inputDeatailes(const game::HeaderValue& facebookID, const game::HeaderValue& fullName,
                      const game::HeaderValue& phone, const game::HeaderValue& age) override;
  void insert_user_answer_and_vote(const game::HeaderValue& game_id, const game::HeaderValue& facebook_id,
                                   const game::HeaderValue& DeviceID, const game::HeaderValue& score,
                                   const game::HeaderValue& user_type, const game::HeaderValue& vote_for,
                                   game::DoneCallback callback) override;
  // An empty optional stays distinct from an empty string: std::nullopt carries no value, while ""
  // is a value of length zero.
  void sendUserInfo(const std::optional<std::string>& newPhone, const std::optional<std::string>& newEmail,
                    game::DoneCallback callback) override;
  void getXML_versus_Verison(game::RequestCallback callback, const game::HeaderValue& gameID,
                             const game::HeaderValue& xmlVersion) override;
  void addOrRemoveFromOpponent(const game::HeaderValue& gameID, const game::HeaderValue& addOrRemove,
                               const game::HeaderValue& percentage, const game::HeaderValue& artist_number,
                               const game::HeaderValue& facebook_id) override;
  void sendOnesignalPushTouser(const std::string& _onesignalID) override;
  void challenge_fb_friends(const game::HeaderValue& challenger_id, const std::vector<std::string>& challengee_list,
                            const game::HeaderValue& challenge_id, const game::HeaderValue& score,
                            game::DoneCallback callback) override;
  void getAllChallenges(game::ChallengesCallback callback) override;
  void deleteChallenge(const game::HeaderValue& id, game::DoneCallback callback) override;
  void downloadResManager(game::DoneCallback callback) override;
  void download_VERSUS_ResManager(game::DoneCallback callback) override;
  void download_generic_VERSUS_ResManager(game::DoneCallback callback) override;

 protected:
  // A const method can still hand out mutable Globals, because constness does not pass through a
  // reference member.
  Globals& globals() const { return G_; }

 private:
  // Bound once at construction and never reseated, which also rules out assigning one instance to
  // another.
  Globals& G_;
};
