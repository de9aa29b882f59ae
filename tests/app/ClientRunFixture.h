// Running the whole client in-process on generated demo data against the local servers: the
// data folder made once per suite (from the demo sources, optionally with extra lines appended
// to their files), the working folder, message boxes, entry options and local-server options of
// a run, and the checks made after it (logs, the password in no file).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "client/core/Game.h"
#include "engine/core/FileSystem.h"
#include "platform/sys/Sys.h"
#include "platform/window/Window.h"
#include "renderer/Log.h"
#include "tests/common/TempDir.h"
#include "tools/hxdemo/DemoData.h"
#include "tools/hxserver/LocalServer.h"

namespace hx::test {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The demo data set generated into a temporary folder. `extra` maps a demo source file name to
// lines appended to it before generation (an empty map: the sources as they are).
class DemoDataSet {
 public:
  DemoDataSet(const std::string& sourceDir, const std::string& shaderDir,
              const std::map<std::string, std::string>& extra = {}) {
    namespace fs = std::filesystem;
    std::string source = sourceDir;
    if (!extra.empty()) {
      fs::copy(sourceDir, m_Source.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      for (const auto& [file, lines] : extra) {
        std::ofstream out(m_Source.File(file), std::ios::binary | std::ios::app);
        out << "\n" << lines;
      }
      source = m_Source.Path();
    }
    std::vector<std::string> files;
    m_Ok = hx::demo::GenerateDemoData(source, shaderDir, m_Data.Path(), &files, &m_Error);
  }
  bool Ok() const { return m_Ok; }
  const std::string& Error() const { return m_Error; }
  const std::string& Path() const { return m_Data.Path(); }

 private:
  TempDir m_Source, m_Data;
  bool m_Ok = false;
  std::string m_Error;
};

// One run of the client in the data folder: the working folder, the message-box sink, the
// entry options and the local servers' options; restored afterwards.
class ClientRun {
 public:
  static constexpr const char* kPassword = "hxdemo";

  ClientRun(const std::string& dataDir, const std::string& shotDir) : m_Shots(shotDir) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) m_OldDir = cwd;
    m_InData = chdir(dataDir.c_str()) == 0;
    for (const char* log : {"BRGEngineLog.txt", "BRGLog.txt"}) std::remove(log);
    platform::ClearPathCache();
    platform::SetMessageBoxSink([this](const char* text, const char* caption, platform::UINT) {
      m_Boxes.push_back(std::string(caption) + ": " + text);
      return 1;
    });
    options.launchToken = "client-run-launch";
    options.secondToken = "client-run-second";
    options.lockFolder = m_Lock.Path().c_str();
    options.crashHandler = false;
    options.dialogMessageBox = false;
    options.headless = true;
    std::filesystem::create_directories(m_Shots);
    m_Began = std::filesystem::file_time_type::clock::now();
  }
  ~ClientRun() {
    if (m_ServerLog) std::fclose(m_ServerLog);
    platform::SetMessageBoxSink(nullptr);
    platform::SetHeadlessWindows(false);
    g_RendererLog.Close();
    g_RendererLog.SetFileFlag(false);
    platform::ClearPathCache();
    if (!m_OldDir.empty() && chdir(m_OldDir.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << m_OldDir;
  }
  ClientRun(const ClientRun&) = delete;
  ClientRun& operator=(const ClientRun&) = delete;

  bool InData() const { return m_InData; }
  // Runs the program with `extraTokens` on its command line; `frame` gets every main-loop pass
  // with its number.
  int Run(const std::string& extraTokens, std::function<void(CHXO_Game&, int)> frame) {
    options.onFrame = [this, frame](CHXO_Game& game) { frame(game, ++m_Frames); };
    return HxMain(options.launchToken + " " + options.secondToken + " " + extraTokens, options);
  }
  // The servers' options for the test account on these ports; the record and the server's log
  // go to the shots folder under `prefix`.
  hx::server::ServerOptions ServerOptions(const std::string& prefix, uint16_t login, uint16_t world, uint16_t zone) {
    hx::server::ServerOptions o;
    o.loginPort = login;
    o.worldPort = world;
    o.zonePort = zone;
    o.account = "demo";
    o.passwordForm = hx::server::PasswordForm(kPassword);
    o.recordPath = m_Shots + "/" + prefix + "record.txt";
    m_Prefix = prefix;
    m_ServerLog = std::fopen((m_Shots + "/" + prefix + "server-log.txt").c_str(), "w");
    if (m_ServerLog) o.log = m_ServerLog;
    return o;
  }
  std::string Record() const { return ReadWholeFile(m_Shots + "/" + m_Prefix + "record.txt"); }
  // The engine's and the renderer's logs and the message boxes of the run.
  std::string Logs() const {
    std::string all = ReadWholeFile("BRGEngineLog.txt") + ReadWholeFile("BRGLog.txt");
    for (const std::string& box : m_Boxes) all += box + "\n";
    return all;
  }
  // After the servers stopped: every file of the working folder written since the run began
  // (logs, chat logs, settings) and the record and server log are free of the password.
  void ExpectPasswordInNoFile() {
    if (m_ServerLog) std::fclose(m_ServerLog);
    m_ServerLog = nullptr;
    std::vector<std::string> files = {m_Shots + "/" + m_Prefix + "record.txt",
                                      m_Shots + "/" + m_Prefix + "server-log.txt"};
    for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
      if (entry.is_regular_file() && entry.last_write_time() >= m_Began) files.push_back(entry.path().string());
    for (const std::string& file : files)
      EXPECT_EQ(ReadWholeFile(file).find(kPassword), std::string::npos) << file;
  }
  int Frames() const { return m_Frames; }

  EntryOptions options;

 private:
  std::string m_Shots, m_OldDir, m_Prefix;
  bool m_InData = false;
  TempDir m_Lock;
  std::vector<std::string> m_Boxes;
  int m_Frames = 0;
  FILE* m_ServerLog = nullptr;
  std::filesystem::file_time_type m_Began;
};

}  // namespace hx::test
