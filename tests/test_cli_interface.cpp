// SPDX-License-Identifier: GPL-3.0-or-later
// daxo-cli and daxo-module-sim describe themselves from one source: the
// command table (cli_table.h) makes the help and the parser, and the
// manual pages' SYNOPSIS, OPTIONS and JSON examples are held to it here;
// --version, and usage errors in one line that say where to look.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonDocument>
#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_table.h"
#include "cli_json_schema.h"
#include "cli_run.h"
#include "file_text.h"
#include "temp_dir.h"
#include "virtual_module.h"

namespace {

// What a shell command prints on standard output, and its exit status.
CliRun Shell(const std::string& command) {
  CliRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A manual page's line as it reads: font changes dropped, "\-" as "-", and
// a request's name (".B", ".TP") left out.
std::string Deroff(std::string line) {
  for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP"}) {
    for (size_t at; (at = line.find(font)) != std::string::npos;) line.erase(at, 3);
  }
  for (size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
  for (size_t at; (at = line.find("\\e")) != std::string::npos;) line.replace(at, 2, "\\");
  if (!line.empty() && line[0] == '.') {
    const size_t space = line.find(' ');
    line = space == std::string::npos ? "" : line.substr(space + 1);
    line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
  }
  return line;
}

// The manual page's sections by name, each as its lines (unformatted).
std::map<std::string, std::vector<std::string>> Sections(const std::string& page) {
  std::map<std::string, std::vector<std::string>> sections;
  std::istringstream in(FileText(page));
  std::string current;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      current = line.substr(4);
      current.erase(std::remove(current.begin(), current.end(), '"'), current.end());
      continue;
    }
    sections[current].push_back(line);
  }
  return sections;
}

std::set<std::string> OptionsIn(const std::string& text) {
  static const std::regex option("(^|[\\s\\[(|,])(--[a-z][a-z-]*|-o)(?=$|[\\s\\]=)|,])");
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it)
    found.insert((*it)[2]);
  return found;
}

// The options a manual page's OPTIONS section gives an entry (the line
// after each ".TP").
std::set<std::string> EntriesOf(const std::vector<std::string>& lines) {
  std::set<std::string> found;
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == ".TP")
      for (const std::string& option : OptionsIn(Deroff(lines[i + 1]))) found.insert(option);
  return found;
}

std::set<std::string> TableOptions(const CliCommandEntry& command) {
  std::set<std::string> options;
  for (const CliOptionEntry& option : command.options) options.insert(option.name);
  return options;
}

const std::string kCliPage = std::string(DAXO_PACKAGING_DIR) + "/daxo-cli.1";

TEST(CliInterfaceTest, EveryCommandsHelpNamesEachOptionItTakes) {
  TempDir ports;
  const CliRun all = Cli(ports.Path(), "--help");
  EXPECT_EQ(all.status, 0);
  for (const CliCommandEntry& command : CliCommands()) {
    SCOPED_TRACE(command.name);
    EXPECT_NE(all.output.find("\n  " + command.name + " "), std::string::npos) << all.output;
    // --help anywhere among the command's words, and before any check of them.
    for (const std::string& asked : {command.name + " --help", command.name + " --port COM99 -h"}) {
      const CliRun help = Cli(ports.Path(), asked);
      EXPECT_EQ(help.status, 0) << help.output;
      EXPECT_EQ(help.output.rfind("usage: " + CliSynopsis(command) + "\n", 0), 0u) << help.output;
      EXPECT_EQ(OptionsIn(help.output), TableOptions(command)) << help.output;
      for (const CliOptionEntry& option : command.options)
        EXPECT_NE(help.output.find(option.help), std::string::npos) << option.name;
    }
    // The parser takes exactly the table's options.
    const CliCommandShape shape = command.Shape();
    for (const CliOptionEntry& option : command.options) {
      CliOptions parsed;
      std::string error;
      std::vector<std::string> args = {option.name};
      if (!option.value.empty()) args.push_back("1");
      for (size_t i = 0; i < command.Words(); ++i) args.push_back("word");
      EXPECT_TRUE(ParseCli(args, shape, &parsed, &error)) << option.name << ": " << error;
    }
  }
  // The options that were accepted but not listed are listed now.
  for (const char* name : {"frequency-reset", "custom-baud", "group-id"}) {
    EXPECT_TRUE(FindCliCommand(name)->Takes("--verify")) << name;
    EXPECT_TRUE(FindCliCommand(name)->Takes("--pace-ms")) << name;
  }
  EXPECT_FALSE(FindCliCommand("send")->Takes("--verify"));
}

TEST(CliInterfaceTest, ManualPageListsWhatTheTableHolds) {
  const auto sections = Sections(kCliPage);
  // SYNOPSIS: per command, from ".B daxo-cli NAME" to the next ".br".
  std::map<std::string, std::string> synopsis;
  std::string command;
  for (const std::string& line : sections.at("SYNOPSIS")) {
    if (line == ".br") {
      command.clear();
      continue;
    }
    const std::string text = Deroff(line);
    if (text.rfind("daxo-cli ", 0) == 0 && FindCliCommand(text.substr(9))) {
      command = text.substr(9);
      synopsis[command];
    } else if (!command.empty()) {
      synopsis[command] += " " + text;
    }
  }
  std::set<std::string> every = {"--help", "--version"};
  for (const CliCommandEntry& entry : CliCommands()) {
    SCOPED_TRACE(entry.name);
    ASSERT_TRUE(synopsis.count(entry.name));
    EXPECT_EQ(OptionsIn(synopsis[entry.name]), TableOptions(entry)) << synopsis[entry.name];
    // Required options stand without brackets, the others within them.
    for (const CliOptionEntry& option : entry.options) {
      const bool required = std::find(entry.required.begin(), entry.required.end(), option.name) !=
                            entry.required.end();
      const std::string& shown = synopsis[entry.name];
      const bool bracketed = shown.find("[" + option.name + " ") != std::string::npos ||
                             shown.find("[" + option.name + "]") != std::string::npos;
      EXPECT_EQ(!bracketed, required) << option.name;
    }
    for (const std::string& option : TableOptions(entry)) every.insert(option);
  }
  EXPECT_EQ(synopsis.size(), CliCommands().size());
  EXPECT_EQ(EntriesOf(sections.at("OPTIONS")), every);
}

TEST(CliInterfaceTest, ManualPageShowsAValidExampleOfEveryJsonEvent) {
  const auto sections = Sections(kCliPage);
  ASSERT_TRUE(sections.count("JSON EVENTS"));
  std::set<std::string> shown;
  for (const std::string& line : sections.at("JSON EVENTS")) {
    if (line.rfind("{", 0) != 0) continue;
    const std::string example = Deroff(line);
    EXPECT_EQ(cli_schema::CheckCliEvent(example), "");
    shown.insert(QJsonDocument::fromJson(QByteArray::fromStdString(example))["event"]
                     .toString()
                     .toStdString());
  }
  std::set<std::string> all;
  for (const auto& [event, fields] : cli_schema::Events()) all.insert(event);
  EXPECT_EQ(shown, all);
}

// A key means one thing: the same kind of value (null aside) in every
// event that has it, so a script reads "valid" or "outcome" one way.
TEST(CliInterfaceTest, EveryJsonKeyHasOneKindInEveryEvent) {
  std::map<std::string, std::pair<unsigned, std::string>> first;  // key -> kinds, event
  for (const auto& [event, fields] : cli_schema::Events()) {
    for (const cli_schema::Field& field : fields) {
      const unsigned kinds = field.kinds & ~cli_schema::kNull;
      const auto [at, added] = first.emplace(field.name, std::make_pair(kinds, event));
      EXPECT_TRUE(added || at->second.first == kinds)
          << field.name << " in " << event << " and in " << at->second.second;
    }
  }
  EXPECT_EQ(first.count("port"), 0u) << "a station's \"port\" is a text in every event";
}

TEST(CliInterfaceTest, VersionAndUsageErrorsInOneLine) {
  TempDir ports;
  const CliRun version = Cli(ports.Path(), "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(
      version.output,
      std::regex("daxo-cli 2\\.03 \\(build ([0-9a-f]{7,}(\\+modified)?|unknown)\\)\n"
                 "Licence: GPL-3\\.0-or-later [^\n]*\n(.+\n)+")))
      << version.output;

  const struct {
    std::string args;
    std::string line;
  } errors[] = {
      {"", "daxo-cli: a command is needed; see: daxo-cli --help\n"},
      {"sned", "daxo-cli: unknown command sned; see: daxo-cli --help\n"},
      {"--port COM1 send", "daxo-cli: a command is needed before --port; see: daxo-cli --help\n"},
      {"ports extra",
       "daxo-cli: ports takes 0 words besides its options, not 1; see: daxo-cli "
       "ports --help\n"},
      {"send --port COM1 --pace 3 QX_CMD#T3",
       "daxo-cli: unknown option --pace for send; see: daxo-cli send --help\n"},
      {"send --port COM1",
       "daxo-cli: send takes 1 word besides its options, not 0; see: "
       "daxo-cli send --help\n"},
      {"group-id --port COM1 12 3g",
       "daxo-cli: group-id takes two bytes as two upper-case hexadecimal digits each, such as: "
       "group-id 12 34; see: daxo-cli group-id --help\n"},
      {"read-memory --port COM1 --from 0x100 -o x.hex",
       "daxo-cli: --from needs an address 0x00 to 0xFF; see: daxo-cli read-memory --help\n"},
  };
  for (const auto& e : errors) {
    const CliRun run = Cli(ports.Path(), e.args);
    EXPECT_EQ(run.status, 2) << e.args;
    EXPECT_EQ(run.output, e.line) << e.args;
  }
}

// The virtual module's options come from its parser's table: its --help
// and its manual page list the same.
TEST(CliInterfaceTest, VirtualModuleHelpAndManualPageListTheSameOptions) {
  const CliRun help = Shell("'" DAXO_MODULE_SIM "' --help");
  EXPECT_EQ(help.status, 0);
  std::set<std::string> helped;
  std::istringstream lines(help.output);
  for (std::string line; std::getline(lines, line);) {
    static const std::regex entry("^  (?:-[a-zA-Z], )*(--[a-z-]+).*");
    std::smatch option;
    if (std::regex_match(line, option, entry)) helped.insert(option[1]);
  }
  helped.erase("--help-all");  // the toolkit's own options, not the module's
  EXPECT_GE(helped.size(), 18u) << help.output;
  const auto sections = Sections(std::string(DAXO_PACKAGING_DIR) + "/daxo-module-sim.1");
  EXPECT_EQ(EntriesOf(sections.at("OPTIONS")), helped);

  const CliRun wrong = Shell("'" DAXO_MODULE_SIM "' --loss 101 2>&1");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.output.rfind("daxo-module-sim: --loss wants a number from 0 to 100; see: "
                               "daxo-module-sim --help\n",
                               0),
            0u)
      << wrong.output;
}

// A name another module (or an adapter) still leads to is refused and
// left as it is; the virtual module never takes it over.
TEST(CliInterfaceTest, VirtualModuleRefusesANameInUse) {
  VirtualModule first;
  TempDir ports;
  const std::string link = ports.Path() + "/COM5";
  ASSERT_EQ(::symlink(first.PortPath().c_str(), link.c_str()), 0);
  const CliRun second =
      Shell("'" DAXO_MODULE_SIM "' --quiet --name COM5 --port-dir '" + ports.Path() + "' 2>&1");
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.output.find("daxo-module-sim: COM5 is in use: it leads to "), std::string::npos)
      << second.output;
  char target[PATH_MAX];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(target, static_cast<size_t>(n)), first.PortPath());
}

}  // namespace
