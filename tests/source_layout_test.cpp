#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_helpers.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRepository = fs::path(TCFREQ_TESTS_DIR) / "..";

// The page's section on the layout of the source, line by line.
std::vector<std::string> LayoutSection() {
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : Lines(ReadFile(kRepository / "docs" / "development.md"))) {
        if (line.starts_with("## ")) inside = line == "## The layout of the source";
        else if (inside) section.push_back(line);
    }
    return section;
}

// The names a table's first cell gives in backticks: `a.h/.cpp` stands for a.h and a.cpp.
std::vector<std::string> NamesOfRow(const std::string& row) {
    const std::size_t open = row.find('`');
    const std::size_t close = row.find('`', open + 1);
    if (!row.starts_with("| `") || close == std::string::npos) return {};
    const std::string name = row.substr(open + 1, close - open - 1);
    const std::size_t both = name.find(".h/.cpp");
    if (both != std::string::npos) return {name.substr(0, both) + ".h", name.substr(0, both) + ".cpp"};
    return {name};
}

// Every source file, as folder/name below src/.
std::set<std::string> SourceFiles() {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(kRepository / "src"))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), kRepository / "src").generic_string());
    return files;
}

// The tables of src/'s folders, each under its line "`src/folder/`: ...", name every file of the tree and no other.
TEST(SourceLayout, ThePageListsEveryFileOfTheTree) {
    std::set<std::string> listed;
    std::string folder;
    for (const std::string& line : LayoutSection()) {
        if (line.starts_with("`src/")) {
            folder = line.substr(5, line.find('`', 1) - 5);
        } else if (line.starts_with("Beside `src/`")) {
            folder.clear();
        } else if (!folder.empty()) {
            for (const std::string& name : NamesOfRow(line)) {
                EXPECT_TRUE(listed.insert(folder + name).second) << folder + name << " is listed twice";
            }
        }
    }
    const std::set<std::string> tree = SourceFiles();
    for (const std::string& file : tree)
        EXPECT_TRUE(listed.count(file)) << "src/" << file << " is missing from docs/development.md's layout";
    for (const std::string& file : listed)
        EXPECT_TRUE(tree.count(file)) << "docs/development.md lists src/" << file << ", which is not in the tree";
    EXPECT_GT(tree.size(), 100u);
}

// Beside src/, every folder the page names is there, and every Python file of a folder (its tests aside) is named
// in that folder's row.
TEST(SourceLayout, ThePageNamesEveryPythonFileBesideTheSources) {
    bool beside = false;
    int folders = 0;
    for (const std::string& line : LayoutSection()) {
        if (line.starts_with("Beside `src/`")) beside = true;
        if (!beside || !line.starts_with("| `") || line.starts_with("| `Folder")) continue;
        const std::vector<std::string> names = NamesOfRow(line);
        ASSERT_EQ(names.size(), 1u) << line;
        const fs::path folder = kRepository / names[0];
        EXPECT_TRUE(fs::is_directory(folder)) << names[0] << " is not a folder of the tree";
        ++folders;
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string relative = fs::relative(entry.path(), folder).generic_string();
            if (entry.path().extension() != ".py" || relative.starts_with("tests/")) continue;
            const std::string name = entry.path().filename().string();
            if (name == "__init__.py") continue;
            EXPECT_NE(line.find("`" + name + "`"), std::string::npos)
                << names[0] << relative << " is missing from docs/development.md's row of " << names[0];
        }
    }
    EXPECT_GE(folders, 3);
}

// The folders of src/ in the order the page's list gives them ("- `src/folder/`: why ..."), each building on those
// before it.
std::vector<std::string> FolderOrder() {
    std::vector<std::string> order;
    for (const std::string& line : LayoutSection())
        if (line.starts_with("- `src/")) order.push_back(line.substr(7, line.find('/', 7) - 7));
    return order;
}

// Every include of the program's own headers goes to the file's folder or one before it in the page's list: core
// includes nothing of the program, no stage includes run/, and no two folders include each other.
TEST(SourceLayout, EveryFolderIncludesOnlyTheFoldersBeforeIt) {
    const std::vector<std::string> order = FolderOrder();
    ASSERT_GE(order.size(), 10u);
    EXPECT_EQ(order.front(), "core");
    EXPECT_EQ(order.back(), "run");
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(kRepository / "src"))
        if (entry.is_directory()) folders.insert(entry.path().filename().string());
    EXPECT_EQ(folders, std::set<std::string>(order.begin(), order.end()));
    for (const std::string& file : SourceFiles()) {
        const std::string folder = file.substr(0, file.find('/'));
        const auto place = std::find(order.begin(), order.end(), folder);
        if (place == order.end()) continue;
        for (const std::string& line : Lines(ReadFile(kRepository / "src" / file))) {
            if (!line.starts_with("#include \"")) continue;
            const std::string included = line.substr(10, line.find('/', 10) - 10);
            if (line.find('/') == std::string::npos) continue;
            const auto its_place = std::find(order.begin(), order.end(), included);
            EXPECT_TRUE(its_place != order.end() && its_place <= place)
                << "src/" << file << " includes " << line.substr(9) << ", a folder after src/" << folder << "/";
        }
    }
}

}  // namespace
