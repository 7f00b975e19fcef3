// The folders of core/ and app/ form layers: a folder includes only folders
// below it, so no folder includes, directly or through others, one that
// includes it back; core/ (the rules) includes nothing of app/; and the
// README's layout section lists every folder in that order. Read from the
// sources themselves: every quoted include of a .h or .cpp file that names a
// file of core/ or app/ (from the top, or beside the including file) is an
// edge from the file's folder to the included file's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace orlisk {
namespace {

namespace fs = std::filesystem;

using Graph = std::map<std::string, std::set<std::string>>;
// (folder, included folder) -> one include line that makes the edge.
using Witness = std::map<std::pair<std::string, std::string>, std::string>;

struct Layers {
  Graph graph;
  Witness witness;
};

std::string folder_of(const std::string& path) {
  return fs::path(path).parent_path().generic_string();
}

bool in_sources(const std::string& rel) {
  return rel.starts_with("core/") || rel.starts_with("app/");
}

// The included file as a path from the top of the checkout, or empty when
// it is not one of core/ or app/ (a system header, a generated file).
std::string resolve(const fs::path& root, const std::string& including, const std::string& named) {
  if (in_sources(named)) return named;
  const fs::path beside = (fs::path(including).parent_path() / named).lexically_normal();
  if (in_sources(beside.generic_string()) && fs::exists(root / beside)) {
    return beside.generic_string();
  }
  return {};
}

Layers read_layers(const fs::path& root) {
  static const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
  Layers layers;
  for (const char* top : {"core", "app"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const fs::path& file = entry.path();
      if (file.extension() != ".h" && file.extension() != ".cpp") continue;
      const std::string rel = fs::relative(file, root).generic_string();
      const std::string from = folder_of(rel);
      layers.graph[from];
      std::ifstream in(file);
      std::string line;
      std::smatch m;
      while (std::getline(in, line)) {
        if (!std::regex_search(line, m, include)) continue;
        const std::string target = resolve(root, rel, m[1].str());
        if (target.empty()) continue;
        const std::string to = folder_of(target);
        if (to == from) continue;
        layers.graph[from].insert(to);
        layers.witness.emplace(std::make_pair(from, to), rel + ": " + line);
      }
    }
  }
  return layers;
}

// The folders as the README's layout section lists them, from the top: each
// entry "- `app/startup/`: ..." names a folder, "- `app/main.cpp`: ..." the
// folder of a file. The list ends at the paragraph on what lies beside the
// sources.
std::vector<std::string> readme_layers(const fs::path& root) {
  static const std::regex entry(R"re(^- `((?:core|app)[^`]*)`:)re");
  std::ifstream in(root / "README.md");
  std::vector<std::string> folders;
  std::string line;
  bool in_layout = false;
  std::smatch m;
  while (std::getline(in, line)) {
    if (line.starts_with("## ")) in_layout = line == "## Layout";
    if (!in_layout) continue;
    if (line.starts_with("Beside the sources")) break;
    if (!std::regex_search(line, m, entry)) continue;
    const std::string named = m[1].str();
    folders.push_back(named.ends_with('/') ? named.substr(0, named.size() - 1) : folder_of(named));
  }
  return folders;
}

// One cycle through the graph, as the folders in order (the first repeated
// at the end); empty when there is none.
std::vector<std::string> find_cycle(const Graph& graph) {
  enum class Mark { kNone, kOpen, kDone };
  std::map<std::string, Mark> mark;
  std::vector<std::string> path;
  std::vector<std::string> cycle;
  std::function<bool(const std::string&)> visit = [&](const std::string& node) {
    mark[node] = Mark::kOpen;
    path.push_back(node);
    auto it = graph.find(node);
    if (it != graph.end()) {
      for (const std::string& next : it->second) {
        if (mark[next] == Mark::kOpen) {
          auto start = std::find(path.begin(), path.end(), next);
          cycle.assign(start, path.end());
          cycle.push_back(next);
          return true;
        }
        if (mark[next] == Mark::kNone && visit(next)) return true;
      }
    }
    path.pop_back();
    mark[node] = Mark::kDone;
    return false;
  };
  for (const auto& [node, _] : graph) {
    if (mark[node] == Mark::kNone && visit(node)) break;
  }
  return cycle;
}

// The finder itself, on small graphs whose answer is known, so that a pass
// of the real check below means the tree has no loop, not that the finder
// sees none.
TEST(Layers, TheCycleFinderFindsEachLoopAndNoneInALayering) {
  struct Case {
    const char* name;
    Graph graph;
    std::vector<std::string> cycle;
  };
  const std::vector<Case> cases = {
      {"two-way edge", {{"a", {"b"}}, {"b", {"a"}}}, {"a", "b", "a"}},
      {"loop through a third folder",
       {{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}},
       {"a", "b", "c", "a"}},
      {"loop below an entry that is not on it",
       {{"top", {"x"}}, {"x", {"y"}}, {"y", {"x", "core"}}, {"core", {}}},
       {"x", "y", "x"}},
      {"layers", {{"top", {"mid", "core"}}, {"mid", {"core"}}, {"core", {}}}, {}},
      {"diamond", {{"top", {"l", "r"}}, {"l", {"core"}}, {"r", {"core"}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_cycle(c.graph), c.cycle);
  }
}

TEST(Layers, NoFolderIncludesOneThatIncludesItBack) {
  const Layers layers = read_layers(ORLISK_SOURCE_DIR);
  ASSERT_GT(layers.graph.size(), 10u) << "the sources were not found under " ORLISK_SOURCE_DIR;
  const std::vector<std::string> cycle = find_cycle(layers.graph);
  std::string shown;
  for (std::size_t i = 0; i + 1 < cycle.size(); ++i) {
    shown += "\n  " + layers.witness.at({cycle[i], cycle[i + 1]});
  }
  EXPECT_TRUE(cycle.empty()) << "the folders include each other in a loop:" << shown;
}

TEST(Layers, TheRulesIncludeNothingOfTheApplication) {
  const Layers layers = read_layers(ORLISK_SOURCE_DIR);
  for (const auto& [from, tos] : layers.graph) {
    if (!from.starts_with("core")) continue;
    for (const std::string& to : tos) {
      SCOPED_TRACE(from + " -> " + to);
      EXPECT_TRUE(to.starts_with("core")) << layers.witness.at({from, to});
    }
  }
}

TEST(Layers, TheReadmeListsEveryFolderAboveTheFoldersItIncludes) {
  const Layers layers = read_layers(ORLISK_SOURCE_DIR);
  const std::vector<std::string> listed = readme_layers(ORLISK_SOURCE_DIR);
  std::map<std::string, std::size_t> place;
  for (std::size_t i = 0; i < listed.size(); ++i) place.emplace(listed[i], i);
  for (const auto& [folder, _] : layers.graph) {
    EXPECT_TRUE(place.contains(folder)) << folder << " is missing from the README's layout section";
  }
  for (const std::string& folder : listed) {
    EXPECT_TRUE(layers.graph.contains(folder)) << "the README lists " << folder << ", which holds no source";
  }
  for (const auto& [from, tos] : layers.graph) {
    for (const std::string& to : tos) {
      if (!place.contains(from) || !place.contains(to)) continue;
      SCOPED_TRACE(from + " -> " + to);
      EXPECT_LT(place.at(from), place.at(to))
          << "the README lists " << to << " above " << from << ", which includes it: "
          << layers.witness.at({from, to});
    }
  }
}

}  // namespace
}  // namespace orlisk
