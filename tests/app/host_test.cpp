#include "host.hpp"

#include <gtest/gtest.h>

#include "engine/log.hpp"
#include "support/host_fixture.hpp"

TEST(Host, GivesScriptsTheDisplayAndTheNativeUiHeadlessByDefault) {
  testsupport::HostFixture f;
  auto& svc = f.host->globals().svc;
  EXPECT_EQ(svc.display, &f.host->display());
  EXPECT_EQ(svc.ui, &f.host->ui());
  EXPECT_EQ(&f.host->stage(), f.host->display().stage().get());
  EXPECT_EQ(f.host->renderer().kind(), engine::RendererKind::Headless);
}

TEST(Host, TheRendererAndWindowSizeComeFromTheSettings) {
  engine::Settings s;
  s.set("display.renderer", "offscreen");
  s.set("display.windowWidth", 600);
  s.set("display.windowHeight", 960);
  testsupport::HostFixture f(s);
  EXPECT_EQ(f.host->renderer().kind(), engine::RendererKind::Offscreen);
  EXPECT_DOUBLE_EQ(f.host->display().visibleArea().width, 1200);
  auto shot = f.dir / "shots/first.png";
  EXPECT_TRUE(f.host->renderer().saveScreenshot(shot));
  EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST(Host, AnUnknownRendererIsLoggedAndHeadlessStands) {
  engine::Settings s;
  s.set("display.renderer", "vulkan");
  engine::LogCapture logs;
  testsupport::HostFixture f(s);
  EXPECT_EQ(f.host->renderer().kind(), engine::RendererKind::Headless);
  EXPECT_TRUE(logs.contains("unknown renderer \"vulkan\""));
}

TEST(Host, HttpRunsOnLibcurlUnlessTheOptionsChooseTheFakeBackend) {
  testsupport::HostFixture real;
  EXPECT_EQ(real.host->fakeHttp(), nullptr);
  testsupport::HostFixture fake({}, {}, engine::HttpBackend::Fake);
  ASSERT_NE(fake.host->fakeHttp(), nullptr);
  EXPECT_EQ(fake.host->globals().svc.http, fake.host->fakeHttp());
  fake.host->http().request({"GET", "http://never.invalid/", {}, ""}, [](const engine::HttpEvent&) {});
  EXPECT_EQ(fake.host->fakeHttp()->waitingCount(), 1) << "no request leaves the process";
}
