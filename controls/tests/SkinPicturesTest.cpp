// The skin the build draws: every line of the list, every pattern value, and
// every picture the sources name.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "UiTest.h"

namespace {

struct ListLine {
    std::string key;
    std::vector<std::string> values; // empty for a picture of its own
};

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);) out.push_back(part);
    return out;
}

std::vector<ListLine> ReadList()
{
    std::vector<ListLine> lines;
    std::ifstream list(VEL_SKIN_LIST);
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = Split(line, '|');
        ListLine l{f[0], {}};
        if (f.size() == 7)
            for (const std::string& v : Split(f[6], ',')) {
                const size_t dash = v.find('-');
                if (dash != std::string::npos && std::isdigit(static_cast<unsigned char>(v[0])))
                    for (int i = std::stoi(v.substr(0, dash)); i <= std::stoi(v.substr(dash + 1)); ++i)
                        l.values.push_back(std::to_string(i));
                else
                    l.values.push_back(v);
            }
        lines.push_back(l);
    }
    return lines;
}

std::vector<std::string> Keys(const ListLine& l)
{
    if (l.values.empty()) return {l.key};
    std::vector<std::string> keys;
    const size_t at = std::min(l.key.find("%s"), l.key.find("%d"));
    for (const std::string& v : l.values) keys.push_back(l.key.substr(0, at) + v + l.key.substr(at + 2));
    return keys;
}

QImage Drawn(std::string key)
{
    if (!key.empty() && key[0] != '\\') key = "\\" + key;
    for (char& c : key)
        if (c == '\\') c = '/';
    return QImage(QString::fromUtf8((std::string(VEL_BIN_FOLDER) + key).c_str()));
}

TEST(SkinPictures, EveryListedPictureWasDrawn)
{
    vel::testing::EnsureApplication();
    int count = 0;
    for (const ListLine& l : ReadList())
        for (const std::string& key : Keys(l)) {
            EXPECT_FALSE(Drawn(key).isNull()) << key;
            ++count;
        }
    EXPECT_GT(count, 300);
}

TEST(SkinPictures, ARatingStripFillsAsManyStarsAsItsNumber)
{
    vel::testing::EnsureApplication();
    int previous = -1;
    for (int n = 0; n <= 5; ++n) {
        const QImage img = Drawn("\\mainframe\\skin\\AppStore\\star\\star_" + std::to_string(n) + ".png");
        ASSERT_FALSE(img.isNull()) << n;
        // Full stars are the only warm pixels.
        int warm = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.alpha() > 200 && c.red() > 200 && c.blue() < 80) ++warm;
            }
        if (n == 0) {
            EXPECT_EQ(warm, 0);
        }
        EXPECT_GT(warm, previous) << n;
        previous = warm;
    }
}

// Skin keys in the sources, with doubled backslashes as C++ and SQL texts hold them.
TEST(SkinPictures, EveryPictureTheSourcesNameIsDrawn)
{
    vel::testing::EnsureApplication();
    const std::vector<ListLine> list = ReadList();
    const std::regex key(R"re(((?:images|mainframe)(?:\\\\[^'"\\\s]+)+\.(?:png|bmp|jpg|gif)))re");
    int literal = 0, pattern = 0;
    for (const char* top : {"client", "common", "controls", "plugin", "shared", "update"}) {
        const std::filesystem::path root = std::filesystem::path(VEL_SOURCE_ROOT) / top;
        if (!std::filesystem::exists(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string path = entry.path().string();
            const std::string ext = entry.path().extension().string();
            if ((ext != ".cpp" && ext != ".h") || path.find("/tests/") != std::string::npos) continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it) {
                const std::string k = std::regex_replace((*it)[1].str(), std::regex(R"(\\\\)"), "\\");
                const std::string file = k.substr(k.rfind('\\') + 1);
                if (file.find('%') == std::string::npos) {
                    EXPECT_FALSE(Drawn(k).isNull()) << k << " named in " << path;
                    ++literal;
                    continue;
                }
                const std::string listed = "\\" + k;
                auto line = std::find_if(list.begin(), list.end(), [&](const ListLine& l) { return l.key == listed; });
                ASSERT_NE(line, list.end()) << k << " named in " << path << " has no pattern line";
                EXPECT_FALSE(line->values.empty()) << k;
                for (const std::string& one : Keys(*line)) EXPECT_FALSE(Drawn(one).isNull()) << one;
                ++pattern;
            }
        }
    }
    EXPECT_GT(literal, 100);
    EXPECT_GT(pattern, 2);
}

} // namespace
