// A program folder of its own for tests that write pictures: the build's
// skin is linked in, userPicFolder starts missing.
#pragma once

#include <QImage>

#include <filesystem>
#include <string>

#include "SkinTest.h"
#include "VelTest.h"

namespace vel::testing {

class PictureFolderTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        m_root = MakeTempFolder("velpics");
        for (const char* sub : {"images", "mainframe"})
            std::filesystem::create_directory_symlink(std::string(VEL_BIN_FOLDER) + "/" + sub, m_root + "/" + sub);
        vel::SetProgramFolder(CString(m_root.c_str()));
    }
    void TearDown() override
    {
        SkinTest::TearDown();
        RemoveTree(m_root);
    }
    std::string At(const std::string& rel) const { return m_root + "/" + rel; }
    // A picture of four coloured quarters, written in the format of the name.
    std::string WritePicture(const std::string& rel, int w, int h) const
    {
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, x < w / 2 ? (y < h / 2 ? 0xFFD02020 : 0xFF20A020) : (y < h / 2 ? 0xFF2040D0 : 0xFFE0C020));
        std::filesystem::create_directories(std::filesystem::path(At(rel)).parent_path());
        img.save(QString::fromStdString(At(rel)));
        return At(rel);
    }
    std::vector<std::string> FilesIn(const std::string& rel) const
    {
        std::vector<std::string> names;
        if (!std::filesystem::is_directory(At(rel))) return names;
        for (const auto& e : std::filesystem::directory_iterator(At(rel))) names.push_back(e.path().filename().string());
        return names;
    }
    std::string m_root;
};

inline std::string Utf8(const CString& s) { return QString::fromWCharArray(s.GetString()).toStdString(); }

} // namespace vel::testing
