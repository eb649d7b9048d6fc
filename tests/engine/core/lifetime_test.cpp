// The lifetime guard: tokens end with their owner, with end(), and with
// renew() (which starts a fresh lifetime); a guarded pointer is the owner
// only while its token holds, also for work the loop runs later.
#include <gtest/gtest.h>

#include <memory>

#include "engine/lifetime.hpp"
#include "engine/loop.hpp"

using engine::Guarded;
using engine::LifeToken;
using engine::Lifetime;

TEST(Lifetime, TokensEndWithTheOwnerWithEndAndWithRenew) {
  LifeToken none;
  EXPECT_FALSE(none) << "a default token has already ended";

  auto owner = std::make_unique<Lifetime>();
  LifeToken byDestruction = owner->token();
  EXPECT_TRUE(byDestruction);
  owner.reset();
  EXPECT_FALSE(byDestruction);

  Lifetime ended;
  LifeToken byEnd = ended.token();
  ended.end();
  EXPECT_FALSE(byEnd);
  EXPECT_TRUE(ended.ended());
  EXPECT_FALSE(ended.token()) << "tokens given after end() are ended too";

  Lifetime phases;
  LifeToken first = phases.token();
  phases.renew();
  LifeToken second = phases.token();
  EXPECT_FALSE(first) << "renew() ends the earlier phase";
  EXPECT_TRUE(second);
  ended.renew();
  EXPECT_TRUE(ended.token()) << "renew() after end() starts afresh";
}

TEST(Lifetime, GuardedWorkRunLaterFindsNoOwnerOnceItHasGone) {
  struct Owner {
    int calls = 0;
    Lifetime life;
  };
  engine::Loop loop(std::make_shared<engine::VirtualTime>());
  auto owner = std::make_unique<Owner>();
  int ran = 0;
  auto post = [&](Guarded<Owner> guarded) {
    loop.post([guarded, &ran] {
      ++ran;
      if (auto* o = guarded.get()) ++o->calls;
    });
  };
  post(Guarded<Owner>(owner.get(), owner->life.token()));
  loop.advance(0);
  EXPECT_EQ(owner->calls, 1);

  post(Guarded<Owner>(owner.get(), owner->life.token()));
  owner.reset();  // gone before the loop runs the work
  loop.advance(0);
  EXPECT_EQ(ran, 2) << "the work still runs, and finds nothing";
  EXPECT_FALSE(Guarded<Owner>());
}
