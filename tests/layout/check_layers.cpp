// Fails when a file of the program includes a header of a layer above its own, or when a file of
// the data side includes a widgets header.
//
// The layers, lowest first; a file may include headers of its own layer and of those below:
//   1 core/
//   2 platform/                      the facilities' interfaces and what shows nothing
//   3 services/ repositories/ models/ utils/
//   4 theme/
//   5 ui/ widgets/ platform/widgets/ modules/
//   6 screens/
//   7 app/ main.cpp
// modules/ are loaded from their own files at run time: nothing outside modules/ includes them.
// The data side (shop_data: core/, platform/ but platform/widgets/, services/, repositories/,
// models/, utils/) links no Qt Widgets, so none of its files includes a Qt Widgets header
// (<QWidget>, <QtWidgets/QLabel>, <QtWidgets>); that it includes no widgets header of the
// program's own (ui/, widgets/, platform/widgets/, ...) follows from the order.
//
// Usage: check_layers <src folder> <Qt Widgets header folder>
// Paths are printed relative to the src folder's parent. Exit status 0 when every include keeps
// the order, 1 when one does not, 2 on a wrong call or an unreadable path.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer {
  int level;
  const char* name;  // as the report names it
};

// The layer of a path relative to src/ ("ui/navigator.h", "main.cpp"), or none for a path
// outside every layer.
std::optional<Layer> layerOf(const std::string& path) {
  auto under = [&path](const char* folder) { return path.rfind(folder, 0) == 0; };
  if (path == "main.cpp" || under("app/")) return Layer{7, "app"};
  if (under("screens/")) return Layer{6, "screens"};
  if (under("platform/widgets/")) return Layer{5, "ui and widgets"};
  if (under("ui/") || under("widgets/") || under("modules/")) return Layer{5, "ui and widgets"};
  if (under("theme/")) return Layer{4, "theme"};
  if (under("services/") || under("repositories/") || under("models/") || under("utils/")) {
    return Layer{3, "services"};
  }
  if (under("platform/")) return Layer{2, "platform"};
  if (under("core/")) return Layer{1, "core"};
  return std::nullopt;
}

bool isDataSide(const std::string& path) {
  const std::optional<Layer> layer = layerOf(path);
  return layer && layer->level <= 3;
}

std::string folderOf(const std::string& path) {
  if (path.rfind("platform/widgets/", 0) == 0) return "platform/widgets/";
  const auto slash = path.find('/');
  return slash == std::string::npos ? path : path.substr(0, slash + 1);
}

bool isSource(const fs::path& path) {
  static const std::vector<std::string> kExtensions = {".cpp", ".h", ".hpp", ".inl"};
  return std::find(kExtensions.begin(), kExtensions.end(), path.extension().string()) != kExtensions.end();
}

std::string trimmed(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  const auto last = line.find_last_not_of(" \t\r");
  return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: check_layers <src folder> <Qt Widgets header folder>\n";
    return 2;
  }
  const fs::path src = fs::weakly_canonical(argv[1]);
  const fs::path widgetsHeaders = fs::weakly_canonical(argv[2]);
  std::error_code error;
  if (!fs::is_directory(src, error) || !fs::is_directory(widgetsHeaders, error)) {
    std::cerr << "check_layers: cannot read " << src.string() << " or " << widgetsHeaders.string() << "\n";
    return 2;
  }

  // Qt Widgets' class headers (QWidget, QLabel, ...), and the module's own header.
  std::set<std::string> qtWidgets = {"QtWidgets"};
  for (const auto& entry : fs::directory_iterator(widgetsHeaders)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 1 && name[0] == 'Q' && entry.path().extension().empty()) qtWidgets.insert(name);
  }

  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (entry.is_regular_file() && isSource(entry.path())) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  const fs::path base = src.parent_path();
  int failures = 0;
  int includes = 0;
  auto report = [&](const fs::path& file, int line, const std::string& why, const std::string& text) {
    ++failures;
    std::cout << fs::relative(file, base).generic_string() << ":" << line << ": " << why << ": " << text << "\n";
  };
  for (const fs::path& file : files) {
    const std::string path = fs::relative(file, src).generic_string();
    const std::optional<Layer> own = layerOf(path);
    std::ifstream in(file);
    if (!in) {
      std::cerr << "check_layers: cannot read " << file.string() << "\n";
      return 2;
    }
    if (!own) {
      report(file, 1, "the file lies outside every layer (put it in a layer's folder, or give its folder a layer)", path);
      continue;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      ++includes;
      const std::string target = m[2].str();
      if (m[1].str() == "<") {
        std::string name = target;
        if (name.rfind("QtWidgets/", 0) == 0) name = name.substr(std::string("QtWidgets/").size());
        if (isDataSide(path) && qtWidgets.count(name) > 0) {
          report(file, number, "a file of the data side (" + folderOf(path) + ") includes a Qt Widgets header",
                 trimmed(line));
        }
        continue;
      }
      const std::optional<Layer> theirs = layerOf(target);
      if (!theirs) continue;  // a header of a library, not of the program
      if (theirs->level > own->level) {
        report(file, number,
               folderOf(path) + " (layer " + own->name + ") includes " + folderOf(target) + " (layer " +
                   theirs->name + ", above it)",
               trimmed(line));
      } else if (target.rfind("modules/", 0) == 0 && path.rfind("modules/", 0) != 0) {
        report(file, number, folderOf(path) + " includes modules/, which are loaded from their own files",
               trimmed(line));
      }
    }
  }
  if (failures > 0) {
    std::cout << "\n"
              << failures << " include(s) break the layer order. A file may include headers of its own "
              << "layer and of those below it:\n"
              << "    core < platform < services, repositories, models, utils < theme\n"
              << "         < ui, widgets, platform/widgets, modules < screens < app, main.cpp\n"
              << "nothing outside modules/ includes modules/, and no file of the data side (core, "
                 "platform, services, repositories, models, utils) includes a Qt Widgets header. A "
                 "page reaches the navigator, notices and the PIN guard through ui/ and widgets/; what "
                 "only the program's start-up can provide is a hook that app/ installs (ui/app_actions.h).\n";
    return 1;
  }
  std::cout << "check_layers: " << includes << " include(s) in " << files.size()
            << " file(s), each of its own layer or one below\n";
  return 0;
}
