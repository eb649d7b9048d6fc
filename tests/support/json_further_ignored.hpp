// A base for fakes of the game-server client that stand in for its common
// operations only: the further ones (riddles, versus mode, challenges,
// pushes, picture downloads) do nothing, since nothing in the game calls them.
#pragma once

#include "game/modules/jsonManager.hpp"

namespace gametest {

class JsonFurtherIgnored : public game::JsonManagerApi {
 public:
  void getQuestion(game::QuestionCallback) override {}
  void getQuestions(game::RequestCallback) override {}
  void inputDeatailes(const game::HeaderValue&, const game::HeaderValue&, const game::HeaderValue&,
                      const game::HeaderValue&) override {}
  void insert_user_answer_and_vote(const game::HeaderValue&, const game::HeaderValue&, const game::HeaderValue&,
                                   const game::HeaderValue&, const game::HeaderValue&, const game::HeaderValue&,
                                   game::DoneCallback) override {}
  void sendUserInfo(const std::optional<std::string>&, const std::optional<std::string>&,
                    game::DoneCallback) override {}
  void getXML_versus_Verison(game::RequestCallback, const game::HeaderValue&, const game::HeaderValue&) override {}
  void addOrRemoveFromOpponent(const game::HeaderValue&, const game::HeaderValue&, const game::HeaderValue&,
                               const game::HeaderValue&, const game::HeaderValue&) override {}
  void sendOnesignalPushTouser(const std::string&) override {}
  void challenge_fb_friends(const game::HeaderValue&, const std::vector<std::string>&, const game::HeaderValue&,
                            const game::HeaderValue&, game::DoneCallback) override {}
  void getAllChallenges(game::ChallengesCallback) override {}
  void deleteChallenge(const game::HeaderValue&, game::DoneCallback) override {}
  void downloadResManager(game::DoneCallback) override {}
  void download_VERSUS_ResManager(game::DoneCallback) override {}
  void download_generic_VERSUS_ResManager(game::DoneCallback) override {}
};

}  // namespace gametest
