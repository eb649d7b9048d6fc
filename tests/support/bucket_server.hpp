// The local stack with its bucket, serving in-process on loopback with the
// test's virtual clock, for tests of the storage client and the start-up.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "devserver/devserver.hpp"
#include "engine/clock.hpp"

namespace testsupport {

inline std::unique_ptr<devserver::DevServer> startBucketServer(const std::filesystem::path& objects,
                                                               const std::string& bucket, const std::string& accessKey,
                                                               const std::string& secretKey,
                                                               std::shared_ptr<engine::VirtualTime> time) {
  std::filesystem::create_directories(objects);
  devserver::Options o;
  o.bucket.dir = objects.string();
  o.bucket.name = bucket;
  o.bucket.accessKeyId = accessKey;
  o.bucket.secretAccessKey = engine::Secret(secretKey);
  auto server = std::make_unique<devserver::DevServer>(o);
  server->setClock([time] { return time->epochMs() / 1000; });
  std::string error;
  EXPECT_TRUE(server->start(&error)) << error;
  return server;
}

}  // namespace testsupport
